#include "platform/host/Monkey.h"
#include "platform/ui/SheetPresenter.h"
#include "tests/purchases/PayFixture.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class PurchaseSheetsMonkeyTest : public PayFixture { };

// Random taps and drags over each sheet (and what it opens or closes) never
// crash, and coins only ever go down, never below zero.
TEST_F(PurchaseSheetsMonkeyTest, randomTouchesOnEverySheetKeepTheBalanceSound)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    const Value offer = offerFor(chapter);
    const Value batch = batchOfferFor(chapter, 10);
    const Value printed { { "status", 1 }, { "data", { { "title", "纸墨小记" }, { "currency", 60 } } } };
    const std::function<std::shared_ptr<ui::ViewController>()> makers[] = {
        [&] { return sheets().makePurchaseSheet(offer); },
        [&] { return sheets().makeBatchPurchaseSheet(batch); },
        [&] { return sheets().makeTushuPurchaseSheet(printed); },
        [&] { return sheets().makeOffLinePurchaseSheet(); },
    };
    unsigned seed = 11;
    for (const auto& make : makers) {
        auto root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        ui::SheetPresenter::present(*root, make(), true, nullptr, { 0.25, 0.5, true, {} });
        host.advance(0.3);
        long long lowest = balance();
        host::MonkeyOptions options;
        // The seeds are fixed, 11 to 14 for the four sheets, so a failing run can be repeated.
        options.seed = seed++;
        options.events = 1500;
        options.check = [&](int) {
            // Queued work runs first so that a finished purchase counts in this check. The lowest
            // balance seen is the ceiling: after a fall from 100 to 95, a return to 100 fails.
            foundation::RunLoop::drain();
            const long long now = balance();
            const bool sound = now >= 0 && now <= lowest;
            lowest = std::min(lowest, now);
            return sound;
        };
        auto report = host::runMonkey(host, options);
        EXPECT_TRUE(report.ok) << report.failure;
        EXPECT_EQ(report.events, 1500);
    }
}

} // namespace
