#include "purchases/RechargeSidePages.h"

#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"
#include "storepages/StorePageSupport.h"

#include <fstream>
#include <sstream>

void MineRechargeSuccessVCtrl::viewDidLoad()
{
    DUVOWebVCtrl::viewDidLoad();
    setTitle("充值提示");
    NavigationLook::customNavigationTitle(*this, title());
    loadWebView();
}

void MineRechargeSuccessVCtrl::viewWillAppear(bool animated)
{
    DUVOWebVCtrl::viewWillAppear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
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
    const auto folder = StorePageSupport::webResources();
    std::ifstream in(folder / (std::string(kGuideName) + ".htm"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (auto view = bookWebView())
        view->loadHTMLString(text.str(), "file://" + folder.string() + "/");
}
