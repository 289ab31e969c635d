/*
 * Hides the loading indicator before showing the no-network message, and registers that step with
 * Commons as its notice callback.
 */
#include "shellui/NoNetworkToast.h"

#include "shell/Commons.h"
#include "shellui/APNotificationCenter.h"

void NoNetworkToast::show()
{
    APNotificationCenter::hideLoading();
    APNotificationCenter::showMessage(Commons::kNoNetworkMessage, Commons::kNoNetworkMessageSeconds);
}

void NoNetworkToast::install() { Commons::setNoNetworkNotice(&NoNetworkToast::show); }
