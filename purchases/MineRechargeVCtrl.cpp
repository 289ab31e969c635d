/*
 * Runs the recharge web page and turns its bridge messages into store payments. A recharge message
 * leads to a product lookup, then to the shared payment observer, which reports back through the
 * recharge callbacks; a confirmed balance ends in rechargeSuccess, where the recharge style
 * decides what follows. The page remembers the account state it was last requested with and loads
 * again when that changes. Once releaseComponent has run, account changes no longer reload it.
 * Callbacks that may outlast the page hold it weakly.
 */
#include "purchases/MineRechargeVCtrl.h"

#include "account/DUVOApplication.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "purchases/RechargeLinks.h"
#include "purchases/RechargeOrderHelper.h"
#include "purchases/RechargeSidePages.h"
#include "shell/Commons.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"
#include "storepages/StorePageSupport.h"

using foundation::Value;
using Respond = web::JavascriptBridge::ResponseCallback;

namespace {

// A payload that is no object, lacks the key or holds another type gives an empty text, so the
// handlers need only one check.
std::string textOf(const Value& payload, const char* key)
{
    if (!payload.is_object() || !payload.contains(key) || !payload[key].is_string())
        return {};
    return payload[key].get<std::string>();
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Whether the address is on the book service's own origin.
bool onServiceOrigin(const std::string& url)
{
    const std::string root = StorePageSupport::hostRoot();
    // The slash matters: with a root R, both R and R/pay match, but a longer host name that merely
    // begins with R does not. An empty root must be refused first, or any address starting with a
    // slash would match.
    return !root.empty() && (url == root || startsWith(url, root + "/"));
}

} // namespace

void MineRechargeVCtrl::viewDidLoad()
{
    DUVOWebVCtrl::viewDidLoad();
    setTitle("充值");
    NavigationLook::customNavigationTitle(*this, title());
    loadWebView();
    m_userObservation = foundation::NotificationCenter::defaultCenter().addObserver(
        DUVOApplication::kUserDidChangeNotification,
        weakCall(weakPage(*this), &MineRechargeVCtrl::userDidChange));
}

// Without a user this gives a default state, so signing in or out can count as a change too.
MineRechargeVCtrl::AccountState MineRechargeVCtrl::accountState()
{
    auto user = DUVOApplication::sharedApplication().user();
    return user ? AccountState { user->currency_total, user->vip_status } : AccountState {};
}

void MineRechargeVCtrl::userDidChange()
{
    // The service draws the balance and VIP state into the page: a page drawn
    // before they changed (under the success page, say) asks for itself again.
    const AccountState now = accountState();
    // The notification may arrive for changes the page does not show; comparing balance and VIP
    // status avoids a needless reload.
    if (now == m_shownState)
        return;
    m_shownState = now;
    auto view = bookWebView();
    if (!view || m_released)
        return;
    // A view without an address has nothing to reload, so the start page is requested instead.
    if (view->url().empty())
        loadWebView();
    else
        view->reload();
}

void MineRechargeVCtrl::registerHandler()
{
    DUVOWebVCtrl::registerHandler();
    auto bridge = this->bridge();
    // Without a bridge no message can arrive, so there is nothing to register.
    if (!bridge)
        return;
    auto weak = weakPage(*this);
    // Wraps each body so that it runs on a page that still exists. The response callback is
    // dropped, so these handlers send no answer to the script.
    auto on = [&](const std::string& name, std::function<void(MineRechargeVCtrl&, const Value&)> body) {
        bridge->registerHandler(name,
            weakCall(weak,
                [body](MineRechargeVCtrl& self, const Value& data, const Respond&) { body(self, data); }));
    };
    on("recharge", [](auto& self, const Value& data) { self.recharge(data); });
    on("jumpToAppstoreGuide", [](auto& self, const Value&) {
        stats::countEvent("my_rechargeguide");
        self.jumpToAppstoreGuide();
    });
    // A message without a usable url clears the stored address, and checkOtherPay then offers
    // nothing.
    on("setOtherPayUrl", [](auto& self, const Value& data) { self.setPayUrlStr(textOf(data, "url")); });
    on("jump2PayIndex", [](auto& self, const Value&) { self.loadWebView(); });
}

void MineRechargeVCtrl::loadWebView()
{
    // Recorded with the request, so that userDidChange compares later values with the state this
    // load was made for.
    m_shownState = accountState();
    if (auto view = bookWebView())
        view->loadRequest(loadWebURL(startPath()));
}

// Starts a purchase by looking up the product code. An empty code or a missing network ends it
// silently, before an indicator appears.
void MineRechargeVCtrl::recharge(const Value& payload)
{
    const std::string code = textOf(payload, "code");
    if (code.empty() || !Commons::isNetworkReachability())
        return;
    // This payment's own indicator: the lookup holds it, then the payment observer.
    auto indicator = LoadingIndicator::show();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    services::PaymentQueue::requestProducts(
        { code }, [weak, indicator](std::optional<services::ProductsResponse> response) {
            // If the page has gone, nobody else would end the indicator, so it is ended here.
            if (auto self = std::dynamic_pointer_cast<MineRechargeVCtrl>(weak.lock()))
                self->productsRequestDidReceiveResponse(response, indicator);
            else
                indicator->end();
        });
}

void MineRechargeVCtrl::productsRequestDidReceiveResponse(
    const std::optional<services::ProductsResponse>& response, std::shared_ptr<LoadingIndicator> indicator)
{
    // The order of the tests matters: a missing response must be ruled out before its products are
    // read. Getting past all three also guarantees that the list has a first product for the
    // payment.
    const char* refusal = !response                  ? kLookupFailedMessage
        : response->products.empty()                 ? kNoProductMessage
        : !services::PaymentQueue::canMakePayments() ? kCannotPayMessage
                                                     : nullptr;
    if (refusal) {
        // Ends the indicator before the alert, since no payment follows that would end it.
        if (indicator)
            indicator->end();
        showAlert(refusal);
        return;
    }
    // The indicator stays up through the payment and the upload.
    auto self = std::dynamic_pointer_cast<MineRechargeVCtrl>(shared_from_this());
    // The observer gets a weak listener, so a payment still running does not keep the page alive.
    RechargePaymentObserver::shared().addPayment(
        response->products.front(), std::weak_ptr<RechargeListener>(self), std::move(indicator));
}

void MineRechargeVCtrl::showAlert(const std::string& message)
{
    auto alert = ui::AlertController::make("提示", message);
    // The offer of another way to pay waits for this button, so the two alerts do not compete for
    // the screen.
    alert->addAction({ "确定", ui::AlertActionStyle::Cancel,
        weakCall(weakPage(*this), &MineRechargeVCtrl::checkOtherPay) });
    presentViewController(alert, true);
}

// A cancelled payment and a failed one differ only in the message; both go on to the offer of
// another way to pay.
void MineRechargeVCtrl::rechargeFailed(int errorCode)
{
    APNotificationCenter::showMessage(errorCode == services::PaymentTransaction::kPaymentCancelled
            ? kCancelledMessage
            : kPaymentFailedMessage,
        1);
    checkOtherPay();
}

void MineRechargeVCtrl::rechargeDeferred() { APNotificationCenter::showMessage(kDeferredMessage, 2); }

void MineRechargeVCtrl::rechargeNotReachable()
{
    APNotificationCenter::showMessage("无网络连接", 1);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The second of delay leaves the message readable before the page closes. The user may leave
    // in the meantime, so the page is looked up again.
    foundation::dispatchAfter(1, foundation::Queue::main(), [weak] {
        if (auto self = std::dynamic_pointer_cast<MineRechargeVCtrl>(weak.lock())) {
            self->releaseComponent();
            self->leave();
        }
    });
}

void MineRechargeVCtrl::rechargeNotStored() { APNotificationCenter::showMessage(kRechargeFailedMessage, 2); }

// The payment observer ends the indicator with the payment; the page only speaks.
void MineRechargeVCtrl::rechargeAnswered(const DUVOResponse& response)
{
    // Only a confirmed balance counts as success. An answer with code 0 but no such balance shows
    // the service's own text, or nothing if that is empty, and the page stays as it is.
    if (RechargeOrderHelper::confirmedBalance(response)) {
        rechargeSuccess();
        return;
    }
    if (!response.error() && response.retCode() == 0) {
        const std::string message = response.descText().value_or("");
        if (!message.empty())
            APNotificationCenter::showMessage(message, 2);
        return;
    }
    APNotificationCenter::showMessage(kRechargeFailedMessage, 2);
}

// The recharge style, set on the application object, tells where the user came from and so where
// to go now.
void MineRechargeVCtrl::rechargeSuccess()
{
    auto& application = DUVOApplication::sharedApplication();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    switch (application.rechargeStyle()) {
    case DUVOApplication::RechargeFromReader: {
        auto finish = [weak] {
            // Posted once the dismissal has completed, and even if the page is gone by then,
            // because it does not depend on the page. A page that was not presented runs this at
            // once.
            foundation::NotificationCenter::defaultCenter().post(kChargeFinishedNotification);
            if (auto self = std::dynamic_pointer_cast<MineRechargeVCtrl>(weak.lock()))
                self->releaseComponent();
        };
        if (auto* navigation = navigationController(); navigation && navigation->presentingViewController())
            navigation->dismissViewController(true, finish);
        else if (presentingViewController())
            dismissViewController(true, finish);
        else
            finish();
        break;
    }
    case DUVOApplication::RechargeFromUserCenter:
        // The success page goes on top and this one stays below it, so it is not released here.
        loadSuccessWebView();
        break;
    case DUVOApplication::RechargeFromPush: {
        auto finish = [weak] {
            if (auto open = RechargeLinks::shared().openLeftMenu)
                open();
            if (auto self = std::dynamic_pointer_cast<MineRechargeVCtrl>(weak.lock()))
                self->releaseComponent();
        };
        if (auto* navigation = navigationController(); navigation && navigation->presentingViewController())
            navigation->dismissViewController(true, finish);
        else if (presentingViewController())
            dismissViewController(true, finish);
        break;
    }
    default:
        break;
    }
}

void MineRechargeVCtrl::loadSuccessWebView()
{
    // Without a navigation controller there is nothing to push onto, and the success page is not
    // shown.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<MineRechargeSuccessVCtrl>(), false);
}

void MineRechargeVCtrl::checkOtherPay()
{
    // Counted on every call, before the conditions decide whether the question appears.
    services::Analytics::event("recharge_jumpwindow");
    auto user = DUVOApplication::sharedApplication().user();
    // The address came from a page message, so it is offered only on the service's own origin, and
    // only to a user whose account was not registered automatically.
    if (m_payUrlStr.empty() || !user || user->is_auto_register != 0 || !onServiceOrigin(m_payUrlStr))
        return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto alert = ui::AlertController::make("提示", kOtherPayQuestion);
    alert->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    alert->addAction({ "确定", ui::AlertActionStyle::Default, [weak] {
                          auto self = std::dynamic_pointer_cast<MineRechargeVCtrl>(weak.lock());
                          if (self && self->bookWebView())
                              self->bookWebView()->loadURL(self->m_payUrlStr);
                      } });
    presentViewController(alert, true);
}

void MineRechargeVCtrl::jumpToAppstoreGuide()
{
    auto guide = DUVOBaseNavCtrl::make(std::make_shared<DUVOIapIntrolVCtrl>());
    if (auto* navigation = navigationController())
        navigation->presentViewController(guide, true);
    else
        presentViewController(guide, true);
}

void MineRechargeVCtrl::bookWebViewDidReceiveMainFrameTitle(RCBookWebView&, const std::string& title)
{
    // The exact page title is the only sign of this step, so the event depends on the service
    // keeping that wording.
    if (title == "充值方式")
        services::Analytics::event("recharge_jumpurl");
}

// Closes the page in the way it was opened. In a presented navigation controller it dismisses the
// whole stack only when it is the sole page there; otherwise it pops itself. It does not release
// the web page, so callers do that first.
void MineRechargeVCtrl::leave()
{
    auto* navigation = navigationController();
    const bool presented = presentingViewController() != nullptr
        || (navigation && navigation->viewControllers().size() == 1
            && navigation->presentingViewController());
    if (presented) {
        if (navigation && navigation->presentingViewController())
            navigation->dismissViewController(true);
        else
            dismissViewController(true);
    } else if (navigation) {
        navigation->popViewController(true);
    }
}

// Decides between a step back inside the web page and leaving it. A presented page closes at once,
// whatever its web history.
void MineRechargeVCtrl::back()
{
    auto* navigation = navigationController();
    const bool presented = presentingViewController() != nullptr
        || (navigation && navigation->viewControllers().size() == 1
            && navigation->presentingViewController());
    if (presented) {
        releaseComponent();
        leave();
        return;
    }
    auto view = bookWebView();
    const std::string url = view ? view->url() : std::string();
    const std::string root = StorePageSupport::hostRoot();
    if (!url.empty() && !startsWith(url, root + "/app/index.php")) {
        loadWebView(); // the alternative payment page: back to the start page
        return;
    }
    // On the start page itself the web history is ignored and the page closes; elsewhere under the
    // service's index page, one step back is taken if there is one.
    if (view && !startsWith(url, root + startPath() + "&param=") && view->canGoBack()) {
        view->goBack();
        return;
    }
    releaseComponent();
    leave();
}

void MineRechargeVCtrl::releaseComponent()
{
    // Several ways out can reach this, so the flag lets the web page be released only once.
    if (m_released)
        return;
    m_released = true;
    releaseWebPage();
}

void VIPRechargeViewController::viewDidLoad()
{
    MineRechargeVCtrl::viewDidLoad();
    // Follows the base call, which sets its own title and would otherwise overwrite this one.
    setTitle("购买VIP");
    NavigationLook::customNavigationTitle(*this, title());
}

// Replaces the base choice by recharge style: only a VIP purchase is handled, and other styles do
// nothing. The success page is pushed before observers hear that the charge has finished.
void VIPRechargeViewController::rechargeSuccess()
{
    if (DUVOApplication::sharedApplication().rechargeStyle() != DUVOApplication::RechargeFromVipPurchase)
        return;
    loadSuccessWebView();
    foundation::NotificationCenter::defaultCenter().post(kChargeFinishedNotification);
}
