/*
 * Checks the link between the reachability question and the toast on screen. install registers the
 * toast as the shared no-network notice, so a failed question clears the running indicators and
 * shows one short message.
 */
#include "shellui/NoNetworkToast.h"

#include "platform/net/Reachability.h"
#include "platform/ui/Window.h"
#include "shell/Commons.h"
#include "shellui/APNotificationCenter.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>

class NoNetworkToastTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        NoNetworkToast::install();
    }
    // The notice, the override and the indicators are static state and would leak into later
    // tests; they are cleared before the base fixture goes down.
    void TearDown() override
    {
        Commons::setNoNetworkNotice(nullptr);
        net::Reachability::reset();
        APNotificationCenter::hideLoading();
        UiTest::TearDown();
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(NoNetworkToastTest, installedToastHidesIndicatorsAndShowsForOneSecond)
{
    testsupport::ShownMessages shown;
    APNotificationCenter::showLoadingMessage("loading");
    net::Reachability::setOverride(false);
    EXPECT_FALSE(Commons::isNetworkReachability());
    // The loading text is gone from the list, so the notice hid it before showing its own message.
    EXPECT_EQ(
        APNotificationCenter::visibleIndicators(), std::vector<std::string> { Commons::kNoNetworkMessage });
    ASSERT_FALSE(shown.texts().empty());
    EXPECT_EQ(shown.texts().back(), Commons::kNoNetworkMessage);
    advance(0.5);
    EXPECT_FALSE(APNotificationCenter::visibleIndicators().empty());
    // The clock now stands at 1.5 seconds, past one second but short of two.
    advance(1.0); // gone after one second, not the default two
    EXPECT_TRUE(APNotificationCenter::visibleIndicators().empty());
}
