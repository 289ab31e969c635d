#include "purchases/PurchaseEntries.h"

#include "account/DUVOApplication.h"
#include "account/session/AccountSession.h"
#include "platform/services/PaymentQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "purchases/BatchUploadFailedRechargeOrderHelper.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/RechargePaymentObserver.h"
#include "shellui/DUVOBaseVCtrl.h"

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

void confirmPayment(const services::Product& product, std::function<void(bool)> answer)
{
    auto top = topController();
    if (!top) {
        answer(false);
        return;
    }
    auto alert = ui::AlertController::make(
        "确认购买", "购买" + product.localizedTitle + "，支付 ¥" + product.price + "？");
    alert->addAction({ "取消", ui::AlertActionStyle::Cancel, [answer] { answer(false); } });
    alert->addAction({ "购买", ui::AlertActionStyle::Default, [answer] { answer(true); } });
    top->presentViewController(alert, true);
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
