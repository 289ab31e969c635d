/*
 * Creates a new page on each call and returns it as the base controller type, so screens that push
 * one need not include the page classes; restorePurchases hands its work on in the same way.
 */
#include "purchases/RewardEntries.h"

#include "purchases/BatchUploadFailedRechargeOrderHelper.h"
#include "purchases/DUVOAutoBuyVCtrl.h"
#include "purchases/DUVOBindingPhoneVCtrl.h"
#include "purchases/RechargeSidePages.h"
#include "purchases/RewardPages.h"

std::shared_ptr<ui::ViewController> RewardEntries::makeAutoBuyPage()
{
    return std::make_shared<DUVOAutoBuyVCtrl>();
}

std::shared_ptr<ui::ViewController> RewardEntries::makeSignInPage()
{
    return std::make_shared<MineSignInVCtrl>();
}

std::shared_ptr<ui::ViewController> RewardEntries::makeNoviceAwardPage()
{
    return std::make_shared<DUVONoviceAwardVCtrl>();
}

std::shared_ptr<ui::ViewController> RewardEntries::makeBindingPhonePage()
{
    return std::make_shared<DUVOBindingPhoneVCtrl>();
}

std::shared_ptr<ui::ViewController> RewardEntries::makeRechargeSuccessPage()
{
    return std::make_shared<MineRechargeSuccessVCtrl>();
}

void RewardEntries::restorePurchases(std::function<void(bool allConfirmed, bool hadOrders)> done)
{
    // No progress callback is passed, only the final one. The helper is a temporary destroyed with
    // this statement, so a longer run cannot depend on it.
    BatchUploadFailedRechargeOrderHelper().batchUploadFailedRechargeOrderProgressBlock(
        nullptr, std::move(done));
}
