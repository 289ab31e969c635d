#include "platform/host/Driving.h"
#include "tests/platform/ui/UiTest.h"
#include "tools/monkey/Gallery.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace ui;

// Shots of the containers as a person sees them. READER_SHOTS_DIR keeps copies.
class GalleryScreenshotTest : public testsupport::UiTest {
protected:
    std::shared_ptr<Image> shoot(const std::string& name)
    {
        EXPECT_TRUE(host::settle(host));
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / name));
        if (const char* dir = std::getenv("READER_SHOTS_DIR")) {
            EXPECT_TRUE(shot->writePng(std::filesystem::path(dir) / name));
        }
        return shot;
    }
    host::HeadlessHost host;
};

TEST_F(GalleryScreenshotTest, tableInANavigationStackAboveATabBar)
{
    monkey::Gallery gallery(5000);
    auto shot = shoot("gallery-list.png");
    using testsupport::expectProbes;
    expectProbes(*shot,
        { { "bar", 5, 40, { 58, 58, 58 } }, { "status strip", 5, 5, { 58, 58, 58 } },
            { "row ground", 300, 100, { 255, 255, 255 } }, { "tab bar", 5, 640, { 248, 248, 248 } } },
        2, 2);
    // Row titles and the bar title are inked.
    EXPECT_GT(testsupport::inkedPixels(
                  *shot, { 15, 70, 150, 30 }, 2, [](int r, int g, int b) { return r + g + b < 200; }),
        50);
    EXPECT_GT(
        testsupport::inkedPixels(*shot, { 140, 30, 95, 25 }, 2, [](int r, int, int) { return r > 200; }), 30);

    ASSERT_TRUE(host::tapTab(host, "我的"));
    shoot("gallery-settings.png");
}

TEST_F(GalleryScreenshotTest, alertAndActionSheetOverAPushedPage)
{
    monkey::Gallery gallery(100);
    ASSERT_TRUE(host::tapRow(host, monkey::Gallery::rowTitle(2)));
    ASSERT_TRUE(host::settle(host));
    shoot("gallery-detail.png");
    ASSERT_TRUE(host.tapText("删除本书"));
    auto alert = shoot("gallery-alert.png");
    // The box is white in the middle of the dimmed screen.
    testsupport::expectProbes(*alert, { { "box", 187, 320, { 250, 250, 250 } } }, 2, 6);
    ASSERT_TRUE(host::chooseAlertButton(host, "取消"));
    ASSERT_TRUE(host::settle(host));
    ASSERT_TRUE(host.tapText("分享"));
    shoot("gallery-sheet.png");
    ASSERT_TRUE(host::chooseAlertButton(host, "取消"));
    ASSERT_TRUE(host::settle(host));
    ASSERT_TRUE(host.tapText("设置"));
    shoot("gallery-panel.png");
    EXPECT_EQ(gallery.log(), (std::vector<std::string> { "select 2", "alert 取消", "sheet 取消" }));
}
