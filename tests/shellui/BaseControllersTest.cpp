/*
 * Tests the base page classes, the navigation bar look and the page helpers on a real window with
 * a layout pass. Pages are put in a navigation stack, a tab bar controller or a presentation, then
 * their bar items are read back and their buttons fired directly. Time moves by hand through the
 * run loop, so a push, pop or dismissal has to be settled before its result is checked. The last
 * test draws the whole screen and probes pixels instead of reading properties.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "shellui/NavigationLook.h"
#include "shellui/PageHelpers.h"
#include "tests/platform/ui/UiTest.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace ui;

namespace {

class BaseControllersTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = std::make_shared<Window>();
        window->makeKeyAndVisible();
    }
    // The layout pass gives views their final frames at once; without it the frame checks would
    // read sizes from before layout.
    void show(const std::shared_ptr<ViewController>& root)
    {
        window->setRootViewController(root);
        Application::shared().layoutIfNeeded();
    }
    // One second on the run loop's clock lets animated transitions finish, along with the
    // appearance callbacks that follow them.
    void settle() { foundation::RunLoop::advance(1); }
    std::shared_ptr<Window> window;
};

// Bar items come in pairs, a fixed spacer first and the real item second. Any other count gives
// null, which the callers catch with an assert before they use the view.
std::shared_ptr<View> customViewOf(const std::vector<std::shared_ptr<BarButtonItem>>& items)
{
    return items.size() == 2 ? items[1]->customView() : nullptr;
}

TEST_F(BaseControllersTest, pushedPageGetsTheDarkBarAndItsBackButtonPops)
{
    auto root = std::make_shared<DUVOVCtrl>();
    auto nav = DUVOBaseNavCtrl::make(root);
    show(nav);
    auto page = std::make_shared<DUVOVCtrl>();
    // The flag is set by hand before the push. It must survive the push call itself and fall only
    // when the transition has ended, which is why it is read on each side of settle.
    page->setAnimating(true);
    nav->pushViewController(page, true);
    EXPECT_TRUE(page->animating());
    settle();
    EXPECT_FALSE(page->animating()); // cleared once the page has appeared

    auto bar = nav->navigationBar();
    EXPECT_EQ(bar->barTintColor(), NavigationLook::barColor());
    EXPECT_FALSE(bar->isTranslucent());
    const auto& left = page->navigationItem().leftBarButtonItems();
    ASSERT_EQ(left.size(), 2u);
    // The negative width takes space away, moving the button behind it towards the screen edge.
    EXPECT_EQ(left[0]->width(), -11);
    auto button = std::dynamic_pointer_cast<Button>(customViewOf(left));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().size, (Size { 73, 44 }));
    // Converting to a null target gives window coordinates. The bar's 16 point margin less the 11
    // of the spacer leaves the button at x = 5.
    EXPECT_EQ(button->convertRectTo(button->bounds(), nullptr).x(), 16 - 11); // pulled to the edge
    EXPECT_EQ(button->tag(), NavigationLook::kEditButtonTag);
    // Firing the control event runs the button's action without a touch. After the pop only the
    // root is left in the stack.
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    // Presented, the same button dismisses the page.
    auto presentedNav = DUVOBaseNavCtrl::make(std::make_shared<DUVOVCtrl>());
    root->presentViewController(presentedNav, false);
    auto presentedPage = presentedNav->topViewController();
    // The search goes through the presented navigation controller to the page on top of its stack,
    // not to the container itself.
    EXPECT_EQ(PageHelpers::currentViewController(), presentedPage);
    // This page is the root of its own stack, so there is nothing to pop and going back has to end
    // the presentation. The cast holds because the stack was made with a DUVOVCtrl.
    std::static_pointer_cast<DUVOVCtrl>(presentedPage)->back(); // the stack dismisses
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(BaseControllersTest, builtItemsHaveTheirFramesSpacersAndRedDot)
{
    auto page = std::make_shared<DUVOBaseVCtrl>();
    auto nav = DUVOBaseNavCtrl::make(page);
    show(nav);
    // A null item is accepted and leaves the spacer alone in the list, so customViewOf would
    // answer null at this point.
    NavigationLook::setLeftBarButtonItem(page->navigationItem(), nullptr);
    ASSERT_EQ(page->navigationItem().leftBarButtonItems().size(), 1u); // only the spacer
    EXPECT_EQ(page->navigationItem().leftBarButtonItem()->kind(), BarButtonItem::Kind::FixedSpace);

    auto item = NavigationLook::customNavigationBackButton(
        *page, "", "", nullptr, 0, "书架", 16, "#ffffff", "#999999");
    auto container = item->customView();
    ASSERT_TRUE(container);
    auto button = std::static_pointer_cast<Button>(container->subviews().front());
    // The expected width is derived from the button's own fitting size, so the test does not
    // depend on font metrics. The button is 17 wider than its content and the container 17 wider
    // again: a fit of 50 would give about 67 and 84. The tolerance of 1 leaves room for rounding.
    Size fit = button->sizeThatFits({ 0, 0 });
    EXPECT_EQ(button->frame().x(), -10);
    EXPECT_EQ(container->frame().width(), button->frame().width() + 17);
    EXPECT_NEAR(button->frame().width(), fit.width + 17, 1);
    // With 5 in place of 0 the item is still built and returned, but it does not become the page's
    // left item.
    auto unused = NavigationLook::customNavigationBackButton(*page, "", "", nullptr, 5, "x", 16, "", "");
    EXPECT_TRUE(unused);
    EXPECT_NE(customViewOf(page->navigationItem().leftBarButtonItems()), unused->customView());

    // The true argument asks for the red dot, which is then found by its tag inside the item's
    // custom view. The right side has a spacer of its own, -12 wide.
    NavigationLook::rightNavigationItemWithTitle(*page, "签到", true, nullptr);
    auto right = customViewOf(page->navigationItem().rightBarButtonItems());
    ASSERT_TRUE(right);
    EXPECT_EQ(page->navigationItem().rightBarButtonItems()[0]->width(), -12);
    auto dot = right->viewWithTag(NavigationLook::kRedDotTag);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->frame().size, (Size { 10, 10 }));

    // The title is a label set as the item's title view, with a fixed size of 120 by 44 whatever
    // the text.
    NavigationLook::customNavigationTitle(*page, "最近阅读");
    auto title = std::dynamic_pointer_cast<Label>(page->navigationItem().titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->bounds().size, (Size { 120, 44 }));
    EXPECT_EQ(title->textColor().red255(), 0xEB);
    EXPECT_TRUE(title->font().bold);
}

TEST_F(BaseControllersTest, rotationFollowsTheLockAndTheTopPage)
{
    auto page = std::make_shared<RCBaseViewController>();
    auto nav = DUVOBaseNavCtrl::make(page);
    auto& defaults = foundation::UserDefaults::standard();
    // Unlocked, landscape is accepted but upside down is refused; locked, portrait is accepted and
    // landscape refused. The navigation controller's own answer is simply the opposite of the
    // lock.
    struct Case {
        bool locked;
        InterfaceOrientation orientation;
        bool accepted;
    };
    for (auto c : { Case { false, InterfaceOrientation::LandscapeLeft, true },
             Case { false, InterfaceOrientation::PortraitUpsideDown, false },
             Case { true, InterfaceOrientation::Portrait, true },
             Case { true, InterfaceOrientation::LandscapeRight, false } }) {
        // The setting is written after the page and stack were made, so they have to read it at
        // each question and not keep a copy.
        defaults.setBool("LockScreen", c.locked);
        EXPECT_EQ(page->shouldAutorotateToInterfaceOrientation(c.orientation), c.accepted);
        EXPECT_EQ(nav->shouldAutorotate(), !c.locked);
    }
}

TEST_F(BaseControllersTest, tipLabelIsMadeOnceAndTheFirstTypePlacesIt)
{
    auto page = std::make_shared<DUVOBaseVCtrl>();
    show(page);
    // The two calls share one label. The second replaces the text, but the frame stays where the
    // first call, with type 1, put it: y = 667 / 2 - 64 = 269.5.
    PageHelpers::showTipsLableWithTitle(*page, "暂无记录", 1);
    PageHelpers::showTipsLableWithTitle(*page, "网络错误", 0);
    auto label = PageHelpers::kTipsLable(*page);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "网络错误");
    EXPECT_EQ(label->frame(), (Rect { 0, 667 / 2.0 - 64, 375, 21 }));
    PageHelpers::hideTipsLable(*page);
    EXPECT_TRUE(label->isHidden());

    // The spinner, like the label, is reached through the page it was shown on. Hiding keeps the
    // object, so the pointer taken earlier can still be asked whether it is hidden.
    PageHelpers::showNetworkLoading(*page);
    auto spinner = PageHelpers::kActivityIndicatorView(*page);
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    PageHelpers::hideNetworkLoading(*page);
    EXPECT_TRUE(spinner->isHidden());
}

TEST_F(BaseControllersTest, bestControllerEntersStacksTabsAndPresentations)
{
    auto shelf = std::make_shared<DUVOBaseVCtrl>();
    auto nav = DUVOBaseNavCtrl::make(shelf);
    auto other = std::make_shared<DUVOBaseVCtrl>();
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({ nav, other });
    show(tabs);
    // The path runs from the tab bar controller to its selected tab, then into that tab's
    // navigation stack. The second tab is a plain page, so there the walk ends one step earlier.
    EXPECT_EQ(PageHelpers::currentViewController(), shelf);
    tabs->setSelectedIndex(1);
    EXPECT_EQ(PageHelpers::currentViewController(), other);

    // The counter proves that closing a book posts the notification exactly once. Whether the
    // presentation itself goes away is not checked here.
    int dismissed = 0;
    auto observer = foundation::NotificationCenter::defaultCenter().addObserver(
        BaseBookViewController::kDismissBookNotification, nullptr,
        [&](const foundation::Notification&) { ++dismissed; });
    auto book = std::make_shared<BaseBookViewController>();
    auto bookNav = DUVOBaseNavCtrl::make(book);
    // The book is presented from the selected tab's page and not from the window's root, so the
    // search must follow a presentation found below the tab bar controller.
    other->presentViewController(bookNav, false);
    EXPECT_EQ(PageHelpers::currentViewController(), book);
    auto close = std::dynamic_pointer_cast<Button>(customViewOf(book->navigationItem().leftBarButtonItems()));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->frame().size, (Size { 73, 44 }));
    close->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(BaseControllersTest, pushedPageLooksLikeTheAppsBar)
{
    // The icons are read from the source tree's image folder, which has to be registered before
    // the bar items that use them are built.
    Image::addResourceFolder(std::filesystem::path(READER_SOURCE_DIR) / "resources" / "images");
    auto root = std::make_shared<DUVOBaseVCtrl>();
    auto nav = DUVOBaseNavCtrl::make(root);
    show(nav);
    auto page = std::make_shared<DUVOVCtrl>();
    // Without animation the page is in place at once, so the snapshot can follow with no settling.
    nav->pushViewController(page, false);
    NavigationLook::customNavigationTitle(*page, "最近阅读");
    NavigationLook::deleteNavigationItemWithTarget(*page, nullptr);
    PageHelpers::showTipsLableWithTitle(*page, "暂无阅读记录", 1);
    auto shot = Renderer::snapshotScreen();
    EXPECT_TRUE(shot->writePng(home() / "navigation-look.png"));
    // The picture always goes to the test's home; setting this variable keeps a second copy in a
    // folder of your choice, which must already be writable.
    if (const char* dir = std::getenv("READER_SHOTS_DIR")) {
        EXPECT_TRUE(shot->writePng(std::filesystem::path(dir) / "navigation-look.png"));
    }
    testsupport::expectProbes(
        *shot, { { "bar", 200, 30, { 58, 58, 58 } }, { "page", 200, 200, { 255, 255, 255 } } }, 2, 2);
    // The chevron of the back button and the bin are light on the dark bar.
    EXPECT_GT(
        testsupport::inkedPixels(*shot, { 0, 20, 40, 44 }, 2, [](int r, int, int) { return r > 180; }), 40);
    // The strip from x = 330, 45 wide, ends at the right screen edge of 375. The bar's red value
    // is 58, below the limit of 180, so the plain background adds nothing to the count and more
    // than 40 light pixels must come from the icon.
    EXPECT_GT(
        testsupport::inkedPixels(*shot, { 330, 20, 45, 44 }, 2, [](int r, int, int) { return r > 180; }), 40);
}

} // namespace
