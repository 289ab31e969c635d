// PurchaseSheetFactory makes the purchases module's sheets for the reading
// screen, sized and filled as the screen lays them over the book. install()
// registers it (and keeps balances changed by purchases in the user's record);
// the app calls it once at start-up. "Charge" opens the recharge page in a
// navigation controller of its own.
#pragma once

#include "reader/PurchaseSheets.h"

class PurchaseSheetFactory : public PurchaseSheets {
public:
    static void install();

    std::shared_ptr<ui::ViewController> makePurchaseSheet(const foundation::Value& chapterMsg) override;
    std::shared_ptr<ui::ViewController> makeTushuPurchaseSheet(const foundation::Value& tushuMsg) override;
    std::shared_ptr<ui::ViewController> makeBatchPurchaseSheet(const foundation::Value& batchMsg) override;
    std::shared_ptr<ui::ViewController> makeOffLinePurchaseSheet() override;
    std::shared_ptr<ui::ViewController> makeRechargePage() override;
};
