/*
 * Checks the order in which view controllers hear that their views load, appear and disappear.
 * Controllers that write each callback into one shared log are set as a window's root, presented,
 * dismissed or nested, and the log is compared with the expected sequence. Where a change is
 * animated, the manual clock is moved by hand, so the callbacks before and after the animation can
 * be told apart. Clearing the log between steps keeps the setup's callbacks out of the next
 * comparison.
 */
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Writes "name.callback" to a log that several controllers can share, which makes the order
// between them visible. The log is not owned and has to outlive the controller.
struct Recording : ViewController {
    std::vector<std::string>* log;
    std::string name;
    Recording(std::vector<std::string>* l, std::string n)
        : log(l)
        , name(std::move(n))
    {
    }
    void add(const char* what) { log->push_back(name + "." + what); }
    void viewDidLoad() override { add("didLoad"); }
    void viewWillAppear(bool) override { add("willAppear"); }
    void viewDidAppear(bool) override { add("didAppear"); }
    void viewWillDisappear(bool) override { add("willDisappear"); }
    void viewDidDisappear(bool) override { add("didDisappear"); }
};

} // namespace

class ViewControllerTest : public testsupport::UiTest {
protected:
    std::vector<std::string> log;
};

TEST_F(ViewControllerTest, rootControllerLoadsOnceAndAppears)
{
    auto root = std::make_shared<Recording>(&log, "root");
    auto window = std::make_shared<Window>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Asking for the view again must not load it a second time: the log still holds a single
    // didLoad.
    root->view();
    EXPECT_EQ(log, (std::vector<std::string> { "root.didLoad", "root.willAppear", "root.didAppear" }));
    EXPECT_EQ(root->view()->frame(), window->bounds());
}

TEST_F(ViewControllerTest, presentationPairsAppearanceAroundItsAnimation)
{
    auto root = std::make_shared<Recording>(&log, "root");
    auto window = std::make_shared<Window>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto sheet = std::make_shared<Recording>(&log, "sheet");
    log.clear();
    bool presented = false;
    root->presentViewController(sheet, true, [&] { presented = true; });
    // The call itself loads the sheet and sends both "will" callbacks; the "did" callbacks and the
    // completion wait for the clock. The sheet's y of 667 is the height of the phone screen.
    EXPECT_EQ(log, (std::vector<std::string> { "sheet.didLoad", "sheet.willAppear", "root.willDisappear" }));
    EXPECT_EQ(sheet->view()->presentationFrame().y(), 667); // starts below the screen
    advance(ViewController::kPresentationDuration);
    EXPECT_TRUE(presented);
    EXPECT_EQ(log.back(), "root.didDisappear");
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), root);

    log.clear();
    sheet->dismissViewController(false);
    // Without animation all four callbacks arrive before the call returns. They interleave: both
    // "will" callbacks come first, and the sheet has disappeared before the root has appeared.
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "sheet.willDisappear", "root.willAppear", "sheet.didDisappear", "root.didAppear" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_FALSE(root->view()->isHidden());
}

TEST_F(ViewControllerTest, childAppearsWithItsParentsWindow)
{
    auto parent = std::make_shared<Recording>(&log, "parent");
    auto child = std::make_shared<Recording>(&log, "child");
    parent->addChildViewController(child);
    // The parent's view is asked for before the child's, which gives the order of the two didLoad
    // entries. Nothing appears yet, because the parent is not in a window.
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent.get());
    auto window = std::make_shared<Window>();
    window->setRootViewController(parent);
    EXPECT_EQ(log,
        (std::vector<std::string> { "parent.didLoad", "child.didLoad", "parent.willAppear",
            "child.willAppear", "parent.didAppear", "child.didAppear" }));
    EXPECT_EQ(child->parentViewController(), parent);
    window->setRootViewController(nullptr);
    EXPECT_EQ(child->appearance(), ViewController::Appearance::Disappeared);
    EXPECT_EQ(parent->appearance(), ViewController::Appearance::Disappeared);
}

TEST_F(ViewControllerTest, customTransitionDrivesPresentationOverTheRootThatStaysVisible)
{
    auto root = std::make_shared<Recording>(&log, "root");
    auto window = std::make_shared<Window>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto panel = std::make_shared<Recording>(&log, "panel");
    panel->setModalPresentationStyle(ModalPresentationStyle::Custom);
    std::vector<bool> moves;
    // Presenting starts 200 points below the final frame and slides up to it; dismissing slides
    // the same way down. The completion is copied into the animation's callback because the
    // animation outlives this call, and the transition ends only when it runs.
    panel->setModalTransition({ [&](View&, View& presented, bool presenting, std::function<void()> done) {
        moves.push_back(presenting);
        Rect end = presented.frame();
        if (presenting)
            presented.setFrame(end.offsetBy(0, 200));
        View::animate(
            0.5,
            [&presented, end, presenting] { presented.setFrame(presenting ? end : end.offsetBy(0, 200)); },
            [done](bool) { done(); });
    } });
    log.clear();
    root->presentViewController(panel, true);
    // Stops just short of the 0.5 second animation to show that didAppear has not come yet; the
    // next 0.01 completes it. The root gets no willDisappear here, unlike under the standard
    // presentation above.
    advance(0.49);
    EXPECT_EQ(log, (std::vector<std::string> { "panel.didLoad", "panel.willAppear" }));
    advance(0.01);
    EXPECT_EQ(log.back(), "panel.didAppear");
    EXPECT_FALSE(root->view()->isHidden()); // a custom presentation leaves the root on screen

    panel->dismissViewController(true);
    advance(0.5);
    EXPECT_EQ(moves, (std::vector<bool> { true, false }));
    EXPECT_EQ(log.back(), "panel.didDisappear");
    EXPECT_EQ(panel->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);
}
