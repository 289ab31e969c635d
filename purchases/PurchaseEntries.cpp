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

#include <optional>
#include <string>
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

// The payment dialog answers once, when it has gone: with the button tapped
// before it went, or, closed without a choice (another screen closing what is
// presented), with a cancel, so no payment and no page waits for an answer
// that cannot come. The choice is taken at the tap, before any dismissal
// starts, so the answer does not depend on which of the dismissals under way
// ends first or on the order of their callbacks.
class PaymentDialog : public ui::AlertController {
public:
    PaymentDialog(const services::Product& product, std::function<void(bool)> answer)
        : ui::AlertController("确认购买", "购买" + product.localizedTitle + "，支付 ¥" + product.price + "？",
            ui::AlertControllerStyle::Alert)
        , m_answer(std::move(answer))
    {
        addAction({ kCancel, ui::AlertActionStyle::Cancel, nullptr });
        addAction({ kBuy, ui::AlertActionStyle::Default, nullptr });
    }
    void viewDidLoad() override
    {
        ui::AlertController::viewDidLoad();
        std::weak_ptr<PaymentDialog> weak = std::static_pointer_cast<PaymentDialog>(shared_from_this());
        forEachButton(*view(), [weak](ui::AlertButton& button) {
            const std::string title = button.action().title;
            button.removeAllActions();
            button.addTarget(
                weak,
                [title](PaymentDialog& self) {
                    if (self.m_choice)
                        return;
                    self.m_choice = title == kBuy;
                    self.chooseAction(title);
                },
                ui::ControlEventTouchUpInside);
        });
    }
    void viewDidDisappear(bool animated) override
    {
        ui::AlertController::viewDidDisappear(animated);
        // Answered on the next turn, once the dismissal has let go of the presenter.
        auto answer = std::exchange(m_answer, nullptr);
        if (answer)
            foundation::Queue::main().async(
                [answer, confirmed = m_choice.value_or(false)] { answer(confirmed); });
    }

private:
    static constexpr const char* kCancel = "取消";
    static constexpr const char* kBuy = "购买";

    static void forEachButton(ui::View& view, const std::function<void(ui::AlertButton&)>& body)
    {
        for (const auto& child : view.subviews()) {
            if (auto button = std::dynamic_pointer_cast<ui::AlertButton>(child))
                body(*button);
            else
                forEachButton(*child, body);
        }
    }

    std::function<void(bool)> m_answer;
    std::optional<bool> m_choice;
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
