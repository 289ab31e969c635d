/*
 * Drives a side menu container through simulated touches on a headless host and checks when it
 * opens, when it closes and when it asks for its background picture. The fixture makes the
 * container the root of the host's key window and lays it out before the test body runs. Each
 * swipe, tap or direct call is followed by a second on the host's clock, so the state is read
 * after the movement and not during it. The expected positions follow from the scale of 0.8 and
 * the offset of 75 set in the fixture.
 */
#include "platform/ui/SideMenuController.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

using namespace ui;
using testsupport::rgbOf;

namespace {

class SideMenuControllerTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        content = std::make_shared<ViewController>();
        menu = std::make_shared<ViewController>();
        container = std::make_shared<SideMenuController>(content, menu);
        container->contentViewScaleValue = 0.8;
        container->contentViewInPortraitOffsetCenterX = 75;
        container->panFromEdge = false;
        auto window = host.keyWindow();
        window->setRootViewController(container);
        Application::shared().layoutIfNeeded();
    }
    void swipe(double fromX, double toX)
    {
        host.drag({ fromX, 300 }, { toX, 305 }, 8, 0.3);
        host.advance(1);
    }
    host::HeadlessHost host;
    std::shared_ptr<ViewController> content, menu;
    std::shared_ptr<SideMenuController> container;
};

TEST_F(SideMenuControllerTest, swipeOpensOnlyWhileEnabledAndATapOnTheContentCloses)
{
    container->panGestureEnabled = false;
    swipe(100, 330);
    EXPECT_FALSE(container->isMenuVisible());

    // Listening starts after the refused swipe, so the list holds just the opening and the closing
    // that follow.
    std::vector<bool> told;
    container->onMenuDidChange = [&](bool shown) { told.push_back(shown); };
    container->panGestureEnabled = true;
    swipe(100, 330);
    ASSERT_TRUE(container->isMenuVisible());
    // The content shrinks to 0.8 and its centre moves past the screen's right edge.
    Rect shrunk = content->view()->convertRectTo(content->view()->bounds(), nullptr);
    EXPECT_NEAR(shrunk.width(), 375 * 0.8, 0.5);
    EXPECT_NEAR(shrunk.midX(), 375 + 75, 0.5);

    // The shrunken content is 300 wide and centred on x 450, so it spans 300 to 600. Only 300 to
    // 375 is on screen, and 360 falls in that strip.
    host.tap({ 360, 300 }); // the part of the content still on screen
    host.advance(1);
    EXPECT_FALSE(container->isMenuVisible());
    EXPECT_EQ(told, (std::vector<bool> { true, false }));

    // From the edge only: a swipe starting mid-screen does nothing.
    container->panFromEdge = true;
    swipe(150, 360);
    EXPECT_FALSE(container->isMenuVisible());
    swipe(5, 300);
    EXPECT_TRUE(container->isMenuVisible());
}

TEST_F(SideMenuControllerTest, aPictureFromASourceIsAskedForOnlyWhenTheMenuFirstOpens)
{
    int asked = 0;
    container->setBackgroundImageSource([&] {
        ++asked;
        return Image::filled(Color::rgb(255, 0, 0), { 10, 10 });
    });
    // Samples the point (20, 600), doubled because the screen has scale 2. Closed, the content
    // covers it; open, the content starts at x 300 and the background shows there.
    auto left = [] { return rgbOf(Renderer::snapshotScreen()->pixel(2 * 20, 2 * 600)); };
    EXPECT_NE(left(), std::make_tuple(255, 0, 0));
    EXPECT_EQ(asked, 0);

    swipe(100, 330);
    ASSERT_TRUE(container->isMenuVisible());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(left(), std::make_tuple(255, 0, 0));

    container->hideMenuViewController();
    host.advance(1);
    container->presentLeftMenuViewController();
    host.advance(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(left(), std::make_tuple(255, 0, 0));
}

} // namespace
