/*
 * Turns pages by finger, by wheel and from code, in the curl and the scroll style, on a headless
 * host whose clock the tests move by hand. makeHost() builds a fresh page controller around a data
 * source that creates pages on demand and logs each question and each delegate message. A test
 * then gives its input, lets kTurnSeconds pass so that the turn can run out, and reads the shown
 * page, the logs or a snapshot of the screen. The source outlives repeated calls of makeHost(), so
 * its logs are cleared wherever a loop compares them.
 */
#include "platform/ui/PageViewController.h"

#include "platform/host/HeadlessHost.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/TestPage.h"
#include "tests/platform/ui/UiTest.h"

#include <cairo.h>
#include <filesystem>
#include <gtest/gtest.h>

using namespace ui;
using Direction = PageViewController::NavigationDirection;

namespace {

using testsupport::TestPage;

// The back of a sheet: its page mirrored, at 0.8 on grey.
class TestBack : public ViewController {
public:
    // Takes a picture of the page and keeps no reference to it, so the page passed in may be
    // destroyed as soon as this returns.
    TestBack(int index, ViewController& of)
        : index(index)
    {
        auto ofView = of.view();
        // The view needs its full size before the snapshot, as nothing has laid it out yet.
        ofView->setFrame({ 0, 0, 375, 667 });
        auto image = Image::blank({ 375, 667 }, 2, true);
        cairo_t* cr = cairo_create(image->surface());
        // Maps x to 750 - x in the pixels of a picture 375 points wide at scale 2: pixel 10 lands
        // at 740. Without the shift of 750 the mirrored page would fall left of the surface.
        cairo_matrix_t mirror { -1, 0, 0, 1, 750, 0 };
        cairo_transform(cr, &mirror);
        // The snapshot is a temporary, but cairo keeps its own reference to the source surface
        // until the paint.
        cairo_set_source_surface(cr, Renderer::snapshot(*ofView, 2, true)->surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        view()->setBackgroundColor(Color::gray());
        auto imageView = std::make_shared<ImageView>(image);
        imageView->setFrame({ 0, 0, 375, 667 });
        imageView->setAlpha(0.8);
        view()->addSubview(imageView);
    }
    int index; // the front page next to which it was made
};

// Pages 0..count-1, with backs in between when double-sided, and a log of
// every question asked.
struct Source : PageViewControllerDataSource, PageViewControllerDelegate {
    // The last page is count - 1, so the three pages leave page 1 with a neighbour on both sides.
    int count = 3;
    // Set by makeHost() from the style; with it off, the neighbours are pages directly, without
    // backs.
    bool doubleSided = true;
    std::vector<std::string> asked;
    std::vector<std::string> told;

    std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController& of) override
    {
        // Backs must be told apart first: the cast to TestPage further down is unchecked and
        // relies on each remaining controller being one.
        if (auto* back = dynamic_cast<TestBack*>(&of)) {
            asked.push_back("before back " + std::to_string(back->index));
            // Turning back from page 1 asks twice: before page 1 comes the back with index 1, and
            // before that back comes page 0.
            return std::make_shared<TestPage>(back->index - 1);
        }
        int k = static_cast<TestPage&>(of).index;
        asked.push_back("before " + std::to_string(k));
        if (k < 1)
            return nullptr;
        if (!doubleSided)
            return std::make_shared<TestPage>(k - 1);
        // The back shows page k - 1 but carries k, the page it was asked from. The page itself is
        // needed only for its picture and may live on the stack.
        TestPage previous(k - 1);
        return std::make_shared<TestBack>(k, previous);
    }
    std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController& of) override
    {
        if (auto* back = dynamic_cast<TestBack*>(&of)) {
            asked.push_back("after back " + std::to_string(back->index));
            return std::make_shared<TestPage>(back->index + 1);
        }
        int k = static_cast<TestPage&>(of).index;
        asked.push_back("after " + std::to_string(k));
        if (k >= count - 1)
            return nullptr;
        // Going forward, the back shows the page that is being lifted, so here index and picture
        // belong to the same page.
        if (doubleSided)
            return std::make_shared<TestBack>(k, of);
        return std::make_shared<TestPage>(k + 1);
    }
    void willTransitionTo(PageViewController&, const ViewControllers& pending) override
    {
        // The cast is unchecked, so the front page must come first in the list, before any back.
        told.push_back("will " + std::to_string(static_cast<TestPage&>(*pending.front()).index));
    }
    void didFinishAnimating(
        PageViewController&, bool, const ViewControllers& previous, bool completed) override
    {
        // Names the page the turn started from, whether or not the turn was completed.
        told.push_back("did " + std::to_string(static_cast<TestPage&>(*previous.front()).index)
            + (completed ? " completed" : " fell back"));
    }
};

class PageViewControllerTest : public testsupport::UiTest {
protected:
    void makeHost(PageViewController::TransitionStyle style, int startPage = 0)
    {
        // Only the curl shows the back of a sheet, so only there does the source offer one. This
        // is settled before the first page is set, so that source and controller agree from the
        // start.
        source->doubleSided = style == PageViewController::TransitionStyle::PageCurl;
        pages = std::make_shared<PageViewController>(
            style, PageViewController::NavigationOrientation::Horizontal);
        pages->setDoubleSided(source->doubleSided);
        pages->setDataSource(source);
        pages->setDelegate(source);
        // The window belongs to the host and is reused; a second call in one test replaces its
        // root controller.
        window = host.keyWindow();
        window->setRootViewController(pages);
        pages->setViewControllers({ std::make_shared<TestPage>(startPage) }, Direction::Forward, false);
        advance(0);
    }
    int shownIndex() const
    {
        EXPECT_EQ(pages->viewControllers().size(), 1u);
        // A checked cast, because a back left on screen is one of the mistakes this looks for. -1
        // matches no page, so the comparison in the test fails too.
        auto* page = dynamic_cast<TestPage*>(pages->viewControllers().back().get());
        EXPECT_TRUE(page) << "the page the screen reads is a front page";
        return page ? page->index : -1;
    }

    // Declared first, so it is built before the window and the controller and destroyed after
    // them.
    host::HeadlessHost host;
    std::shared_ptr<Window> window;
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<PageViewController> pages;
};

TEST_F(PageViewControllerTest, curlDragCompletesOrFallsBackByWhereAndHowFastItIsReleased)
{
    // The screen is 375 points wide, so the middle is at 187.5. A slow drag ending at 120 has
    // passed it and one ending at 300 has not. The quick drag stops at 290, also short of the
    // middle, but covers 70 points in 0.05 seconds, 1400 per second, and completes by its speed.
    struct Case {
        const char* name;
        Point from, to;
        double seconds;
        int expectedPage;
        std::vector<std::string> asked;
        std::vector<std::string> told;
    } cases[] = {
        { "past the middle", { 360, 600 }, { 120, 560 }, 1.0, 2, { "after 1", "after back 1" },
            { "will 2", "did 1 completed" } },
        { "short and slow falls back", { 360, 600 }, { 300, 600 }, 1.0, 1, { "after 1", "after back 1" },
            { "will 2", "did 1 fell back" } },
        { "short but quick completes", { 360, 330 }, { 290, 330 }, 0.05, 2, { "after 1", "after back 1" },
            { "will 2", "did 1 completed" } },
        { "back past the middle", { 20, 600 }, { 260, 600 }, 1.0, 0, { "before 1", "before back 1" },
            { "will 0", "did 1 completed" } },
        { "back, not far enough, falls back", { 20, 600 }, { 120, 600 }, 1.0, 1,
            { "before 1", "before back 1" }, { "will 0", "did 1 fell back" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Page 1 has neighbours on both sides, so the same start serves both directions.
        makeHost(PageViewController::TransitionStyle::PageCurl, 1);
        source->asked.clear();
        source->told.clear();
        host.drag(c.from, c.to, 8, c.seconds);
        EXPECT_TRUE(pages->isTurning()); // the sheet still moves on its own
        advance(PageViewController::kTurnSeconds);
        EXPECT_FALSE(pages->isTurning());
        EXPECT_EQ(shownIndex(), c.expectedPage);
        // After the turn only the shown page may remain, its view first in the container and its
        // controller the only child; sheets left behind would show here.
        EXPECT_EQ(pages->view()->subviews().front(), pages->viewControllers().front()->view());
        EXPECT_EQ(pages->childViewControllers().size(), 1u);
        // Compares the whole list, so a neighbour fetched twice or from the wrong side fails as
        // well.
        EXPECT_EQ(source->asked, c.asked);
        EXPECT_EQ(source->told, c.told);
    }
}

TEST_F(PageViewControllerTest, noNeighbourMeansNoTurn)
{
    makeHost(PageViewController::TransitionStyle::PageCurl, 0);
    host.drag({ 20, 600 }, { 300, 600 });
    EXPECT_FALSE(pages->isTurning());
    // The log was not cleared after makeHost(), so this also shows that putting up the first page
    // asks nothing. The one question gets no page, and the delegate hears of no turn.
    EXPECT_EQ(source->asked, (std::vector<std::string> { "before 0" }));
    EXPECT_TRUE(source->told.empty());
    EXPECT_EQ(shownIndex(), 0);
}

TEST_F(PageViewControllerTest, programmaticCurlRunsOnTheClockAndLeavesTheFrontPage)
{
    makeHost(PageViewController::TransitionStyle::PageCurl, 1);
    // The second round starts where the first one ended: forward from page 1 to 2, then back to 1.
    for (auto [direction, index] :
        { std::pair { Direction::Forward, 2 }, std::pair { Direction::Reverse, 1 } }) {
        auto next = std::make_shared<TestPage>(index);
        // The index given to the back is not read here, as only the source looks at it and a turn
        // from code does not ask the source.
        auto back = std::make_shared<TestBack>(1, *next);
        std::vector<bool> finished;
        // Has to be taken before the turn is started, as the picture to compare the middle of the
        // turn with.
        auto before = Renderer::snapshotScreen();
        pages->setViewControllers({ next, back }, direction, true, [&](bool f) { finished.push_back(f); });
        EXPECT_TRUE(pages->isTurning());
        advance(PageViewController::kTurnSeconds / 2);
        EXPECT_TRUE(finished.empty());
        auto midway = Renderer::snapshotScreen();
        advance(PageViewController::kTurnSeconds / 2);
        // One entry means that the completion ran exactly once; it was still missing half way.
        EXPECT_EQ(finished, std::vector<bool> { true });
        EXPECT_EQ(pages->viewControllers(), ViewControllers { next }); // never the back
        EXPECT_FALSE(back->parentViewController());
        auto after = Renderer::snapshotScreen();
        // Half way the sheet is up: the frame is neither page alone.
        int fromBefore = 0, fromAfter = 0;
        // Every 23rd row and every 17th column give 58 x 45 = 2610 samples. More than 100 must
        // differ from either page, so a few odd pixels are not enough to pass.
        for (int y = 0; y < 1334; y += 23)
            for (int x = 0; x < 750; x += 17) {
                fromBefore += midway->pixel(x, y) != before->pixel(x, y);
                fromAfter += midway->pixel(x, y) != after->pixel(x, y);
            }
        EXPECT_GT(fromBefore, 100);
        EXPECT_GT(fromAfter, 100);
    }
    EXPECT_TRUE(source->asked.empty()); // programmatic turns ask nothing
}

TEST_F(PageViewControllerTest, scrollStyleSlidesToTheNeighbourAndCanBeSwitchedOff)
{
    makeHost(PageViewController::TransitionStyle::Scroll, 1);
    host.dragWithoutLift({ 300, 300 }, { 100, 300 }, 4, 0.5);
    EXPECT_TRUE(pages->isTurning());
    // The finger went from 300 to 100, and the page has moved by the same 200 points to the left.
    EXPECT_NEAR(pages->viewControllers().front()->view()->frame().x(), -200, 1e-6); // under the finger
    host.touchUp({ 100, 300 });
    advance(PageViewController::kTurnSeconds);
    EXPECT_EQ(shownIndex(), 2);
    EXPECT_EQ(source->asked, (std::vector<std::string> { "after 1" }));
    // The page that slid in must end exactly on the screen, without a rest of the offset.
    EXPECT_EQ(pages->viewControllers().front()->view()->frame(), window->bounds());

    bool slid = false;
    pages->setViewControllers(
        { std::make_shared<TestPage>(0) }, Direction::Reverse, true, [&](bool f) { slid = f; });
    // The turn is halved so that the screen can be examined while both pages are still attached.
    advance(PageViewController::kTurnSeconds / 2);
    EXPECT_GT(pages->view()->subviews().size(), 2u); // both pages on screen half way
    advance(PageViewController::kTurnSeconds / 2);
    EXPECT_TRUE(slid);
    EXPECT_EQ(shownIndex(), 0);

    pages->setScrollEnabled(false);
    // Page 0 has nothing before it, so the shown page alone would prove little. The empty log
    // does: with scrolling on, this drag would have asked for the page before 0.
    source->asked.clear();
    host.drag({ 100, 300 }, { 350, 300 });
    advance(PageViewController::kTurnSeconds);
    EXPECT_TRUE(source->asked.empty());
    EXPECT_EQ(shownIndex(), 0);
}

// On a desktop the wheel is the swipe: down or right turns forward, up or
// left back, with the delegate told as for a finger.
TEST_F(PageViewControllerTest, wheelTurnsAPageAsASwipeDoes)
{
    using Style = PageViewController::TransitionStyle;
    struct Step {
        double dx, dy;
    };
    // In the fourth case 20 and 20 make the 40 points of one step. In the fifth the second step
    // arrives during the turn; page 2 exists, so stopping at page 1 shows that the step was used
    // up and not saved for later.
    struct Case {
        const char* name;
        Style style;
        int startPage;
        std::vector<Step> steps; // all given before the turn runs out
        int expectedPage;
        std::vector<std::string> told;
    } cases[] = {
        { "curl, wheel down", Style::PageCurl, 1, { { 0, 50 } }, 2, { "will 2", "did 1 completed" } },
        { "curl, wheel up", Style::PageCurl, 1, { { 0, -50 } }, 0, { "will 0", "did 1 completed" } },
        { "slide, wheel right", Style::Scroll, 1, { { 50, 0 } }, 2, { "will 2", "did 1 completed" } },
        { "two short moves make one step", Style::Scroll, 0, { { 0, 20 }, { 0, 20 } }, 1,
            { "will 1", "did 0 completed" } },
        { "a step during a turn is spent on it", Style::PageCurl, 0, { { 0, 50 }, { 0, 50 } }, 1,
            { "will 1", "did 0 completed" } },
        { "no page before the first", Style::PageCurl, 0, { { 0, -50 } }, 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeHost(c.style, c.startPage);
        source->told.clear();
        // The wheel is taken even where there is no page to turn to, as in the last case.
        for (auto step : c.steps)
            EXPECT_TRUE(host.wheel({ 200, 300 }, step.dx, step.dy));
        // No time passes between the steps, so a single turn's length is enough for whatever they
        // started.
        advance(PageViewController::kTurnSeconds);
        EXPECT_FALSE(pages->isTurning());
        EXPECT_EQ(shownIndex(), c.expectedPage);
        EXPECT_EQ(source->told, c.told);
        EXPECT_EQ(pages->viewControllers().front()->view()->frame(), window->bounds());
    }

    // A slide whose scrolling is off (its owner turns it) leaves the wheel alone.
    makeHost(Style::Scroll, 1);
    pages->setScrollEnabled(false);
    // The same step turned a page in the cases above; here it is reported as not taken, so it is
    // free for others.
    EXPECT_FALSE(host.wheel({ 200, 300 }, 0, 50));
    advance(PageViewController::kTurnSeconds);
    EXPECT_EQ(shownIndex(), 1);
}

// Curl frames held under the finger, from the lower corner and from the
// middle of the edge, written as PNGs next to the test program to look at.
TEST_F(PageViewControllerTest, heldCurlLooksLikePaperTurning)
{
    auto folder = std::filesystem::current_path() / "page-curl";
    std::filesystem::create_directories(folder);
    struct Hold {
        const char* name;
        double y;
    } holds[] = { { "corner", 660 }, { "edge", 333 } };
    for (const auto& hold : holds) {
        // One to three quarters of the way put the finger at x = 281.25, 187.5 and 93.75.
        for (int quarter = 1; quarter <= 3; ++quarter) {
            SCOPED_TRACE(std::string(hold.name) + " " + std::to_string(quarter));
            makeHost(PageViewController::TransitionStyle::PageCurl, 0);
            double x = 375 * (1 - quarter / 4.0);
            // Only the corner, whose y is over 500, is also lifted, by 60 points a quarter: 600,
            // 540, 480. The edge stays at 333, which keeps its fold upright.
            double y = hold.y - (hold.y > 500 ? 60 * quarter : 0);
            // Starts one point inside the right edge, so that the touch still lands on the page.
            host.dragWithoutLift({ 374, hold.y }, { x, y }, 8, 0.8);
            auto shot = Renderer::snapshotScreen();
            EXPECT_TRUE(shot->writePng(
                folder / (std::string(hold.name) + "-" + std::to_string(quarter) + "of4.png")));
            // Takes points and reads the pixel at twice the position, as the screen is drawn at
            // scale 2.
            auto at = [&](double px, double py) {
                return testsupport::rgbOf(shot->pixel(int(px * 2), int(py * 2)));
            };
            // Behind the fold the first page lies flat and untouched.
            EXPECT_EQ(at(4, 10), std::make_tuple(250, 240, 214));
            // With the upright fold of the edge drag, the same x lies past the roll in each row,
            // so fixed samples can be checked. The corner's fold is slanted and is left to the
            // pictures.
            if (std::string(hold.name) == "edge") {
                // Past the roll the next page shows, in shadow right by the
                // roll; over the fold the back shows, greyer than either page.
                EXPECT_EQ(at(374, 660), std::make_tuple(222, 236, 250));
                // Works out the roll from the same finger position, so the sample can be placed
                // just past its right side, at axis plus radius plus 3 points.
                auto roll = PageCurlGeometry::fromFinger(
                    { 375, 667 }, { 375, hold.y }, { x, hold.y }, 375 * PageCurl::kRadiusShare);
                auto [r, g, b] = at(roll.axis.x + roll.radius + 3, 620);
                // The open page has blue 250, so less than 235 means shadow. Red below green still
                // marks it as the next page, since the first one has more red than green.
                EXPECT_LT(b, 235);
                EXPECT_LT(r, g);
                // The back shows the first page at 0.8: its gap of 36 between red and blue shrinks
                // to about 29, and its red of 250 falls to 200 plus a fifth of the grey. The limit
                // of 230 on red rules out the plain first page.
                auto [br, bg, bb] = at(x + 8, 333);
                EXPECT_LT(std::abs(br - bb), 40) << "grey back";
                EXPECT_LT(br, 230);
            }
            // A cancelled touch falls back wherever the finger was, even at 93.75, where a lift
            // would have passed the middle.
            host.touchCancel();
            advance(PageViewController::kTurnSeconds);
            EXPECT_EQ(shownIndex(), 0);
        }
    }
    // Turning back: the previous sheet comes in from the spine over the page.
    makeHost(PageViewController::TransitionStyle::PageCurl, 1);
    // Starts at the spine on page index 1 and pulls to the right, which brings in the sheet of
    // page index 0.
    host.dragWithoutLift({ 4, 600 }, { 190, 560 }, 8, 0.8);
    auto shot = Renderer::snapshotScreen();
    EXPECT_TRUE(shot->writePng(folder / "back-2of4.png"));
    EXPECT_EQ(testsupport::rgbOf(shot->pixel(8, 20)), std::make_tuple(250, 240, 214)); // the sheet, page 1
    EXPECT_EQ(testsupport::rgbOf(shot->pixel(740, 20)), std::make_tuple(222, 236, 250)); // the page under it
    // Lets the sheet fall back and the turn run out before the fixture is taken down.
    host.touchCancel();
    advance(PageViewController::kTurnSeconds);
}

} // namespace
