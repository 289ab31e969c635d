/*
 * Drives buttons and a slider with touches sent through a real window and compares what comes out
 * with an expected list. The fixture shows a window, and record() hooks a control so that each
 * event it sends adds a short name to one shared list. Tests therefore send touches, then read
 * that list, the control's state or a counter. The list is kept until a test clears it, so an
 * expected sequence also proves that nothing was sent before it.
 */
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

using namespace ui;

// Holds the window and the event list. The actions that record() installs point back at this
// object, so a recorded control must not send events once the fixture is gone.
class ControlTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = std::make_shared<Window>();
        window->makeKeyAndVisible();
    }
    // Records the events of a control as short names, in order.
    void record(Control& control)
    {
        const std::pair<unsigned, const char*> names[] = {
            { ControlEventTouchDown, "down" },
            { ControlEventTouchDragInside, "dragInside" },
            { ControlEventTouchDragOutside, "dragOutside" },
            { ControlEventTouchDragEnter, "enter" },
            { ControlEventTouchDragExit, "exit" },
            { ControlEventTouchUpInside, "upInside" },
            { ControlEventTouchUpOutside, "upOutside" },
            { ControlEventTouchCancel, "cancel" },
            { ControlEventValueChanged, "changed" },
        };
        // The init-capture gives each action a string of its own, so it does not depend on the
        // loop's binding when the event arrives later.
        for (auto [event, name] : names)
            control.addAction([this, name = std::string(name)](Control&) { events.push_back(name); }, event);
    }
    std::shared_ptr<Window> window;
    std::vector<std::string> events;
};

TEST_F(ControlTest, touchSequencesSendTheirEvents)
{
    auto button = Button::make({ 100, 100, 80, 40 });
    window->addSubview(button);
    record(*button);
    struct Case {
        const char* name;
        std::vector<Point> moves;
        Point up;
        std::vector<std::string> expected;
    };
    // The tracking margin around the button is 70 points.
    const Case cases[] = {
        { "tap", {}, { 140, 120 }, { "down", "upInside" } },
        { "drag within", { { 150, 125 } }, { 150, 125 }, { "down", "dragInside", "upInside" } },
        { "drag out and lift", { { 140, 300 } }, { 140, 300 }, { "down", "exit", "upOutside" } },
        { "out and back", { { 140, 300 }, { 140, 400 }, { 140, 130 } }, { 140, 130 },
            { "down", "exit", "dragOutside", "enter", "upInside" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One button serves all cases, so the names of the previous case must go first.
        events.clear();
        window->sendTouch(TouchPhase::Began, { 140, 120 });
        EXPECT_TRUE(button->isHighlighted());
        for (auto p : c.moves)
            window->sendTouch(TouchPhase::Moved, p);
        window->sendTouch(TouchPhase::Ended, c.up);
        EXPECT_EQ(events, c.expected);
        // The highlight has to end with the touch even when the finger was lifted outside.
        EXPECT_FALSE(button->isHighlighted());
    }
}

TEST_F(ControlTest, disabledControlHandsTouchesToItsSuperview)
{
    struct Catcher : View {
        int began = 0;
        // The override does not call the base class, so the touch stops here and is counted once.
        void touchesBegan(const Touches&) override { ++began; }
    };
    auto catcher = std::make_shared<Catcher>();
    catcher->setFrame({ 0, 0, 375, 667 });
    window->addSubview(catcher);
    auto button = Button::make({ 100, 100, 80, 40 });
    catcher->addSubview(button);
    record(*button);
    // The actions stay installed while the button is disabled; an empty list below means that the
    // button sent nothing, not that nobody listened.
    button->setEnabled(false);
    window->sendTouch(TouchPhase::Began, { 140, 120 });
    window->sendTouch(TouchPhase::Ended, { 140, 120 });
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(catcher->began, 1);
}

TEST_F(ControlTest, buttonStateContentFallsBackToNormal)
{
    auto button = Button::make({ 0, 0, 100, 40 });
    button->setTitle("离线下载", ControlStateNormal);
    button->setTitleColor(Color::rgb(92, 92, 92), ControlStateNormal);
    button->setTitleColor(Color::rgb(49, 49, 49), ControlStateHighlighted);
    EXPECT_EQ(button->titleLabel()->textColor(), Color::rgb(92, 92, 92));
    button->setHighlighted(true);
    // The highlighted state has a colour but no title of its own, so the colour changes while the
    // title still comes from the normal state.
    EXPECT_EQ(button->titleLabel()->textColor(), Color::rgb(49, 49, 49));
    EXPECT_EQ(button->currentTitle(), "离线下载");
    button->setHighlighted(false);
    // The highlight is taken off first, so that disabled is the only special state when the colour
    // is read.
    button->setEnabled(false);
    // Disabled without a colour of its own: the normal one, dimmed.
    EXPECT_EQ(button->titleLabel()->textColor(), Color::rgb(92, 92, 92).withAlpha(Button::kDisabledAlpha));
    // The button is already disabled here, so the new colour must reach the label at once, without
    // a change of state. An explicit disabled colour is used as given, without dimming.
    button->setTitleColor(Color::rgb(49, 49, 49), ControlStateDisabled);
    EXPECT_EQ(button->titleLabel()->textColor(), Color::rgb(49, 49, 49));
}

TEST_F(ControlTest, tapRecognizerOfASuperviewLeavesButtonsTheirTaps)
{
    auto page = std::make_shared<View>(Rect { 0, 0, 375, 667 });
    window->addSubview(page);
    int pageTaps = 0;
    page->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++pageTaps; }));
    auto button = Button::make({ 100, 100, 80, 40 });
    page->addSubview(button);
    record(*button);
    window->sendTouch(TouchPhase::Began, { 140, 120 });
    window->sendTouch(TouchPhase::Ended, { 140, 120 });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "upInside" }));
    EXPECT_EQ(pageTaps, 0);
    // This point is on the page but below the button. The tap counted here shows that the
    // recogniser works, so the zero above is due to the button.
    window->sendTouch(TouchPhase::Began, { 10, 400 });
    window->sendTouch(TouchPhase::Ended, { 10, 400 });
    EXPECT_EQ(pageTaps, 1);
}

TEST_F(ControlTest, sliderFollowsTheThumbAndNotifiesEverySetButNotTheFinger)
{
    auto slider = std::make_shared<Slider>(Rect { 0, 100, 228, 30 });
    window->addSubview(slider);
    record(*slider);
    std::vector<float> observed;
    auto observation = slider->valueObservable().observe([&](float, float v) { observed.push_back(v); });

    // Setting 0.5 twice is observed twice, so an unchanged value still notifies. 7 is clamped to
    // the upper end and arrives as 1.
    slider->setValue(0.5f);
    slider->setValue(0.5f);
    slider->setValue(7);
    EXPECT_EQ(observed, (std::vector<float> { 0.5f, 0.5f, 1.0f }));
    // Going back to 0 also notifies, so the list is cleared after it; from here on an entry could
    // only come from the finger.
    slider->setValue(0);
    observed.clear();

    // Thumb 28 wide: the usable track is 200 points; grab the thumb and move it.
    Point thumb = slider->thumbCenterFor(0);
    // The slider starts at x = 0 and covers y 100 to 130, so the thumb's x serves as a window x
    // and 115 is the middle of its height.
    window->sendTouch(TouchPhase::Began, { thumb.x, 115 });
    // 75 of 200 points is 0.375. The next move goes far past the end and must stop at 1.
    window->sendTouch(TouchPhase::Moved, { thumb.x + 75, 115 });
    EXPECT_FLOAT_EQ(slider->value(), 0.375f);
    window->sendTouch(TouchPhase::Moved, { thumb.x + 500, 115 });
    window->sendTouch(TouchPhase::Ended, { thumb.x + 500, 115 });
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    // The list was not cleared after the setValue calls, so its starting with "down" shows that
    // setting a value in code sends no control events. In each move "changed" comes before the
    // drag event.
    EXPECT_EQ(events,
        (std::vector<std::string> { "down", "changed", "dragInside", "changed", "exit", "upOutside" }));
    EXPECT_TRUE(observed.empty());

    // A touch away from the thumb does not move it.
    window->sendTouch(TouchPhase::Began, { 5, 115 });
    // The value is 1, so the thumb rests at the right end, far from this stroke.
    window->sendTouch(TouchPhase::Moved, { 50, 115 });
    window->sendTouch(TouchPhase::Ended, { 50, 115 });
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
}

TEST_F(ControlTest, targetIsHeldWeaklyAndAGoneTargetGetsNothing)
{
    struct Target : View {
        int taps = 0;
        void tapped(Control&) { ++taps; }
    };
    auto target = std::make_shared<Target>();
    auto button = Button::make({ 100, 100, 80, 40 });
    window->addSubview(button);
    button->addTarget(View::weakOf(*target), &Target::tapped, ControlEventTouchUpInside);
    auto tap = [&] {
        window->sendTouch(TouchPhase::Began, { 140, 120 });
        window->sendTouch(TouchPhase::Ended, { 140, 120 });
    };
    tap();
    EXPECT_EQ(target->taps, 1);
    // Taken before the reset, so that the end of the object can be seen without keeping it alive.
    std::weak_ptr<Target> weak = target;
    target.reset();
    EXPECT_TRUE(weak.expired()); // the control did not keep it
    // There is nothing left to count; the test passes if this tap finishes without calling into
    // the destroyed target.
    tap();
}
