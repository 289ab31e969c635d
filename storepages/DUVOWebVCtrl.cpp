/*
 * Sets up the web view, the script bridge and the way out for the account pages. viewDidLoad()
 * builds the parts in turn, and registerHandler() maps the names that page scripts call to methods
 * of this class. Subclasses shape the rest through virtual methods: backRule() and
 * releasesWhenPresentedBack() decide how back() leaves, and reLoadWebView() is what runs after a
 * login.
 */
#include "storepages/DUVOWebVCtrl.h"

#include "account/DUVOApplication.h"
#include "account/session/LoginModuleAction.h"
#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "storepages/StoreNavigation.h"

using foundation::Value;
using Respond = web::JavascriptBridge::ResponseCallback;

void DUVOWebVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    attach(*this);
    std::weak_ptr<DUVOWebVCtrl> weak = std::static_pointer_cast<DUVOWebVCtrl>(shared_from_this());
    NavigationLook::setNavigationDeruRavaStyle(*this, weakCall(weak, &DUVOWebVCtrl::back));
    makeWebView();
    registerHandler();
    view()->setBackgroundColor(ui::Color::rgb(245, 245, 245));
    makeProgressView();
}

void DUVOWebVCtrl::viewDidLayoutSubviews()
{
    DUVOBaseVCtrl::viewDidLayoutSubviews();
    layoutWebView();
}

void DUVOWebVCtrl::viewWillAppear(bool animated)
{
    DUVOBaseVCtrl::viewWillAppear(animated);
    showProgressView();
}

void DUVOWebVCtrl::viewWillDisappear(bool animated)
{
    DUVOBaseVCtrl::viewWillDisappear(animated);
    hideProgressView();
}

void DUVOWebVCtrl::back()
{
    auto* navigation = navigationController();
    // The page counts as presented when it was presented itself or is the only page of a presented
    // navigation controller. The size test keeps a page with others beneath it from closing the
    // whole stack by way of its navigation controller.
    bool presented = presentingViewController() != nullptr
        || (navigation && navigation->viewControllers().size() == 1
            && navigation->presentingViewController());
    if (presented) {
        if (releasesWhenPresentedBack())
            releaseComponent();
        dismissViewController(true);
        return;
    }
    // Only ReloadWhileHistory can stay on the page: it reloads while the web view has history to
    // go back to. The other cases, and that one without history, break out of the switch and reach
    // the pop below.
    switch (backRule()) {
    case BackRule::ReloadWhileHistory:
        if (bookWebView() && bookWebView()->canGoBack()) {
            reLoadWebView();
            return;
        }
        break;
    case BackRule::ReleaseAndPop:
        releaseComponent();
        break;
    case BackRule::Pop:
        break;
    }
    if (navigation)
        navigation->popViewController(true);
}

void DUVOWebVCtrl::registerHandler()
{
    auto bridge = makeBridge();
    auto weak = weakPage(*this);
    // Wraps each body with a weak page reference, so the bridge does not own the page. The helper
    // captures locals by reference, which holds because it is used only before this method
    // returns.
    auto on = [&](const std::string& name,
                  std::function<void(DUVOWebVCtrl&, const Value&, const Respond&)> body) {
        bridge->registerHandler(name, weakCall(weak, std::move(body)));
    };
    on("updateCurrency", [](auto& self, const Value& data, const Respond&) { self.updateCurrency(data); });
    on("showToast",
        [](auto& self, const Value& data, const Respond& respond) { self.showToast(data, respond); });
    on("jumpToPayment", [](auto& self, const Value&, const Respond&) { self.jumpToPayment(); });
    on("getLoginInfo", [](auto& self, const Value&, const Respond& respond) { self.getLoginInfo(respond); });
    on("share", [](auto& self, const Value& data, const Respond&) { self.shareAction(data, false); });
    on("jumpToPhoneBind", [](auto& self, const Value& data, const Respond&) { self.bindingWithData(data); });
    on("jump", [](auto& self, const Value& data, const Respond&) { self.loginWithData(data); });
}

void DUVOWebVCtrl::loginWithData(const Value&)
{
    // Presented over this page's navigation controller.
    DUVOApplication::sharedApplication().setSelectLoginStyle(1);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Falls back to the page itself when it has no navigation controller.
    std::shared_ptr<ui::ViewController> base = shared_from_this();
    if (auto* navigation = navigationController())
        base = navigation->shared_from_this();
    LoginModuleAction::sharedAction().loginOrRegisterWithBaseViewController(
        base, true, true, [weak](bool success) {
            // The weak pointer has the base type, so it is cast back before use. A failed login or
            // a page already gone reloads nothing.
            if (auto self = std::dynamic_pointer_cast<DUVOWebVCtrl>(weak.lock()); self && success)
                self->reLoadWebView();
        });
}

// Takes this page off the stack, without animation, before the recharge record opens. Nothing
// after the pop uses the page's members, as the pop may release the page.
void DUVOWebVCtrl::jumpToPayment()
{
    if (auto* navigation = navigationController())
        navigation->popViewController(false);
    if (auto open = StoreNavigation::shared().openRechargeRecord)
        open();
}
