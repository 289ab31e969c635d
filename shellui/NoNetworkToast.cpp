#include "shellui/NoNetworkToast.h"

#include "shellui/APNotificationCenter.h"
#include "shell/Commons.h"

void NoNetworkToast::show()
{
    APNotificationCenter::hideLoading();
    APNotificationCenter::showMessage(Commons::kNoNetworkMessage, Commons::kNoNetworkMessageSeconds);
}

void NoNetworkToast::install() { Commons::setNoNetworkNotice(&NoNetworkToast::show); }
