/*
 * Shows a linked web page and decides how its close action behaves. The link gets the user's
 * encoded parameter if its origin is allowed, and is then loaded into the base class's web view.
 * Closing steps back through the page history first and leaves the screen when there is none.
 */
#include "storepages/DUVOLeftSideWebVCtrl.h"

#include "account/DUVOApplication.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/JavascriptBridge.h"
#include "shell/Commons.h"
#include "shellui/NavigationLook.h"

void DUVOLeftSideWebVCtrl::viewDidLoad()
{
    RCBookWebViewBaseViewController::viewDidLoad();
    loadWebView(m_link);
    NavigationLook::customNavigationTitle(*this, title());
}

std::string DUVOLeftSideWebVCtrl::addressWithUserParam(const std::string& address)
{
    // Addresses of other origins are returned unchanged, so the user's passid is not sent to them.
    if (!web::JavascriptBridge::isAllowedOrigin(address))
        return address;
    foundation::Value params = foundation::Value::object();
    if (auto user = DUVOApplication::sharedApplication().user()) {
        params["passid"] = user->passid;
        params["is_auto_register"] = user->is_auto_register;
    }
    params["uuid"] = Commons::idfaString();
    const std::string encoded = RCBookManager::defaultManager().getPostDataNotURLWithParams(params);
    // "/a" continues with "?param=" and "/a?b=1" with "&param=".
    const char* joiner = address.find('?') == std::string::npos ? "?param=" : "&param=";
    return address + joiner
        + foundation::PercentEscape::escape(encoded, foundation::PercentEscape::kQueryValueReserved);
}

void DUVOLeftSideWebVCtrl::loadWebView(const std::string& address)
{
    auto webView = bookWebView();
    if (!webView)
        return;
    if (address.empty()) {
        // An empty link takes the same failure path as a page that did not load.
        web::WebError error;
        error.code = web::WebError::kBadURL;
        webViewDidFailLoad(*webView, error);
        return;
    }
    webView->loadURL(addressWithUserParam(address));
}

void DUVOLeftSideWebVCtrl::dismiss()
{
    auto webView = bookWebView();
    const std::string current = webView ? webView->url() : std::string();
    std::string base = DUVONetworkAPIClient::baseURL();
    // Without this, a base ending in a slash would not match the invite form's address.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    const bool onInviteForm = !current.empty() && current.rfind(base + kInviteFormPath, 0) == 0;
    // The invite form is left at once, even with history behind it.
    if (!onInviteForm && webView && webView->canGoBack()) {
        webView->goBack();
        return;
    }
    releaseComponent();
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
