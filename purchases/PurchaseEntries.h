// PurchaseEntries: how the rest of the app opens the recharge and VIP pages,
// each setting the recharge origin the page leaves by. `install` runs at
// start-up: the one payment observer, the daily retry of pending orders and
// the dialog in which the user confirms a payment.
#pragma once

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <memory>

struct PurchaseEntries {
    static void install();

    // The side menu and the mine page: pushed on `navigation` (origin 0).
    static void pushRechargePage(ui::NavigationController& navigation);
    // The same page for a caller that pushes it itself (origin 0).
    static std::shared_ptr<ui::ViewController> makeRechargePage();
    // A store page's "jump" to the VIP page and the VIP free list: pushed (origin 3).
    static void pushVIPPage(ui::NavigationController& navigation);
    // The reader's "Charge": the page in a navigation controller of its own,
    // for the caller to present (origin 1).
    static std::shared_ptr<ui::ViewController> makePresentedRechargePage();
    // A push message: the bare page, for the caller's navigation controller (origin 2).
    static std::shared_ptr<ui::ViewController> makePushRechargePage();
    static bool isRechargePage(const ui::ViewController& page);
};
