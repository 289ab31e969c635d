#include "purchases/PurchaseEntries.h"

#include "account/DUVOApplication.h"
#include "account/session/AccountSession.h"
#include "platform/foundation/Queue.h"
#include "platform/services/PaymentQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "purchases/BatchUploadFailedRechargeOrderHelper.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/RechargePaymentObserver.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <utility>

namespace {

// The controller on top of the key window, where the payment dialog shows.
std::shared_ptr<ui::ViewController> topController()
{
    auto window = ui::Application::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

// The payment dialog answers once. Closed without a choice (another screen
// closing what is presented) it cancels, so no payment and no page waits for
// an answer that cannot come.
class PaymentDialog : public ui::AlertController {
public:
    PaymentDialog(const services::Product& product, std::function<void(bool)> answer)
        : ui::AlertController("确认购买", "购买" + product.localizedTitle + "，支付 ¥" + product.price + "？",
            ui::AlertControllerStyle::Alert)
        , m_answer(std::make_shared<std::function<void(bool)>>(std::move(answer)))
    {
        auto once = m_answer;
        addAction({ "取消", ui::AlertActionStyle::Cancel, [once] { give(*once, false); } });
        addAction({ "购买", ui::AlertActionStyle::Default, [once] { give(*once, true); } });
    }
    void viewDidDisappear(bool animated) override
    {
        ui::AlertController::viewDidDisappear(animated);
        // A chosen button answers in the dismissal's completion, which runs
        // right after this; only a dialog closed otherwise is still unanswered then.
        foundation::Queue::main().async([once = m_answer] { give(*once, false); });
    }

private:
    static void give(std::function<void(bool)>& answer, bool confirmed)
    {
        if (auto taken = std::exchange(answer, nullptr))
            taken(confirmed);
    }
    std::shared_ptr<std::function<void(bool)>> m_answer;
};

void confirmPayment(const services::Product& product, std::function<void(bool)> answer)
{
    auto top = topController();
    if (!top) {
        answer(false);
        return;
    }
    top->presentViewController(std::make_shared<PaymentDialog>(product, std::move(answer)), true);
}

} // namespace

void PurchaseEntries::install()
{
    // The one observer of paid transactions, before anything can buy.
    RechargePaymentObserver::install();
    services::PaymentQueue::defaultQueue().setConfirmer(confirmPayment);
    AccountSession::hooks().uploadFailedRechargeOrderEveryDay
        = [] { BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay(); };
}

void PurchaseEntries::pushRechargePage(ui::NavigationController& navigation)
{
    navigation.pushViewController(makeRechargePage(), true);
}

std::shared_ptr<ui::ViewController> PurchaseEntries::makeRechargePage()
{
    DUVOApplication::sharedApplication().setRechargeStyle(DUVOApplication::RechargeFromUserCenter);
    return std::make_shared<MineRechargeVCtrl>();
}

void PurchaseEntries::pushVIPPage(ui::NavigationController& navigation)
{
    DUVOApplication::sharedApplication().setRechargeStyle(DUVOApplication::RechargeFromVipPurchase);
    navigation.pushViewController(std::make_shared<VIPRechargeViewController>(), true);
}

std::shared_ptr<ui::ViewController> PurchaseEntries::makePresentedRechargePage()
{
    DUVOApplication::sharedApplication().setRechargeStyle(DUVOApplication::RechargeFromReader);
    return DUVOBaseNavCtrl::make(std::make_shared<MineRechargeVCtrl>());
}

std::shared_ptr<ui::ViewController> PurchaseEntries::makePushRechargePage()
{
    DUVOApplication::sharedApplication().setRechargeStyle(DUVOApplication::RechargeFromPush);
    return std::make_shared<MineRechargeVCtrl>();
}

bool PurchaseEntries::isRechargePage(const ui::ViewController& page)
{
    return dynamic_cast<const MineRechargeVCtrl*>(&page) != nullptr;
}
