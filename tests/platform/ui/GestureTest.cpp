/*
 * Feeds strokes, rests and wheel steps to gesture recognisers and checks which of them act, in
 * what state, and what the view beneath still receives. The fixture puts one logging view over the
 * window, and each test attaches recognisers to it or to views of its own. Time comes from the
 * test clock: a gesture's speed or a long press depends on advance() being called between touches,
 * not on how long the test runs. Where several recognisers or cases share a view, each is removed
 * before the next is tried.
 */
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>
#include <typeinfo>

using namespace ui;

namespace {

// Writes down the touches that reach the view, so a test can tell whether a recogniser took them
// away: a touch left to the view ends in "ended", a taken one in "cancelled".
struct TouchLog : View {
    std::vector<std::string> log;
    void touchesBegan(const Touches&) override { log.push_back("began"); }
    void touchesMoved(const Touches&) override { log.push_back("moved"); }
    void touchesEnded(const Touches&) override { log.push_back("ended"); }
    void touchesCancelled(const Touches&) override { log.push_back("cancelled"); }
};

// Answers the two questions separately: whether a recogniser sees a touch at all, and whether it
// may start once its gesture is complete.
struct Refusing : GestureRecognizerDelegate {
    bool receive = true;
    bool begin = true;
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
};

class GestureTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = std::make_shared<Window>();
        window->makeKeyAndVisible();
        view = std::make_shared<TouchLog>();
        view->setFrame({ 0, 0, 375, 667 });
        window->addSubview(view);
    }
    // Moves the finger in steps, `seconds` apart on the clock.
    void stroke(Point from, Point to, int steps, double seconds, bool lift = true)
    {
        window->sendTouch(TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            // Time passes before each move, so each carries a later time than the one before: 10
            // steps in 0.2 seconds are 0.02 apart. The lift follows at the time of the last move.
            advance(seconds / steps);
            window->sendTouch(TouchPhase::Moved,
                { from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps });
        }
        // Without the lift the finger stays down, and the caller can let it rest before ending the
        // touch.
        if (lift)
            window->sendTouch(TouchPhase::Ended, to);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchLog> view;
};

TEST_F(GestureTest, eachRecognizerKnowsItsGesture)
{
    struct Case {
        const char* name;
        Point from, to;
        double seconds;
        bool tap, swipeLeft, pan; // what each recogniser, alone on the view, makes of it
    };
    // The still touch travels under 4 points, too little for a pan. Both left strokes follow the
    // same path and differ only in time, so the slow one loses the swipe by its speed. The last
    // two are as quick but point another way than the swipe wants, while the pan takes any
    // direction.
    const Case cases[] = {
        { "still touch", { 100, 100 }, { 103, 102 }, 0.1, true, false, false },
        { "quick stroke left", { 300, 300 }, { 200, 305 }, 0.2, false, true, true },
        { "slow stroke left", { 300, 300 }, { 200, 305 }, 1.2, false, false, true },
        { "quick stroke right", { 100, 300 }, { 250, 300 }, 0.2, false, false, true },
        { "quick stroke up", { 100, 300 }, { 100, 200 }, 0.2, false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int count = 0;
        // A pan calls its action for its start and its moves as well; counting only the end makes
        // one gesture count as one.
        auto counter = [&](GestureRecognizer& r) {
            if (r.state() == GestureState::Ended)
                ++count;
        };
        auto swipe = std::make_shared<SwipeGestureRecognizer>(counter);
        swipe->direction = SwipeLeft;
        const std::pair<std::shared_ptr<GestureRecognizer>, bool> runs[] = {
            { std::make_shared<TapGestureRecognizer>(counter), c.tap },
            { swipe, c.swipeLeft },
            { std::make_shared<PanGestureRecognizer>(counter), c.pan },
        };
        for (const auto& [recognizer, expected] : runs) {
            count = 0;
            // Each recogniser is alone on the view during its stroke, so none can lose because
            // another won.
            view->addGestureRecognizer(recognizer);
            stroke(c.from, c.to, 10, c.seconds);
            view->removeGestureRecognizer(recognizer.get());
            // typeid on a reference to the object gives its dynamic type, so a failure names the
            // recogniser at fault.
            const auto& kind = *recognizer;
            EXPECT_EQ(count, expected ? 1 : 0) << typeid(kind).name();
        }
    }
}

TEST_F(GestureTest, firstRecognizerToRecognizeWinsUnlessBothMayRun)
{
    struct Together : GestureRecognizerDelegate {
        bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override
        {
            return true;
        }
    };
    auto together = std::make_shared<Together>();
    for (bool simultaneous : { false, true }) {
        SCOPED_TRACE(simultaneous);
        int swipes = 0, pans = 0;
        auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++swipes; });
        swipe->direction = SwipeLeft;
        auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
            // A pan acts several times in one stroke; its start is counted once.
            if (r.state() == GestureState::Began)
                ++pans;
        });
        // Only the swipe gets the delegate, so the consent of one side is enough for both to run.
        if (simultaneous)
            swipe->setDelegate(together);
        view->addGestureRecognizer(swipe);
        view->addGestureRecognizer(pan);
        stroke({ 300, 300 }, { 200, 300 }, 10, 0.2); // the pan starts after 10 points, the swipe at 50
        EXPECT_EQ(pans, 1);
        EXPECT_EQ(swipes, simultaneous ? 1 : 0);
        view->removeGestureRecognizer(swipe.get());
        view->removeGestureRecognizer(pan.get());
    }
}

// The wheel over a view is the swipe its recognisers wait for: down or right
// a swipe to the left, up or left one to the right, each 40 points of travel
// one swipe; a disabled recogniser leaves the wheel to the views behind.
TEST_F(GestureTest, wheelStepsAreTheSwipesOfTheViewUnderThem)
{
    std::vector<unsigned> swiped;
    // The cast holds because this action is given to swipe recognisers only.
    auto record
        = [&](GestureRecognizer& r) { swiped.push_back(static_cast<SwipeGestureRecognizer&>(r).direction); };
    auto left = std::make_shared<SwipeGestureRecognizer>(record);
    left->direction = SwipeLeft;
    auto right = std::make_shared<SwipeGestureRecognizer>(record);
    right->direction = SwipeRight;
    view->addGestureRecognizer(left);
    view->addGestureRecognizer(right);
    // Travel adds up over events: the first 25 gives nothing, the second makes 50 and passes 40. A
    // change of direction starts afresh: after a lone 25 down, two steps of 25 up make a swipe to
    // the right, where a plain sum would stand at 25 up and give none.
    const struct {
        double dx, dy;
        std::vector<unsigned> swipes;
    } steps[] = { { 0, 50, { SwipeLeft } }, { 50, 0, { SwipeLeft } }, { 0, -50, { SwipeRight } },
        { -50, 0, { SwipeRight } }, { 0, 25, {} }, { 0, 25, { SwipeLeft } }, { 0, 25, {} }, { 0, -25, {} },
        { 0, -25, { SwipeRight } } };
    for (const auto& step : steps) {
        swiped.clear();
        // The wheel counts as taken even for a step too short to make a swipe, since the view has
        // a recogniser waiting for it.
        EXPECT_TRUE(window->sendScrollWheel({ 100, 100 }, step.dx, step.dy));
        EXPECT_EQ(swiped, step.swipes) << step.dx << "," << step.dy;
        // The recogniser must be back at its start after each step, or the next step could not be
        // recognised.
        EXPECT_EQ(left->state(), GestureState::Possible);
    }
    left->setEnabled(false);
    right->setEnabled(false);
    swiped.clear();
    // 80 points would be enough for a swipe, so the refusal comes from the disabled recognisers
    // and not from a short step.
    EXPECT_FALSE(window->sendScrollWheel({ 100, 100 }, 0, 80));
    EXPECT_TRUE(swiped.empty());
}

TEST_F(GestureTest, panReportsTranslationAndCancelsTheViewsTouches)
{
    std::vector<Point> translations;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        translations.push_back(static_cast<PanGestureRecognizer&>(r).translationIn(view.get()));
    });
    view->addGestureRecognizer(pan);
    // Six moves of 10 points each. The first one already starts the pan, so the view's log below
    // holds no "moved" at all.
    stroke({ 100, 100 }, { 100, 160 }, 6, 0.6);
    EXPECT_EQ(view->log, (std::vector<std::string> { "began", "cancelled" }));
    ASSERT_FALSE(translations.empty());
    // Translation counts from where the finger came down, including the 10 points spent on
    // starting.
    EXPECT_EQ(translations.back(), (Point { 0, 60 }));
    EXPECT_EQ(pan->state(), GestureState::Ended);
}

TEST_F(GestureTest, panLiftedAfterARestHasNoVelocityLeft)
{
    // 60 points in 0.1 seconds are 600 per second. A rest of 0.05 seconds keeps that speed, one of
    // 0.5 loses it.
    struct Case {
        double restBeforeLift;
        double expectedVelocity; // points per second, down
    } cases[] = { { 0, 600 }, { 0.05, 600 }, { 0.5, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restBeforeLift);
        auto pan = std::make_shared<PanGestureRecognizer>([](GestureRecognizer&) {});
        view->addGestureRecognizer(pan);
        stroke({ 100, 100 }, { 100, 160 }, 6, 0.1, false);
        advance(c.restBeforeLift);
        window->sendTouch(TouchPhase::Ended, { 100, 160 });
        EXPECT_EQ(pan->state(), GestureState::Ended);
        // The speed is read after the end of the gesture, so it has to outlive the lift.
        EXPECT_NEAR(pan->velocityIn(view.get()).y, c.expectedVelocity, 1e-6);
        view->removeGestureRecognizer(pan.get());
    }
}

TEST_F(GestureTest, longPressBeginsAfterItsDurationOfTheClock)
{
    std::vector<GestureState> states;
    auto press = std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& r) { states.push_back(r.state()); });
    view->addGestureRecognizer(press);
    window->sendTouch(TouchPhase::Began, { 50, 50 });
    advance(0.49);
    EXPECT_TRUE(states.empty());
    // 0.49 and 0.01 reach the half second. No touch is sent in between: the clock alone starts the
    // press.
    advance(0.01);
    EXPECT_EQ(states, (std::vector<GestureState> { GestureState::Began }));
    window->sendTouch(TouchPhase::Ended, { 50, 50 });
    EXPECT_EQ(states.back(), GestureState::Ended);

    // Lifting early fails it, and the old wait does not fire later.
    states.clear();
    window->sendTouch(TouchPhase::Began, { 50, 50 });
    advance(0.2);
    window->sendTouch(TouchPhase::Ended, { 50, 50 });
    // Goes well past the half second, so a wait left over from the lifted touch would show.
    advance(1);
    EXPECT_TRUE(states.empty());
}

TEST_F(GestureTest, delegateCanRefuseATouchOrAStart)
{
    auto delegate = std::make_shared<Refusing>();
    int taps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    tap->setDelegate(delegate);
    view->addGestureRecognizer(tap);
    // The second row hides the touch from the recogniser; the third lets it follow the touch and
    // stops it only when it wants to start.
    for (auto [receive, begin, expected] :
        { std::tuple { true, true, 1 }, { false, true, 0 }, { true, false, 0 } }) {
        delegate->receive = receive;
        delegate->begin = begin;
        taps = 0;
        view->log.clear();
        window->sendTouch(TouchPhase::Began, { 10, 10 });
        window->sendTouch(TouchPhase::Ended, { 10, 10 });
        EXPECT_EQ(taps, expected);
        // A refused recogniser leaves the view its touches.
        EXPECT_EQ(view->log.back(), expected ? "cancelled" : "ended");
    }
}

TEST_F(GestureTest, recognizerOfAViewDestroyedMidTouchIsLeftHarmless)
{
    // The recogniser sits on the parent while the touch lands on the child, so the touch involves
    // a view that outlives the recogniser's own.
    auto parent = std::make_shared<View>(Rect { 0, 0, 375, 667 });
    auto child = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    parent->addSubview(child);
    window->addSubview(parent);
    int pans = 0;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer&) { ++pans; });
    parent->addGestureRecognizer(pan);
    window->sendTouch(TouchPhase::Began, { 50, 50 });
    // Leaving the window drops its hold on the parent; the reset then drops the last one while the
    // finger is still down.
    parent->removeFromSuperview();
    parent.reset(); // the touch keeps the child and the recogniser, not the parent
    EXPECT_EQ(pan->view(), nullptr);
    // 70 points would be enough to start a pan if the view were still there.
    window->sendTouch(TouchPhase::Moved, { 50, 120 });
    window->sendTouch(TouchPhase::Ended, { 50, 120 });
    EXPECT_EQ(pans, 0); // the gesture runs to its end, but its actions died with the view
}

} // namespace
