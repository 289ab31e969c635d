// RewardEntries: the pages of the reward and automatic-purchase area for
// other screens to push (the side menu, the mine page, the push routing).
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

struct RewardEntries {
    static std::shared_ptr<ui::ViewController> makeAutoBuyPage();
    static std::shared_ptr<ui::ViewController> makeSignInPage();
    static std::shared_ptr<ui::ViewController> makeNoviceAwardPage();
    static std::shared_ptr<ui::ViewController> makeBindingPhonePage();
    // The recharge-success page the side menu pushes.
    static std::shared_ptr<ui::ViewController> makeRechargeSuccessPage();
    // The account page's "restore purchases": the pending recharge orders sent
    // again (joining a run under way); `done(allConfirmed, hadOrders)`.
    static void restorePurchases(std::function<void(bool allConfirmed, bool hadOrders)> done);
};
