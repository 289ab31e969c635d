#include "purchases/RechargeSidePages.h"

#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"
#include "storepages/StorePageSupport.h"

void MineRechargeSuccessVCtrl::viewDidLoad()
{
    DUVOWebVCtrl::viewDidLoad();
    setTitle("充值提示");
    NavigationLook::customNavigationTitle(*this, title());
    loadWebView();
}

void MineRechargeSuccessVCtrl::loadWebView()
{
    if (auto view = bookWebView())
        view->loadRequest(loadWebURL(kPath));
}

void DUVOIapIntrolVCtrl::viewDidLoad()
{
    DUVOWebVCtrl::viewDidLoad();
    setTitle("充值引导帮助");
    NavigationLook::customNavigationTitle(*this, title());
    // Loaded by its address, not as a text: the frame may ask for a page's
    // address again (before the user agent is stored), and a text's address
    // is only its folder, which would leave the page blank.
    const auto file = StorePageSupport::webResources() / (std::string(kGuideName) + ".htm");
    if (auto view = bookWebView())
        view->loadURL("file://" + file.string());
}
