/*
 * Drives toasts and loading indicators on a manual clock and checks them from three sides: the HUD
 * views on the key window, the centre's list of visible texts, and a listener that collects every
 * text shown while it exists. A message ends by itself after its seconds, while a loading
 * indicator stays until hideLoading. The centre's list is static, so it also works with no window,
 * and the last tests check that it lets go of indicators that have ended.
 */
#include "shellui/APNotificationCenter.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>

using Texts = std::vector<std::string>;

class APNotificationCenterTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The window must be key and visible before the first message, since the tests look for
        // the HUDs on it.
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }
    std::shared_ptr<ui::Window> window;
    testsupport::ShownMessages shown;
};

TEST_F(APNotificationCenterTest, toastIsVisibleForExactlyItsSecondsThenLeavesTheWindow)
{
    for (int seconds : { 1, 2, 5 }) {
        SCOPED_TRACE(seconds);
        APNotificationCenter::showMessage("无网络连接", seconds);
        auto huds = ui::ProgressHUD::allOn(*window);
        // A count of 1 on every pass also shows that the previous toast's view has gone; the
        // assert stops the test before huds[0] could be read from an empty list.
        ASSERT_EQ(huds.size(), 1u);
        EXPECT_EQ(huds[0]->mode(), ui::ProgressHUD::Mode::Text);
        EXPECT_FALSE(huds[0]->isSquare());
        EXPECT_FALSE(huds[0]->dimsBackground());
        // One millisecond before the end the text is still listed, and the next millisecond
        // removes it. For 5 seconds the checks fall at 4.999 and 5.
        advance(seconds - 0.001);
        EXPECT_EQ(APNotificationCenter::visibleIndicators(), Texts { "无网络连接" });
        advance(0.001);
        EXPECT_TRUE(APNotificationCenter::visibleIndicators().empty());
        // The text leaves the list as soon as hiding starts, but the view needs the fade to run
        // before it is off the window.
        advance(ui::ProgressHUD::kFadeSeconds);
        EXPECT_TRUE(ui::ProgressHUD::allOn(*window).empty());
    }
    APNotificationCenter::showMessage("已加入书架");
    // Without a seconds argument the message lasts two seconds: still there at 1.999, gone at 2.
    advance(1.999);
    EXPECT_EQ(APNotificationCenter::visibleIndicators().size(), 1u);
    advance(0.001);
    EXPECT_TRUE(APNotificationCenter::visibleIndicators().empty());
}

TEST_F(APNotificationCenterTest, hideLoadingEndsEveryIndicatorToastsIncluded)
{
    APNotificationCenter::showLoading();
    APNotificationCenter::showLoadingMessage("正在购买");
    APNotificationCenter::showMessage("购买成功", 5);
    auto huds = ui::ProgressHUD::allOn(*window);
    ASSERT_EQ(huds.size(), 3u);
    // HUDs and texts come back in the order they were shown, so the first belongs to showLoading,
    // which supplies its own text.
    EXPECT_EQ(huds[0]->mode(), ui::ProgressHUD::Mode::Indeterminate);
    EXPECT_TRUE(huds[0]->isSquare());
    EXPECT_EQ(APNotificationCenter::visibleIndicators(), (Texts { "正在加载", "正在购买", "购买成功" }));

    APNotificationCenter::hideLoading();
    EXPECT_TRUE(APNotificationCenter::visibleIndicators().empty());
    advance(ui::ProgressHUD::kFadeSeconds);
    EXPECT_TRUE(ui::ProgressHUD::allOn(*window).empty());
    advance(10); // the toast's own hide finds nothing to do
    EXPECT_EQ(shown.texts(), (Texts { "正在加载", "正在购买", "购买成功" }));
}

TEST_F(APNotificationCenterTest, withoutAWindowIndicatorsAreStillRecordedWithTheirTimes)
{
    // After the reset the centre has no window to draw on; the fixture's pointer merely keeps the
    // old window object alive.
    ui::Application::shared().reset();
    APNotificationCenter::showMessage("无网络连接", 1);
    APNotificationCenter::showLoadingMessage("");
    EXPECT_EQ(APNotificationCenter::visibleIndicators(), (Texts { "无网络连接", "" }));
    // The timed toast ends after its second even without a view. The loading entry has no end
    // time, and its empty text still counts as an entry until hideLoading.
    advance(1);
    EXPECT_EQ(APNotificationCenter::visibleIndicators(), Texts { "" });
    APNotificationCenter::hideLoading();
    EXPECT_TRUE(APNotificationCenter::visibleIndicators().empty());
}

TEST_F(APNotificationCenterTest, noStaticRecordOfEveryToastGrowsForEver)
{
    ui::Application::shared().reset();
    // Each toast lasts one second and the clock moves one second, so each has ended before the
    // next is shown.
    for (int i = 0; i < 3; ++i) {
        APNotificationCenter::showMessage("已加入书架", 1);
        advance(1);
    }
    EXPECT_EQ(shown.texts().size(), 3u);
    // A listener that comes later finds nothing kept of the past, and hidden
    // windowless toasts are no longer held.
    testsupport::ShownMessages later;
    EXPECT_TRUE(later.texts().empty());
    EXPECT_TRUE(APNotificationCenter::visibleIndicators().empty());
    APNotificationCenter::showMessage("无网络连接", 1);
    EXPECT_EQ(later.texts(), Texts { "无网络连接" });
}
