#include "platform/host/Driving.h"
#include "platform/ui/ScrollView.h"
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

// The shell's spare views as the monkey meets them: the list pulled past the
// reload point, a reload running, the end of the list, and the address field
// editing with its keyboard bar over the tab bar and its dots.
TEST_F(GalleryScreenshotTest, pullToRefreshAndTheAddressBarPages)
{
    {
        monkey::SpareViewsGallery gallery(monkey::SpareViewsGallery::Page::Refresh);
        host.dragWithoutLift({ 187, 200 }, { 187, 500 });
        host.advance(0.3); // the arrow's turn
        shoot("gallery-refresh-pulled.png");
        ASSERT_TRUE(host.findByText("松开手指刷新"));
        host.touchUp({ 187, 500 });
        host.advance(0.3);
        shoot("gallery-refresh-loading.png");
        host.advance(2);
        ASSERT_EQ(gallery.log(), std::vector<std::string> { "reload" });
        // Three loads of more reach the end of the list.
        auto table = gallery.navigation()->topViewController()->view();
        for (int load = 0; load < 3; ++load) {
            auto* scroll = static_cast<ui::ScrollView*>(table.get());
            scroll->setContentOffset({ 0, scroll->maximumOffset().y });
            host.drag({ 187, 500 }, { 187, 150 });
            host.advance(2);
        }
        EXPECT_EQ(gallery.rows(), 80);
        EXPECT_EQ(gallery.log().back(), "end");
        auto* scroll = static_cast<ui::ScrollView*>(table.get());
        scroll->setContentOffset({ 0, scroll->maximumOffset().y });
        host.dragWithoutLift({ 187, 500 }, { 187, 300 });
        shoot("gallery-refresh-end.png");
        EXPECT_TRUE(host.findByText("没有了哦"));
        host.touchUp({ 187, 300 });
    }
    ui::Application::shared().reset();
    monkey::SpareViewsGallery gallery(monkey::SpareViewsGallery::Page::AddressBar);
    ASSERT_TRUE(host.tapText("输入网址"));
    ASSERT_TRUE(host.tapText(".com"));
    shoot("gallery-address-bar.png");
}
