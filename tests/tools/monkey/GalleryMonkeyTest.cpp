/*
 * Drives the gallery, a navigation stack with a table of 5000 rows, through a long seeded monkey
 * run and checks it as events go by.
 */
#include "platform/host/Monkey.h"
#include "tests/platform/ui/UiTest.h"
#include "tools/monkey/Gallery.h"

#include <gtest/gtest.h>

namespace {

class GalleryMonkeyTest : public testsupport::UiTest {
protected:
    host::HeadlessHost host;
};

TEST_F(GalleryMonkeyTest, monkeyRunsTenThousandEventsOnTheGallery)
{
    monkey::Gallery gallery(5000);
    host::MonkeyOptions options;
    options.seed = 20261214;
    options.events = 10000;
    options.check = [&](int) {
        // Whatever happened, the stack and the table stay coherent.
        auto n = gallery.navigation();
        return !n->viewControllers().empty() && gallery.table()->numberOfRows(0) <= 5000;
    };
    auto report = host::runMonkey(host, options);
    EXPECT_TRUE(report.ok) << report.failure;
    EXPECT_EQ(report.events, 10000);
    // These floors show that the run really mixed its gestures, and the log that some of them
    // reached the gallery.
    EXPECT_GT(report.taps, 4000);
    EXPECT_GT(report.drags, 2000);
    EXPECT_GT(report.swipes, 500);
    EXPECT_FALSE(gallery.log().empty());
}

} // namespace
