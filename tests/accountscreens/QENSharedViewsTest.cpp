/*
 * Exercises the shared parts of the account screens: a styled button, how long a message stays up,
 * the back button and a text field that refuses editing actions. The tests build the views
 * themselves and mostly call their methods directly instead of sending touches, so layout and
 * transitions have to be stepped by hand. Shared objects such as the application and the
 * user-centre configuration are used in place, and the fixture resets or restores state after each
 * test.
 */
#include "account/DUVOApplication.h"
#include "account/QENUserCenterConfig.h"
#include "accountscreens/DisablePerseTextField.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/accountscreens/AccountModuleState.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class QENSharedViewsTest : public testsupport::TestHome {
protected:
    // The base set-up runs first, so the AccountModuleState is built only once the test home
    // exists.
    void SetUp() override
    {
        TestHome::SetUp();
        m_moduleState.emplace();
    }
    void TearDown() override
    {
        // The application is reset before the home goes away, and the module state is restored
        // last. The check on m_moduleState covers a SetUp that threw before reaching emplace,
        // since gtest still runs TearDown then.
        ui::Application::shared().reset();
        TestHome::TearDown();
        if (m_moduleState)
            m_moduleState->restore();
    }

private:
    // Optional so that construction waits for SetUp; a plain member would be built with the
    // fixture object, before the base set-up ran.
    std::optional<AccountModuleState> m_moduleState;
};

// Style 0 a white bar with hairlines, 1 filled and inset, anything else plain.
TEST_F(QENSharedViewsTest, buttonStylesShapeTheInnerButton)
{
    DUVOApplication::sharedApplication(); // the app's configuration
    // The filled style is inset by 15 points on each side: 300 - 2 x 15 = 270 wide. For style 2
    // the inner button is expected to keep an empty frame even after layout.
    struct Case {
        int style;
        bool backgrounds;
        ui::Rect innerFrame;
        bool hairlines;
    } cases[] = { { 0, true, { 0, 0, 300, 44 }, true }, { 1, true, { 15, 0, 270, 44 }, false },
        { 2, false, {}, false } };
    for (const auto& c : cases) {
        // Declared inside the loop so that each style counts from 0; the handler captures it by
        // reference.
        int taps = 0;
        auto view = QENButton::initWithSytle(c.style, "登录", 16, [&taps] { ++taps; });
        view->setFrame({ 0, 0, 300, 44 });
        view->layoutSubviews();
        auto inner = view->button();
        EXPECT_EQ(inner->backgroundImageForState(ui::ControlStateNormal) != nullptr, c.backgrounds)
            << c.style;
        EXPECT_EQ(inner->frame(), c.innerFrame) << c.style;
        EXPECT_EQ(inner->superview() != nullptr, true);
        // line1() is dereferenced for every style, so it has to return a view even where no
        // hairline shows. Only its parent tells the styles apart.
        EXPECT_EQ(view->line1()->superview().get() == inner.get(), c.hairlines) << c.style;
        // The event goes straight to the inner button without hit testing, so it also works for
        // the style with an empty frame.
        inner->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_EQ(taps, 1);
        // Disabling the outer view has to reach the inner button, which is the one that takes the
        // taps.
        view->setEnabled(false);
        EXPECT_FALSE(view->enabled());
        EXPECT_FALSE(inner->isEnabled());
    }
}

TEST_F(QENSharedViewsTest, messageStaysOneSecondPerTenCharactersMore)
{
    // The time is the whole tens of characters plus one: 9 gives 1, 10 gives 2, 25 gives 3. The
    // Chinese text has 9 characters but 27 bytes in UTF-8, so counting bytes would wrongly give 3.
    const std::pair<std::string, double> cases[] = { { "123456789", 1 }, { "1234567890", 2 },
        { std::string(25, 'x'), 3 }, { "请输入正确的手机号", 1 } };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(QENBaseViewController::hudSecondsForText(text), seconds) << text;
}

// The module's back button pops a pushed screen, and closes a presented
// module whole from any of its screens.
TEST_F(QENSharedViewsTest, backPopsOrDismisses)
{
    auto root = std::make_shared<ui::ViewController>();
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    auto first = std::make_shared<QENBaseViewController>();
    auto navigation = ui::NavigationController::make(first);
    root->presentViewController(navigation, false);
    auto& config = QENUserCenterConfig::sharedInstance();
    for (bool titled : { true, false }) {
        // Set before the page is created, so its back item is built under this setting.
        config.showNavBackTitle = titled;
        auto pushed = std::make_shared<QENBaseViewController>();
        navigation->pushViewController(pushed, false);
        advance(1);
        EXPECT_EQ(
            pushed->navigationItem().leftBarButtonItem()->customView()->displayText(), titled ? "返回" : "");
        pushed->back();
        advance(1);
        EXPECT_FALSE(root->presentedViewController()) << "a deeper screen closes the whole module";
        // Presents the same navigation stack again, so that the next pass, and the call on the
        // first page after the loop, start from an open module.
        root->presentViewController(navigation, false);
        advance(1);
    }
    first->back();
    advance(1);
    EXPECT_FALSE(root->presentedViewController());

    // Pushed onto a stack that was not presented, back pops one screen.
    auto stack = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    // This stack is the window's root and nothing presented it, so back() has no module to close.
    window->setRootViewController(stack);
    auto pushed = std::make_shared<QENBaseViewController>();
    stack->pushViewController(std::make_shared<QENBaseViewController>(), false);
    stack->pushViewController(pushed, false);
    advance(1);
    pushed->back();
    advance(1);
    // The stack held its root and two pushed pages. One pop leaves 2; a dismissal would have left
    // 3.
    EXPECT_EQ(stack->viewControllers().size(), 2u);
}

// The register page's field offers no paste and no selection: the desktop's
// select-all key (Ctrl+A) selects nothing there, as it does in a plain field.
TEST_F(QENSharedViewsTest, disablePerseFieldSelectsNothing)
{
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->makeKeyAndVisible();
    auto plain = ui::TextField::make({ 10, 100, 200, 30 });
    auto field = std::make_shared<DisablePerseTextField>(ui::Rect { 10, 150, 200, 30 });
    // The cast gives both fields one pointer type, so they can share the list and go through
    // identical steps. The different ranges below then come from the field's class.
    for (const auto& view : { plain, std::static_pointer_cast<ui::TextField>(field) }) {
        window->addSubview(view);
        ASSERT_TRUE(view->becomeFirstResponder());
        ui::Application::shared().insertText("a1b2");
        static_cast<ui::TextInput&>(*view).selectAll(); // what the desktop's key calls
    }
    EXPECT_EQ(plain->selectedRange(), (ui::TextRange { 0, 4 }));
    EXPECT_EQ(field->text(), "a1b2");
    // A range is a start and a length: { 0, 4 } covers all four characters, while { 4, 0 } is a
    // bare caret after the last one.
    EXPECT_EQ(field->selectedRange(), (ui::TextRange { 4, 0 }));

    using Action = DisablePerseTextField::EditAction;
    for (Action action : { Action::Paste, Action::Select, Action::SelectAll, Action::Cut, Action::Copy })
        EXPECT_FALSE(field->canPerformAction(action)) << static_cast<int>(action);
    // Selects "1b" in "a1b2". With a selection in place copy and cut become available, but
    // select-all stays refused.
    field->setSelectedRange({ 1, 2 }); // only code selects here
    EXPECT_TRUE(field->canPerformAction(Action::Copy));
    EXPECT_TRUE(field->canPerformAction(Action::Cut));
    EXPECT_FALSE(field->canPerformAction(Action::SelectAll));
}

} // namespace
