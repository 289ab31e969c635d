/*
 * Taps one button on the top reader bar and one on the bottom bar, then checks that both events
 * were recorded in tap order and counted once in the statistics. A log sink samples the statistics
 * count while the analytics line is being written, which is what proves the order of the two
 * clients.
 */
#include "platform/foundation/Log.h"
#include "platform/services/Analytics.h"
#include "reader/controls/MenuBottomView.h"
#include "reader/controls/MenuTopView.h"
#include "tests/reader/ReaderBarsFixture.h"

#include <gtest/gtest.h>

#include <map>

class ReaderBarEventsTest : public ReaderBarsFixture { };

// Each bar event goes to the analytics client first, then to the statistics client.
TEST_F(ReaderBarEventsTest, barEventsReachTheAnalyticsClientBeforeTheStatistics)
{
    services::Analytics::Recorder analytics;
    // What the statistics client had counted when the analytics client logged each event.
    std::map<std::string, int> countedBefore;
    // Had the statistics been counted first, the sample taken here would be 1 and the check for 0
    // below would fail.
    auto sink = foundation::Log::addSink([&countedBefore](foundation::Log::Level, const std::string& line) {
        const std::string prefix = "analytics event ";
        if (line.starts_with(prefix))
            countedBefore[line.substr(prefix.size())] = eventCount(line.substr(prefix.size()));
    });

    auto top = MenuTopView::make({ 0, 0, 375, MenuTopView::kHeight });
    window->addSubview(top);
    host.tap(*top->offLineDownButton());
    auto bottom = MenuBottomView::make({ 0, 667 - MenuBottomView::kHeight, 375, MenuBottomView::kHeight });
    window->addSubview(bottom);
    // The clock is manual, so the show animation moves on only through advance, which has to come
    // before the tap.
    bottom->showToolBar();
    advance(MenuBottomView::kDefaultDuration);
    host.tap(*bottom->lightModeButton());

    const std::vector<std::string> expected { MenuTopView::kBatchDownloadEvent, MenuBottomView::kNightEvent };
    EXPECT_EQ(analytics.events(), expected);
    for (const auto& id : expected) {
        EXPECT_EQ(countedBefore[id], 0) << id;
        EXPECT_EQ(eventCount(id), 1) << id;
    }
}
