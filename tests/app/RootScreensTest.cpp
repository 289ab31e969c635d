#include "app/ProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/Driving.h"
#include "platform/host/Monkey.h"
#include "reader/DUVOFolivo.h"
#include "shelf/DUVORecentReadVCtrl.h"
#include "shellui/NavigationLook.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "tests/app/AppFixture.h"
#include "tests/platform/ui/UiTest.h"
#include "wifitransfer/DUVOWifiTransferVCtrl.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class RootScreensTest : public AppFixture {
protected:
    // Saves the screen into the home, and into $READER_SCREENSHOT_DIR when set.
    std::shared_ptr<ui::Image> shoot(const std::string& name)
    {
        ui::Application::shared().layoutIfNeeded();
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / name));
        keepForReview(home() / name);
        return shot;
    }
    // A fresh start past the intro: the root stack and the side menu's page.
    struct Started {
        std::shared_ptr<ui::NavigationController> root;
        std::shared_ptr<DUVOLeftSideVCtrl> menu;
    };
    Started startAtTheMenu()
    {
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
        auto delegate = launch();
        auto menuNavigation = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->sideMenuViewController()->leftMenuViewController());
        return { delegate->rootNavigationController(),
            menuNavigation ? std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(menuNavigation->topViewController())
                           : nullptr };
    }
};

TEST_F(RootScreensTest, screenshotsOfTheLaunchPageTheIntroAndTheTabs)
{
    AppDelegate::initialize();
    AppDelegate::shared()->didFinishLaunchingWithOptions(foundation::Value());
    auto launchShot = shoot("start-launch.png");
    expectProbes(*launchShot,
        { { "paper", 20, 20, { 255, 249, 241 } }, { "book", 140, 290, { 255, 159, 81 } } }, 2, 12);
    settle();
    auto page = AppDelegate::shared()->bookViewController();
    expectProbes(*shoot("start-intro-1.png"), { { "evening sky", 20, 20, { 255, 178, 110 } } }, 2, 12);
    page->guidViewOwn()->scrollToPage(2, false);
    settle(0.3);
    ASSERT_TRUE(host.tap(*page->introlView()->femaleButton));
    auto choice = shoot("start-intro-choice.png");
    // The chosen button is filled orange, the other is only outlined.
    auto button = page->introlView()->femaleButton->frame();
    auto other = page->introlView()->maleButton->frame();
    expectProbes(*choice,
        { { "chosen", int(button.x() + 10), int(button.midY()), { 255, 159, 81 } },
            { "not chosen", int(other.x() + 10), int(other.midY()), { 114, 72, 239 } } },
        2, 24);
    ASSERT_TRUE(host.tap(*page->introlView()->experienceButton));
    ASSERT_TRUE(waitForRequest("preference", "apiChooseType"));
    settle();
    const char* names[]
        = { "start-tab-shelf.png", "start-tab-store.png", "start-tab-category.png", "start-tab-ranking.png" };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(host::tapTab(host, RCBookViewController::tabs()[std::size_t(i)].title));
        settle(0.5);
        auto shot = shoot(names[i]);
        double x = 375.0 / 8 * (2 * i + 1);
        // The selected tab's title is orange; the bar is white.
        EXPECT_GT(inkedPixels(*shot, { x - 20, 667 - 16, 40, 14 }, 2,
                      [](int r, int g, int b) { return r > 200 && g > 120 && g < 180 && b < 120; }),
            10);
        expectProbes(*shot, { { "bar", 2, 667 - 30, { 255, 255, 255 } } }, 2, 6);
    }
}

// Each seed its own test, so the runs go side by side and none is long.
class RootScreensMonkeyTest : public RootScreensTest, public ::testing::WithParamInterface<unsigned> { };

TEST_P(RootScreensMonkeyTest, theMonkeyFindsNoFaultInTheIntroAndTheTabs)
{
    // Bitmaps at one pixel a point: the run is about what the screens do, and
    // each page turn of a book opened from the shelf snapshots its pages.
    ui::Screen::main().setScale(1);
    foundation::UserDefaults::standard().removeObjectForKey(RCBookViewController::kFirstUseKey);
    launch();
    host::MonkeyOptions options;
    options.seed = GetParam();
    // The tabs hold the shelf and real web pages; each screen has a longer
    // run of its own.
    options.events = 500;
    auto report = host::runMonkey(host, options);
    EXPECT_TRUE(report.ok) << report.failure;
    EXPECT_EQ(report.events, 500);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RootScreensMonkeyTest, ::testing::Values(3u, 11u, 19u, 27u),
    [](const ::testing::TestParamInfo<unsigned>& info) { return "seed" + std::to_string(info.param); });

TEST_F(RootScreensTest, rotationLockTogglesAndFadesAfterTwoSeconds)
{
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
    launch();
    int unlocks = 0;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        ProgressHUD::kUnlockOrientationNotification, [&](const foundation::Notification&) { ++unlocks; });
    auto hud = ProgressHUD::shared();
    EXPECT_EQ(hud->window(), AppDelegate::shared()->window());
    ProgressHUD::dismiss(); // hidden: nothing
    EXPECT_EQ(hud->alpha(), 0);
    ProgressHUD::show();
    settle(0.2);
    ASSERT_TRUE(hud->hud());
    EXPECT_EQ(hud->hud()->superview(), AppDelegate::shared()->window());
    EXPECT_EQ(hud->hud()->center(), (ui::Point { 187.5, 499.5 })); // portrait: (W/2, floor(H/2) * 1.5)
    EXPECT_EQ(hud->button()->center(), (ui::Point { 25, 25 }));

    auto& defaults = foundation::UserDefaults::standard();
    ASSERT_TRUE(host.tap(*hud->button()));
    EXPECT_TRUE(defaults.boolForKey(ProgressHUD::kLockScreenKey));
    EXPECT_EQ(unlocks, 0);
    ASSERT_TRUE(host.tap(*hud->button()));
    EXPECT_FALSE(defaults.boolForKey(ProgressHUD::kLockScreenKey));
    EXPECT_EQ(unlocks, 1); // only the tap that unlocks posts

    // A second show restarts the two seconds; then it fades and takes itself apart.
    advance(1.5);
    ProgressHUD::show();
    advance(1.999);
    ASSERT_TRUE(hud->hud());
    EXPECT_EQ(hud->hud()->alpha(), 1);
    advance(0.001);
    ASSERT_TRUE(hud->hud());
    EXPECT_EQ(hud->hud()->alpha(), 0) << "fading from the two seconds on";
    settle(0.3);
    EXPECT_FALSE(hud->hud());
    EXPECT_EQ(hud->alpha(), 0);
}

TEST_F(RootScreensTest, rootBarHidesAgainWhenAMenuPageIsPoppedBack)
{
    auto [root, menu] = startAtTheMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(root->isNavigationBarHidden());
    for (bool animated : { true, false }) {
        SCOPED_TRACE(animated);
        // The feedback page and the my-account page show the bar over the container.
        menu->gotoFeedbackAction();
        settle();
        ASSERT_EQ(root->viewControllers().size(), 2u);
        EXPECT_FALSE(root->isNavigationBarHidden());
        root->popViewController(animated);
        settle();
        EXPECT_TRUE(root->isNavigationBarHidden());
        menu->individualCenterAction(true);
        settle();
        EXPECT_FALSE(root->isNavigationBarHidden());
        root->popToRootViewController(animated);
        settle();
        EXPECT_TRUE(root->isNavigationBarHidden());
    }
}

TEST_F(RootScreensTest, recentReadsOpenedFromTheMenuOnAFreshStartShowedNoBarAndNoWayBack)
{
    auto [root, menu] = startAtTheMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(root->isNavigationBarHidden());

    menu->gotoRecentRead();
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<DUVORecentReadVCtrl>(root->topViewController()));
    EXPECT_FALSE(root->isNavigationBarHidden());
    EXPECT_TRUE(host.findByText(DUVORecentReadVCtrl::kTitle));
    shoot("recent_reads_from_the_menu.png");
    auto back = host.findByTag(NavigationLook::kEditButtonTag);
    ASSERT_TRUE(back);
    ASSERT_TRUE(host.tap(*back));
    settle();
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(root->isNavigationBarHidden());
}

// The Wi-Fi page sets no bar of its own (nor does the cloud shelf): pushed
// from the menu it was left under the container's hidden bar, with no way back.
TEST_F(RootScreensTest, wifiPageOpenedFromTheMenuShowedNoBarAndNoWayBack)
{
    auto [root, menu] = startAtTheMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(root->isNavigationBarHidden());

    menu->wifiTransfer(true);
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<DUVOWifiTransferVCtrl>(root->topViewController()));
    EXPECT_FALSE(root->isNavigationBarHidden());
    root->popViewController(false);
    settle();
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(root->isNavigationBarHidden());
}

// A book opened from a page the menu pushed and left by the reader's own
// back: the reader gave the root stack's delegate away on leaving, and the
// container came back under an empty bar with the tab bar pushed off the
// bottom.
TEST_F(RootScreensTest, theRootBarFollowsTheTopPageAfterAReaderOpenedOverAMenuPage)
{
    foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, true);
    auto [root, menu] = startAtTheMenu();
    ASSERT_TRUE(menu);
    for (bool swipe : { false, true }) {
        SCOPED_TRACE(swipe ? "swipe" : "back button");
        menu->gotoRecentRead();
        settle();
        ASSERT_EQ(root->viewControllers().size(), 2u);
        auto reader = DUVOFolivo::initWithHideTabbar();
        root->pushViewController(reader, true);
        settle();
        EXPECT_TRUE(root->isNavigationBarHidden()) << "the book fills the screen";
        reader->goBack();
        settle();
        ASSERT_EQ(root->viewControllers().size(), 2u);
        EXPECT_FALSE(root->isNavigationBarHidden());
        if (swipe) {
            host::edgeSwipe(host, 300, 300);
        } else {
            auto back = host.findByTag(NavigationLook::kEditButtonTag);
            ASSERT_TRUE(back);
            ASSERT_TRUE(host.tap(*back));
        }
        settle();
        ASSERT_EQ(root->viewControllers().size(), 1u);
        EXPECT_TRUE(root->isNavigationBarHidden()) << "no empty bar over the container";
        auto tabs = AppDelegate::shared()->bookViewController()->tabBarController()->tabBar();
        const auto frame = tabs->convertRectTo(tabs->bounds(), nullptr);
        EXPECT_LE(frame.maxY(), ui::Screen::main().bounds().height()) << "the tab bar is on the screen";
    }
}

} // namespace
