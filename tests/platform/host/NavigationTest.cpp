/*
 * Exercises navigation, tab bar, alert and sheet controllers as a user would, with taps, edge
 * swipes and a clock that the tests advance. The fixture installs a navigation controller with
 * page A as the window's root, and pages write their appearance calls into one shared log, so a
 * test can compare the order of calls across pages. Animated changes need the clock moved, by
 * advance or settle, before their end state can be checked; changes made without animation are
 * checked at once. The last tests drop whole controllers while a page or a touch still refers to
 * what they made.
 */
#include "platform/host/Driving.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SheetPresenter.h"
#include "platform/ui/TabBarController.h"
#include "tests/platform/ui/UiTest.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Records its appearance calls.
class Page : public ViewController {
public:
    // The log is borrowed, not copied, so pages given the same vector write into one list in the
    // order they are called.
    explicit Page(std::string name, std::vector<std::string>* log)
        : m_name(std::move(name))
        , m_log(log)
    {
        // Uses m_name because name has already been moved from. The title is also what the back
        // button shows and what tapTab looks for.
        setTitle(m_name);
    }
    void viewWillAppear(bool) override { m_log->push_back(m_name + " will appear"); }
    void viewDidAppear(bool) override { m_log->push_back(m_name + " did appear"); }
    void viewWillDisappear(bool) override { m_log->push_back(m_name + " will disappear"); }
    void viewDidDisappear(bool) override { m_log->push_back(m_name + " did disappear"); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class NavigationTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        root = std::make_shared<Page>("A", &log);
        nav = NavigationController::make(root);
        host.keyWindow()->setRootViewController(nav);
        Application::shared().layoutIfNeeded();
        // Installing the root can write appearance calls of its own; clearing them lets each test
        // start from an empty log.
        log.clear();
    }
    host::HeadlessHost host;
    std::vector<std::string> log;
    std::shared_ptr<Page> root;
    std::shared_ptr<NavigationController> nav;
};

TEST_F(NavigationTest, pushSlidesInOnTheClockAndBackButtonPops)
{
    auto page = std::make_shared<Page>("B", &log);
    nav->pushViewController(page, true);
    // Only the "will" calls come at once. The "did" calls wait for the slide to end, so the clock
    // must move before they can be seen.
    EXPECT_EQ(log, (std::vector<std::string> { "A will disappear", "B will appear" }));
    EXPECT_EQ(page->navigationController(), nav.get());
    Rect content = nav->contentFrame();
    EXPECT_EQ(content.y(), 64); // under the status bar strip and the 44-point bar
    // Halfway through, the new page is still coming in from the right while the old one is drawn
    // to the left of its resting place.
    host.advance(NavigationController::kTransitionDuration / 2);
    double x = page->view()->presentationFrame().x();
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 375);
    EXPECT_LT(root->view()->presentationFrame().x(), 0);
    host.advance(NavigationController::kTransitionDuration / 2);
    EXPECT_EQ(page->view()->presentationFrame(), content);
    // A covered page's view leaves the window once the slide has ended, though its controller
    // stays on the stack.
    EXPECT_FALSE(root->view()->window());
    EXPECT_EQ(log.back(), "B did appear");
    ASSERT_TRUE(nav->navigationBar()->backButton());
    EXPECT_EQ(nav->navigationBar()->backButton()->currentTitle(), "A");

    log.clear();
    ASSERT_TRUE(host::tapBackButton(host));
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // Both "will" calls come before both "did" calls, and within each pair the leaving page is
    // told first.
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "B will disappear", "A will appear", "B did disappear", "A did appear" }));
    EXPECT_FALSE(page->view()->window());
    // The local pointer keeps the popped page alive, so its link to the parent must have been
    // cleared by the pop itself.
    EXPECT_EQ(page->parentViewController(), nullptr);
}

TEST_F(NavigationTest, backSwipePopsAndAnAbandonedOneLeavesThePage)
{
    auto page = std::make_shared<Page>("B", &log);
    nav->pushViewController(page, true);
    ASSERT_TRUE(host::settle(host));

    // Let go short of halfway, slowly: the page stays where it was.
    log.clear();
    // The swipe runs at height 300 to x 120 and leaves the finger down, so the state in mid-drag
    // can be checked. 120 is short of half the width, 187.5; the later swipes go to 300, well past
    // it.
    host::edgeSwipe(host, 300, 120, 0.6, false);
    // Here the frame itself has moved with the finger, and the page below is back in the window
    // because the drag uncovers it.
    EXPECT_GT(page->view()->frame().x(), 80);
    EXPECT_TRUE(root->view()->window());
    host.advance(0.3); // the finger rests before lifting
    host.touchUp({ 120, 300 });
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(page->view()->frame(), nav->contentFrame());
    EXPECT_FALSE(root->view()->window());
    EXPECT_EQ(page->appearance(), ViewController::Appearance::Appeared);
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Disappeared);
    // The abandoned swipe had uncovered A, so B is told again that it appeared when it slides
    // back.
    EXPECT_EQ(log.back(), "B did appear");

    // Past halfway: popped.
    host::edgeSwipe(host, 300, 300, 0.3);
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(root->view()->frame(), nav->contentFrame());
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);

    // With one page there is nothing to swipe back to.
    host::edgeSwipe(host, 300, 300, 0.3);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// A full-screen page: the bar hides while it is on top.
class FullScreenPage : public Page {
public:
    FullScreenPage(std::string name, std::vector<std::string>* log)
        : Page(std::move(name), log)
    {
        // Set in the constructor, so the preference already stands when the page is first pushed.
        setPrefersNavigationBarHidden(true);
    }
};

TEST_F(NavigationTest, theBarFollowsTheTopPageThroughBackButtonSwipesAndPopToRoot)
{
    auto barless = std::make_shared<FullScreenPage>("root", &log);
    // Replaces the fixture's page A with a root that hides the bar, so that going back has to hide
    // the bar again too.
    nav->setViewControllers({ barless }, false);
    ASSERT_TRUE(host::settle(host));
    EXPECT_TRUE(nav->isNavigationBarHidden());
    enum class Leave { BackButton, Swipe, AbandonedSwipe, PopToRoot };
    // Each round starts and ends with only the barless root on the stack: it pushes B, which shows
    // the bar, then C, which hides it, and leaves them in one of four ways.
    for (auto leave : { Leave::BackButton, Leave::Swipe, Leave::AbandonedSwipe, Leave::PopToRoot }) {
        SCOPED_TRACE(int(leave));
        auto page = std::make_shared<Page>("B", &log);
        auto full = std::make_shared<FullScreenPage>("C", &log);
        nav->pushViewController(page, true);
        ASSERT_TRUE(host::settle(host));
        EXPECT_FALSE(nav->isNavigationBarHidden());
        // With the bar shown the content starts at 64; with it hidden, as for C below, it starts
        // at 0.
        EXPECT_EQ(page->view()->frame().y(), 64);
        nav->pushViewController(full, true);
        ASSERT_TRUE(host::settle(host));
        EXPECT_TRUE(nav->isNavigationBarHidden());
        EXPECT_EQ(full->view()->frame().y(), 0);
        // This round does not end here: with C still on top it goes on to the ordinary pops below,
        // which shows that an abandoned swipe leaves the stack usable.
        if (leave == Leave::AbandonedSwipe) {
            host::edgeSwipe(host, 300, 60, 0.6, false);
            host.advance(0.3);
            host.touchUp({ 60, 300 });
            ASSERT_TRUE(host::settle(host));
            ASSERT_EQ(nav->topViewController(), full);
            EXPECT_TRUE(nav->isNavigationBarHidden()) << "the page stayed on top";
            EXPECT_EQ(full->view()->frame().y(), 0);
        }
        // Goes straight from C to the root, from one page without a bar to another, and never
        // stops at B.
        if (leave == Leave::PopToRoot) {
            nav->popToRootViewController(true);
        } else {
            // Only the Swipe round swipes C away; BackButton and AbandonedSwipe pop it by a call.
            // The back button is tapped afterwards, on B, where the bar is showing.
            if (leave == Leave::Swipe)
                host::edgeSwipe(host, 300, 300, 0.3);
            else
                nav->popViewController(true);
            ASSERT_TRUE(host::settle(host));
            ASSERT_EQ(nav->topViewController(), page);
            EXPECT_FALSE(nav->isNavigationBarHidden());
            EXPECT_EQ(page->view()->frame().y(), 64);
            ASSERT_TRUE(host::tapBackButton(host));
        }
        ASSERT_TRUE(host::settle(host));
        ASSERT_EQ(nav->topViewController(), barless);
        EXPECT_TRUE(nav->isNavigationBarHidden()) << "no empty bar over the root";
        EXPECT_EQ(barless->view()->frame(), nav->view()->bounds());
    }
}

TEST_F(NavigationTest, pushesDuringATransitionWaitAndPopToRootLeavesOne)
{
    auto b = std::make_shared<Page>("B", &log);
    auto c = std::make_shared<Page>("C", &log);
    nav->pushViewController(b, true);
    nav->pushViewController(c, true); // waits for the first slide
    // The second push is held back, so the stack counts A and B only. It reaches three once settle
    // has let both slides run.
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_EQ(nav->topViewController(), c);
    // The removed pages are returned at once, while the slide back to the root still has to run.
    auto popped = nav->popToRootViewController(true);
    EXPECT_EQ(popped.size(), 2u);
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(b->parentViewController(), nullptr);
    EXPECT_EQ(c->parentViewController(), nullptr);
}

TEST_F(NavigationTest, barItemsAndTitleLayOutInTheBar)
{
    auto& item = root->navigationItem();
    int taps = 0;
    // The negative space takes width away, which moves the button towards the right edge of the
    // bar.
    item.setRightBarButtonItems({ BarButtonItem::fixedSpace(-12),
        BarButtonItem::withTitle("编辑", [&](BarButtonItem&) { ++taps; }) });
    auto titleView = std::make_shared<Label>(Rect { 0, 0, 120, 44 });
    titleView->setText("书架");
    item.setTitleView(titleView);
    Application::shared().layoutIfNeeded();
    EXPECT_EQ(nav->navigationBar()->sizeThatFits({ 375, 100 }).height, 44);
    // Centred across the bar: (375 - 120) / 2 = 127.5.
    EXPECT_EQ(titleView->frame(), (Rect { 127.5, 0, 120, 44 }));
    auto edit = host.findByText("编辑");
    ASSERT_TRUE(edit);
    // 375 - 16 + 12 = 371: without the -12 space the button's right edge would stand at 359.
    EXPECT_NEAR(edit->convertRectTo(edit->bounds(), nullptr).maxX(), 375 - 16 + 12, 0.01);
    ASSERT_TRUE(host.tapText("编辑"));
    EXPECT_EQ(taps, 1);
}

TEST_F(NavigationTest, alertButtonRunsItsBlockOnceAfterTheAlertHasGone)
{
    int ok = 0, cancel = 0;
    auto alert = AlertController::make("提示", "删除所选2本作品");
    alert->addAction({ "取消", AlertActionStyle::Cancel, [&] { ++cancel; } });
    alert->addAction({ "删除", AlertActionStyle::Default, [&] { ++ok; } });
    root->presentViewController(alert, true);
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(host::topAlert(host), alert);
    // The first choice is final. While the alert is leaving, choosing the same button again or the
    // cancel button returns false, so just one block runs, and only after settle.
    ASSERT_TRUE(host::chooseAlertButton(host, "删除"));
    EXPECT_EQ(ok, 0); // not before the alert has gone
    EXPECT_FALSE(host::chooseAlertButton(host, "删除"));
    EXPECT_FALSE(alert->chooseAction("取消"));
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 0);
    EXPECT_FALSE(host::topAlert(host));
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // An action sheet's dimmed ground chooses its cancel button.
    auto sheet = AlertController::make("", "", AlertControllerStyle::ActionSheet);
    sheet->addAction({ "拍照", AlertActionStyle::Default, [&] { ++ok; } });
    sheet->addAction({ "取消", AlertActionStyle::Cancel, [&] { ++cancel; } });
    root->presentViewController(sheet, true);
    ASSERT_TRUE(host::settle(host));
    host.tap({ 187, 100 });
    ASSERT_TRUE(host::settle(host));
    // cancel rises to 1, while ok keeps the 1 it got from the alert above: the sheet's other
    // action did not run.
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(ok, 1);
}

TEST_F(NavigationTest, sheetKeepsItsHeightAndATouchOutsideDismissesIt)
{
    auto panel = std::make_shared<Page>("panel", &log);
    // The height given here is the one the sheet keeps. Its top comes to rest at 667 - 276 = 391,
    // whatever y the view had before.
    panel->view()->setFrame({ 0, 0, 375, 276 });
    bool tapped = false;
    SheetOptions options;
    options.onDismissedByTap = [&] { tapped = true; };
    SheetPresenter::present(*root, panel, true, nullptr, options);
    host.advance(0.15);
    // Partway through the animation the sheet is still below its resting place, on its way up.
    EXPECT_GT(panel->view()->presentationFrame().y(), 391);
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(panel->view()->frame(), (Rect { 0, 391, 375, 276 }));
    EXPECT_TRUE(SheetPresenter::isPresentedAsSheet(*panel));
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared); // still seen above
    host.tap({ 187, 500 }); // on the sheet: stays
    ASSERT_TRUE(host::settle(host));
    EXPECT_TRUE(panel->view()->window());
    // y 100 is above the sheet's top at 391, so this tap lands on the ground around it, where the
    // tap at 500 did not.
    host.tap({ 187, 100 });
    ASSERT_TRUE(host::settle(host));
    EXPECT_TRUE(tapped);
    EXPECT_FALSE(panel->view()->window());
}

class RefusingTabs : public TabBarControllerDelegate {
public:
    // Refuses the second tab and allows the others, telling controllers apart by address. It reads
    // index 1 directly, so the tab controller must hold at least two.
    bool shouldSelectViewController(TabBarController& tabs, ViewController& c) override
    {
        return &c != tabs.viewControllers()[1].get();
    }
};

TEST_F(NavigationTest, tabsSelectUnlessTheDelegateRefusesAndPushedPagesHideTheBar)
{
    auto tabs = std::make_shared<TabBarController>();
    auto second = std::make_shared<Page>("B", &log);
    auto third = std::make_shared<Page>("C", &log);
    tabs->setViewControllers({ nav, second, third });
    host.keyWindow()->setRootViewController(tabs);
    Application::shared().layoutIfNeeded();
    auto refuse = std::make_shared<RefusingTabs>();
    tabs->setDelegate(refuse);
    log.clear();
    // Whether tapTab reports success for a refused tab is left open; what counts is that B does
    // not become the selected tab.
    EXPECT_FALSE(host::tapTab(host, "B") && tabs->selectedIndex() == 1);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    ASSERT_TRUE(host::tapTab(host, "C"));
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    // The first tab holds the navigation controller, not A itself, so these entries also show that
    // appearance calls are passed down to its top page.
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "A will disappear", "C will appear", "A did disappear", "C did appear" }));
    // The navigation controller's tab has to be showing again, because the bar follows the stack
    // of the selected tab.
    ASSERT_TRUE(host::tapTab(host, "A"));

    auto pushed = std::make_shared<Page>("D", &log);
    pushed->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(pushed, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // Without the tab bar the content takes the full 667 points; after the pop the bar takes 49 of
    // them back, leaving 618.
    EXPECT_EQ(tabs->contentFrame().height(), 667);
    nav->popViewController(false);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(tabs->contentFrame().height(), 667 - 49);
}

// The bar follows the stack of the tab shown: a page that hides it on one
// tab left it hidden on every other tab, with no way back to the tabs.
TEST_F(NavigationTest, tabBarComesBackOnATabWhoseStackDoesNotHideIt)
{
    auto tabs = std::make_shared<TabBarController>();
    auto other = NavigationController::make(std::make_shared<Page>("B", &log));
    tabs->setViewControllers({ nav, other });
    host.keyWindow()->setRootViewController(tabs);
    Application::shared().layoutIfNeeded();
    auto reader = std::make_shared<Page>("R", &log);
    reader->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(reader, false);
    ASSERT_TRUE(tabs->tabBar()->isHidden());
    struct Step {
        const char* what;
        std::function<void()> act;
        // Whether the tab bar should be hidden once act has run.
        bool hidden;
    };
    // The steps build on one another, so their order matters. The reader is popped while its tab
    // is out of sight, and the bar must not change then; the last step returns to that tab and
    // finds the bar showing, because nothing on its stack hides it any more.
    for (const Step& step : std::initializer_list<Step> {
             { "another tab shown", [&] { tabs->setSelectedIndex(1); }, false },
             { "a page pushed on it",
                 [&] { other->pushViewController(std::make_shared<Page>("C", &log), false); }, false },
             { "the hiding tab shown again", [&] { tabs->setSelectedIndex(0); }, true },
             { "back on the other tab", [&] { tabs->setSelectedIndex(1); }, false },
             { "the hidden tab's stack popped meanwhile", [&] { nav->popViewController(false); }, false },
             { "its own stack popped", [&] { other->popViewController(false); }, false },
             { "the first tab again", [&] { tabs->setSelectedIndex(0); }, false },
         }) {
        SCOPED_TRACE(step.what);
        step.act();
        Application::shared().layoutIfNeeded();
        EXPECT_EQ(tabs->tabBar()->isHidden(), step.hidden);
        // The selected view has to use the room the bar leaves: 667 points when it is hidden, 618
        // when it is shown.
        EXPECT_EQ(tabs->selectedViewController()->view()->frame().height(), step.hidden ? 667 : 667 - 49);
    }
}

// A page kept by its owner and shown again in a new container each time (the
// login page is): the bars that showed it must not be called once they are gone.
TEST_F(NavigationTest, pageOutlivesItsNavigationAndTabControllers)
{
    auto page = std::make_shared<Page>("Kept", &log);
    // The second round puts the same page into a new controller after the first has been let go,
    // so the new bar must take over the page's item.
    for (std::string title : { "First", "Second" }) {
        auto wrapper = NavigationController::make(page);
        host.keyWindow()->setRootViewController(wrapper);
        Application::shared().layoutIfNeeded();
        page->navigationItem().setTitle(title);
        EXPECT_TRUE(host.findByText(title)) << "the live bar follows the item";
        // The window gives up the wrapper here and the local pointer goes at the end of the round,
        // while page lives on outside the loop.
        host.keyWindow()->setRootViewController(nav);
    }
    page->navigationItem().setTitle("B"); // was a use after free of the first bar
    // No expectation follows: the check is that changing the item is harmless when no bar is left
    // to show it.
    page->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("R"));

    // The same pattern for tabs: the page's tab bar item outlives each tab bar that showed it.
    for (std::string badge : { "1", "2" }) {
        auto tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({ page, std::make_shared<Page>("Other", &log) });
        host.keyWindow()->setRootViewController(tabs);
        Application::shared().layoutIfNeeded();
        page->tabBarItem().setBadgeValue(badge);
        host.keyWindow()->setRootViewController(nav);
    }
    page->tabBarItem().setBadgeValue("3"); // was a use after free of a tab's button
    page->tabBarItem().setTitle("T");
}

// The finger's touch keeps the button it went down on; the bar and the tab bar
// that made the buttons may be gone when it lifts.
TEST_F(NavigationTest, barButtonsLiftedAfterTheirBarIsGoneDoNothing)
{
    // The back button exists only when there is a page to go back to, so a second page is pushed
    // first.
    nav->pushViewController(std::make_shared<Page>("B", &log), false);
    ASSERT_TRUE(nav->navigationBar()->backButton());
    ASSERT_TRUE(host.touchDown(host::HeadlessHost::centerOf(*nav->navigationBar()->backButton())));
    // A weak pointer, so that watching the bar does not keep it alive.
    std::weak_ptr<NavigationBar> bar = nav->navigationBar();
    host.keyWindow()->setRootViewController(std::make_shared<Page>("Else", &log));
    // The fixture holds strong pointers of its own. They must go as well, or the bar would live on
    // and the lift below would not test anything.
    nav.reset();
    root.reset();
    // The finger is still down at this point, so this also shows that the touch keeps the button
    // but not the bar.
    EXPECT_TRUE(bar.expired());
    host.touchUp({ 30, 42 });

    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({ std::make_shared<Page>("T1", &log), std::make_shared<Page>("T2", &log) });
    host.keyWindow()->setRootViewController(tabs);
    Application::shared().layoutIfNeeded();
    // Still needed after the tab bar has gone, to lift the finger where it went down.
    auto button = tabs->tabBar()->buttons().at(1);
    ASSERT_TRUE(host.touchDown(host::HeadlessHost::centerOf(*button)));
    std::weak_ptr<TabBar> tabBar = tabs->tabBar();
    host.keyWindow()->setRootViewController(std::make_shared<Page>("Else", &log));
    tabs.reset();
    // Must hold before the lift, since the case tested is a button whose tab bar no longer exists.
    EXPECT_TRUE(tabBar.expired());
    host.touchUp(host::HeadlessHost::centerOf(*button));
}

} // namespace
