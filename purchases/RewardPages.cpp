/*
 * Runs two reward web pages whose scripts drive the app through bridge messages. Handlers are
 * added by onRewardMessage, which binds them weakly to their page; a "jump" first dismisses a
 * modal screen, then goes through noviceAward to jumpByRewardTab, which leaves by way of the
 * shared RewardLinks. The sign-in page adds its handlers in registerHandler, the novice page in
 * viewDidLoad.
 */
#include "purchases/RewardPages.h"

#include "account/DUVOApplication.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/JavascriptBridge.h"
#include "purchases/RewardLinks.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"
#include "storepages/StorePageSupport.h"

#include <functional>

using foundation::Value;
using Respond = web::JavascriptBridge::ResponseCallback;

namespace {

constexpr const char* kPhoneRewardEvent = "sidebar_phone_reword";

// The jump both pages make for a "jump" message: the page reloads, then by
// "tab" (0 when missing) leaves for login (0), opens the profile over it (1),
// leaves for the store (2), the shelf (3) or the recharge page (4).
void jumpByRewardTab(ui::ViewController& page, WebPageFrame& frame, const Value& data, bool countsPhoneReward)
{
    if (auto view = frame.bookWebView())
        view->reload();
    const auto tab = foundation::ValueReading::integerForKey(data, "tab");
    const auto& links = RewardLinks::shared();
    // Without animation, so that the screen opened next does not start during a running
    // transition. The page is captured by reference, which holds because the lambda is used only
    // within this call.
    auto pop = [&page] {
        if (auto* navigation = page.navigationController())
            navigation->popViewController(false);
    };
    // Calling an empty std::function throws, so a link the app has not filled is skipped.
    auto run = [](const std::function<void()>& link) {
        if (link)
            link();
    };
    switch (tab) {
    case 0:
        if (countsPhoneReward)
            stats::countEvent(kPhoneRewardEvent);
        pop();
        run(links.login);
        break;
    case 1:
        // No pop here: the page stays on the stack beneath the profile.
        run(links.editProfile);
        break;
    case 2:
    case 3:
        pop();
        // The message's numbers and the root tabs' run in opposite order: 2 selects tab 1, the
        // store, and 3 selects tab 0, the shelf.
        if (links.showTab)
            links.showTab(tab == 2 ? 1 : 0);
        break;
    case 4:
        pop();
        run(links.recharge);
        break;
    // An unknown number has no effect beyond the reload above.
    default:
        break;
    }
}

// Registers `body` under `name` on the page's bridge, holding the page weakly.
template <class Page>
void onRewardMessage(Page& page, const std::string& name, std::function<void(Page&, const Value&)> body)
{
    auto bridge = page.bridge();
    // Without a bridge nothing is registered and the page's messages go unheard, so this must run
    // once the bridge exists.
    if (!bridge)
        return;
    // The response callback is ignored: these handlers send the script no reply.
    bridge->registerHandler(name,
        weakCall(
            weakPage(page), [body](Page& self, const Value& data, const Respond&) { body(self, data); }));
}

} // namespace

void MineSignInVCtrl::viewDidLoad()
{
    RCBookWebViewBaseViewController::viewDidLoad();
    // The page's own title replaces this one once it arrives.
    NavigationLook::customNavigationTitle(*this, kTitle, 18, "#EBEBEB");
    loadWebView();
}

void MineSignInVCtrl::registerHandler()
{
    RCBookWebViewBaseViewController::registerHandler();
    onRewardMessage<MineSignInVCtrl>(*this, "jump", [](MineSignInVCtrl& self, const Value& data) {
        // A modal page shown over the stack goes first.
        if (auto parent = self.parentViewController(); parent && parent->presentedViewController())
            parent->dismissViewController(false);
        self.noviceAward(data);
    });
    onRewardMessage<MineSignInVCtrl>(
        *this, "updateCurrency", [](MineSignInVCtrl& self, const Value& data) { self.updateCurrency(data); });
    // Accepted, but deliberately without effect in the app.
    onRewardMessage<MineSignInVCtrl>(*this, "showDialog", [](MineSignInVCtrl&, const Value&) {});
    onRewardMessage<MineSignInVCtrl>(*this, "urlJump3", [](MineSignInVCtrl& self, const Value& data) {
        // The sign-in page only ever asks to be shown again; the address is not followed.
        const Value* url = foundation::ValueReading::member(data, "url");
        if (url && !url->is_null())
            self.loadWebView();
    });
}

void MineSignInVCtrl::loadWebView()
{
    if (auto view = bookWebView())
        view->loadRequest(loadWebURL(kPath));
}

void MineSignInVCtrl::noviceAward(const Value& data) { jumpByRewardTab(*this, *this, data, false); }

void MineSignInVCtrl::dismiss()
{
    auto view = bookWebView();
    const std::string current = view ? view->url() : std::string();
    // rfind from position 0 is a prefix test, so the page's own address followed by further
    // parameters still counts as its own. There the page is popped even if the web view has
    // history; on another address it steps back while it can. Without a web view it is popped.
    const bool onOwnAddress = current.rfind(StorePageSupport::hostRoot() + kPath, 0) == 0;
    if (!onOwnAddress && view && view->canGoBack()) {
        view->goBack();
        return;
    }
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void DUVONoviceAwardVCtrl::viewDidLoad()
{
    DUVOWebVCtrl::viewDidLoad();
    setTitle(kTitle);
    NavigationLook::customNavigationTitle(*this, title());
    loadWebView();
    onRewardMessage<DUVONoviceAwardVCtrl>(*this, "jump", [](DUVONoviceAwardVCtrl& self, const Value& data) {
        auto* navigation = self.navigationController();
        // Either this page or the navigation controller around it may be the presented one. It is
        // dismissed before the jump, which may pop the page and open another screen.
        if (self.presentingViewController())
            self.dismissViewController(false);
        else if (navigation && navigation->presentingViewController())
            navigation->dismissViewController(false);
        self.noviceAward(data);
    });
    onRewardMessage<DUVONoviceAwardVCtrl>(*this, "updateAward", [](DUVONoviceAwardVCtrl&, const Value& data) {
        // Kept in memory only; the next save of the user record stores it.
        if (auto user = DUVOApplication::sharedApplication().user())
            user->propmt = foundation::ValueReading::integerForKey(data, "success");
    });
}

void DUVONoviceAwardVCtrl::loadWebView()
{
    if (auto view = bookWebView())
        view->loadRequest(loadWebURL(kPath));
}

// The true makes a jump to login count the phone reward event, which the sign-in page's jump does
// not.
void DUVONoviceAwardVCtrl::noviceAward(const Value& data) { jumpByRewardTab(*this, *this, data, true); }

void DUVONoviceAwardVCtrl::releaseComponent() { releaseWebPage(); }
