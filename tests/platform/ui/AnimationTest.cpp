/*
 * Checks view animations by moving time on with advance() and reading the view in between. A
 * setter inside an animate block changes the model value at once, while the presentation values
 * travel from old to new as time passes. Completions come when the duration is over, or, after a
 * takeover or the view's destruction, from the run loop when it is drained.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

using namespace ui;

class AnimationTest : public testsupport::UiTest { };

TEST_F(AnimationTest, modelChangesAtOnceScreenFollowsTheClockAndCompletionComesAtTheEnd)
{
    auto view = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    int completions = 0;
    bool finishedFlag = false;
    View::animate(
        0.3,
        [&] {
            view->setFrame({ 0, 200, 100, 100 });
            view->setAlpha(0.5);
        },
        [&](bool finished) {
            ++completions;
            finishedFlag = finished;
        });
    EXPECT_EQ(view->frame().y(), 200);
    EXPECT_EQ(view->presentationFrame().y(), 0);

    advance(0.15);
    // Ease in-out is half way at half time (the curve is solved numerically).
    EXPECT_NEAR(view->presentationFrame().y(), 100, 1e-6);
    EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-6);
    // 0.29 of the 0.3 seconds have now passed, so the completion must still wait.
    advance(0.14);
    EXPECT_EQ(completions, 0);
    advance(0.01);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(finishedFlag);
    EXPECT_EQ(view->presentationFrame().y(), 200);
    advance(1);
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimationTest, delayHoldsTheStartValue)
{
    auto view = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    bool done = false;
    View::animate(
        0.2, 0.5, [&] { view->setAlpha(0); }, [&](bool) { done = true; });
    advance(0.4);
    EXPECT_EQ(view->presentationAlpha(), 1);
    // 0.6 seconds is 0.1 past the delay, halfway through the 0.2 second run that ends at 0.7.
    advance(0.2);
    EXPECT_LT(view->presentationAlpha(), 1);
    EXPECT_FALSE(done);
    advance(0.1);
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, laterAnimationOfTheSamePropertyTakesOverFromWhereItIs)
{
    auto view = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    std::vector<bool> results;
    View::animate(
        1,
        [&] {
            view->setCenter({ 100, 0 });
        },
        [&](bool f) { results.push_back(f); });
    advance(0.5);
    double halfway = view->presentationCenter().x;
    View::animate(
        1,
        [&] {
            view->setCenter({ 0, 0 });
        },
        [&](bool f) { results.push_back(f); });
    EXPECT_TRUE(results.empty()); // never from inside the setter that took over
    // Draining delivers the first completion, with false because its animation was cut short.
    foundation::RunLoop::drain();
    EXPECT_EQ(results, (std::vector<bool> { false }));
    // No time has passed since the takeover, so the view must still be shown where the first
    // animation left it.
    EXPECT_NEAR(view->presentationCenter().x, halfway, 1e-9);
    advance(1);
    EXPECT_EQ(results, (std::vector<bool> { false, true }));
}

TEST_F(AnimationTest, blockThatChangesNothingStillCompletes)
{
    bool done = false;
    View::animate(
        0.3, [] {}, [&](bool finished) { done = finished; });
    // With nothing to animate, the completion still waits for the full duration.
    EXPECT_FALSE(done);
    advance(0.3);
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, destroyedViewEndsItsAnimationsAndCompletes)
{
    auto view = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    bool done = false;
    View::animate(
        1, [&] { view->setAlpha(0); }, [&](bool) { done = true; });
    // The block captured the pointer by reference, so this drops the last owner and destroys the
    // view in mid-animation.
    view.reset();
    foundation::RunLoop::drain();
    EXPECT_TRUE(done);
    advance(2); // the pending timer finds nothing left
}

// A completion that reaches into its view (here: reads it through a weak
// pointer and changes it) ran inside ~View or inside the setter, on a view
// half destroyed or half changed.
TEST_F(AnimationTest, completionRunsAfterTheEventNeverInsideDestructorOrSetter)
{
    auto view = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    // Captured by copy, the weak pointer lets the completion look for the view without keeping it
    // alive.
    std::weak_ptr<View> weak = view;
    int calls = 0;
    bool sawLiveView = true;
    View::animate(
        1, [&] { view->setAlpha(0); },
        [&, weak](bool) {
            ++calls;
            sawLiveView = weak.lock() != nullptr;
        });
    view.reset();
    EXPECT_EQ(calls, 0);
    foundation::RunLoop::drain();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sawLiveView);

    auto other = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    // No alpha is -1, so this value shows that the completion has not run yet.
    double alphaSeenByCompletion = -1;
    View::animate(
        1, [&] { other->setAlpha(0.2); }, [&](bool) { alphaSeenByCompletion = other->alpha(); });
    advance(0.5);
    View::animate(1, [&] { other->setAlpha(0.8); });
    EXPECT_EQ(alphaSeenByCompletion, -1);
    foundation::RunLoop::drain();
    EXPECT_EQ(alphaSeenByCompletion, 0.8); // the setter had finished
}
