/*
 * Checks the geometry, tree order, touch targeting and layout of plain views, mostly without a
 * window. Positions are worked out by hand from frames, bounds origins and transforms, then
 * compared with what the view reports. The last test adds a window and the manual clock, since
 * there the drawn position and the set position differ while an animation runs.
 */
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

using namespace ui;

class ViewTest : public testsupport::UiTest { };

TEST_F(ViewTest, frameCenterAndBoundsStayConsistent)
{
    // The centre is the origin plus half the size: 10 + 50 and 20 + 25.
    auto view = std::make_shared<View>(Rect { 10, 20, 100, 50 });
    EXPECT_EQ(view->center(), (Point { 60, 45 }));
    EXPECT_EQ(view->bounds(), (Rect { 0, 0, 100, 50 }));

    view->setCenter({ 0, 0 });
    EXPECT_EQ(view->frame(), (Rect { -50, -25, 100, 50 }));

    // A transform changes the frame but not the bounds; setting a frame then
    // moves the view and keeps the transform.
    view->setTransform(AffineTransform::scale(2, 2));
    // Scaling works about the centre, here (0, 0), so a 100 x 50 view reaches 100 to the left and
    // 50 up.
    EXPECT_EQ(view->frame(), (Rect { -100, -50, 200, 100 }));
    EXPECT_EQ(view->bounds().size, (Size { 100, 50 }));
    // The frame given is the scaled size: 200 x 100 at scale 2 still means bounds of 100 x 50, and
    // only the centre moves.
    view->setFrame({ 0, 0, 200, 100 });
    EXPECT_EQ(view->center(), (Point { 100, 50 }));
    EXPECT_EQ(view->transform(), AffineTransform::scale(2, 2));
}

TEST_F(ViewTest, convertsPointsThroughBoundsOriginsAndTransforms)
{
    auto root = std::make_shared<View>(Rect { 0, 0, 300, 300 });
    auto scroller = std::make_shared<View>(Rect { 10, 10, 100, 100 });
    scroller->setBounds({ 0, 40, 100, 100 }); // scrolled down by 40
    auto child = std::make_shared<View>(Rect { 5, 50, 20, 20 });
    root->addSubview(scroller);
    scroller->addSubview(child);
    // The child's origin (5, 50) less the bounds origin (0, 40) is (5, 10) in the scroller's
    // visible area; adding the scroller's own (10, 10) gives (15, 20).
    EXPECT_EQ(child->convertPointTo({ 0, 0 }, root.get()), (Point { 15, 20 }));
    EXPECT_EQ(root->convertPointTo({ 15, 20 }, child.get()), (Point { 0, 0 }));

    child->setTransform(AffineTransform::scale(-1, 1)); // mirrored about its centre
    // The child spans x 5 to 25 in the scroller. Mirrored, its local x 0 lies on the right edge,
    // so 25 + 10 = 35.
    EXPECT_EQ(child->convertPointTo({ 0, 0 }, root.get()), (Point { 35, 20 }));
}

TEST_F(ViewTest, subviewOrderFollowsInsertAndBringToFront)
{
    auto root = std::make_shared<View>();
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 0);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>> { c, a, b }));
    // Bringing c forward turns c, a, b into a, b, c. Inserting b, already a subview, below a moves
    // it and does not add it twice.
    root->bringSubviewToFront(c.get());
    root->insertSubviewBelow(b, a.get());
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>> { b, a, c }));

    // Moving a view to another superview takes it out of the first.
    auto other = std::make_shared<View>();
    other->addSubview(a);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>> { b, c }));
    EXPECT_EQ(a->superview(), other);
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
}

TEST_F(ViewTest, superviewIsHeldWeakly)
{
    auto child = std::make_shared<View>();
    {
        // The inner scope holds the only lasting reference to the parent, so it is destroyed while
        // its child lives on. The child must then report no superview instead of a dangling one.
        auto parent = std::make_shared<View>();
        parent->addSubview(child);
    }
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->window(), nullptr);
}

TEST_F(ViewTest, hitTestSkipsViewsThatCannotTakeTouches)
{
    auto root = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    auto below = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    auto above = std::make_shared<View>(Rect { 0, 0, 100, 100 });
    root->addSubview(below);
    root->addSubview(above);
    struct Case {
        const char* name;
        std::function<void()> change;
        View* expected;
    };
    const Case cases[] = {
        { "front view wins", [] {}, above.get() },
        { "no interaction passes through", [&] { above->setUserInteractionEnabled(false); }, below.get() },
        { "hidden passes through", [&] { above->setHidden(true); }, below.get() },
        { "transparent passes through", [&] { above->setAlpha(0); }, below.get() },
        { "outside a parent misses its children",
            [&] {
                above->setFrame({ 200, 200, 10, 10 });
            },
            below.get() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes whatever the previous case changed, so that each case differs from the plain
        // setup in one property only.
        above->setUserInteractionEnabled(true);
        above->setHidden(false);
        above->setAlpha(1);
        above->setFrame({ 0, 0, 100, 100 });
        c.change();
        EXPECT_EQ(root->hitTest({ 50, 50 }).get(), c.expected);
    }
    // Outside the root's own 100 points of width nothing is hit, not even the root.
    EXPECT_EQ(root->hitTest({ 150, 50 }), nullptr);
}

TEST_F(ViewTest, layoutRunsOnceWhenAsked)
{
    struct Counting : View {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    auto view = std::make_shared<Counting>();
    // A new view needs a first layout; the second request finds nothing to do and must not call
    // layoutSubviews again.
    view->layoutIfNeeded();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    view->setFrame({ 0, 0, 10, 10 }); // a new size lays out again
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
}

TEST_F(ViewTest, classNameIsTheTypeWithoutItsNamespace)
{
    EXPECT_EQ(std::make_shared<Window>()->className(), "Window");
    EXPECT_EQ(std::make_shared<View>()->className(), "View");
}

// Hit-testing read the model values, which jump to the end of a slide at
// once: a tap on the bar where it was drawn went to what lay under it.
TEST_F(ViewTest, tapsDuringAnAnimationLandWhereTheViewsAreDrawn)
{
    auto window = std::make_shared<Window>();
    window->makeKeyAndVisible();
    auto bar = std::make_shared<View>(Rect { 0, 0, 100, 50 });
    window->addSubview(bar);
    View::animate(1, [&] { bar->setFrame({ 200, 0, 100, 50 }); });
    advance(0.5); // half way along the ease: drawn at x 100..200
    EXPECT_NEAR(bar->presentationFrame().x(), 100, 1e-6);
    // The bar is drawn from 100 to 200, so 150 hits it, while 250 lies in the frame already set
    // (200 to 300) but reaches only the window. The touch at 150 is therefore 50 into the bar.
    EXPECT_EQ(window->hitTest({ 150, 25 }), bar);
    EXPECT_EQ(window->hitTest({ 250, 25 }), window);
    auto touch = std::make_shared<Touch>();
    touch->windowLocation = { 150, 25 };
    EXPECT_NEAR(touch->locationIn(bar.get()).x, 50, 1e-6);
    advance(0.5);
    EXPECT_EQ(window->hitTest({ 250, 25 }), bar);
}
