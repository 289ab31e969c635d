/*
 * Hides the loading display, then shows the no-network message; install registers this as the
 * notice Commons gives.
 */
#include "app/NoNetworkToast.h"

#include "app/APNotificationCenter.h"
#include "shell/Commons.h"

void NoNetworkToast::show()
{
    APNotificationCenter::hideLoading();
    APNotificationCenter::showMessage(Commons::kNoNetworkMessage, Commons::kNoNetworkMessageSeconds);
}

void NoNetworkToast::install() { Commons::setNoNetworkNotice(&NoNetworkToast::show); }
