// PurchaseSheets is how the reading screen makes the purchase sheets, the
// offline-download panel and the recharge page without depending on the
// purchases module: that module registers its factory at start-up. Until one
// is registered, nothing is made and the screen shows no sheet. The sheets
// answer the screen with "DownloadChapterEventNotification" (names below).
#pragma once

#include "platform/foundation/Value.h"

#include <memory>

namespace ui {
class ViewController;
}

class PurchaseSheets {
public:
    static constexpr const char* kDownloadChapterEventNotification = "DownloadChapterEventNotification";
    static constexpr const char* kEventKey = "Event";
    static constexpr const char* kCountKey = "Count";
    static constexpr const char* kDictKey = "Dict";
    static constexpr const char* kBuyEvent = "Buy";
    static constexpr const char* kBatchBuyEvent = "BatchBuy";
    static constexpr const char* kChargeEvent = "Charge";
    static constexpr const char* kBatchChargeEvent = "BatchCharge";
    static constexpr const char* kBatchDowloadEvent = "BatchDowload";

    // Sheet heights over the book, in points.
    static constexpr double kPurchaseHeight = 434;
    static constexpr double kTushuPurchaseHeight = 280;
    static constexpr double kBatchPurchaseHeight = 368;
    static constexpr double kOffLineHeight = 283;

    virtual ~PurchaseSheets() = default;
    // Each sheet is made with its view loaded and filled.
    virtual std::shared_ptr<ui::ViewController> makePurchaseSheet(const foundation::Value& chapterMsg) = 0;
    virtual std::shared_ptr<ui::ViewController> makeTushuPurchaseSheet(const foundation::Value& tushuMsg) = 0;
    virtual std::shared_ptr<ui::ViewController> makeBatchPurchaseSheet(const foundation::Value& batchMsg) = 0;
    virtual std::shared_ptr<ui::ViewController> makeOffLinePurchaseSheet() = 0;
    // The recharge page wrapped for presenting, or nullptr while there is none.
    virtual std::shared_ptr<ui::ViewController> makeRechargePage() = 0;

    // The registered factory, or nullptr. Main thread.
    static PurchaseSheets* shared() { return sharedSlot(); }
    static void setShared(PurchaseSheets* sheets) { sharedSlot() = sheets; }

private:
    static PurchaseSheets*& sharedSlot()
    {
        static PurchaseSheets* sheets = nullptr;
        return sheets;
    }
};
