/*
 * Drives a headless host with synthetic touches, wheel steps and a manually advanced clock to
 * check how a table view scrolls, pages, selects, edits and swipes. The fixture puts a table
 * backed by a recording data source into the key window, and each test then acts through the host
 * and compares offsets, cells and the ordered event list. Movement happens only as the clock
 * advances, so a test either samples an animation part way or calls settle before it checks where
 * things came to rest. Rows are 44 points high and the default table 440, which is where most of
 * the expected numbers come from.
 */
#include "platform/host/Driving.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Serves as both data source and delegate, so a change to the rows and the callbacks it causes can
// be checked on one object.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Rows(int count)
        : count(count)
    {
    }
    // The row count the table is told. Tests that insert or delete set it before calling the
    // table, since the table compares it with the announced change.
    int count;
    // Raised by the cell factory in makeTable, not by cellForRow, so it counts cells created and
    // leaves out cells reused.
    int made = 0;
    std::vector<std::string> events;
    int numberOfRows(TableView&, int) override { return count; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override
    {
        // The result is used unchecked, so "row" must be registered before the first layout. A
        // reused cell still holds another row's text, hence the label is set on every call.
        auto cell = table.dequeueReusableCell("row");
        cell->textLabel()->setText("行 " + std::to_string(path.row));
        return cell;
    }
    bool canEditRow(TableView&, IndexPath) override { return true; }
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle, IndexPath path) override
    {
        events.push_back("delete " + std::to_string(path.row));
        // The count drops before deleteRows so that the two agree: with 20 rows, deleting one must
        // find 19 here.
        --count;
        table.deleteRows({ path }, TableViewRowAnimation::Automatic);
    }
    void didSelectRow(TableView&, IndexPath path) override
    {
        events.push_back("select " + std::to_string(path.row));
    }
    void didDeselectRow(TableView&, IndexPath path) override
    {
        events.push_back("deselect " + std::to_string(path.row));
    }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("begin drag"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override
    {
        events.push_back(decelerate ? "end drag, decelerating" : "end drag");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("end decelerating"); }
};

class ScrollTableTest : public testsupport::UiTest {
protected:
    // Returns a table already laid out, so its visible cells exist at once. The factory reaches
    // source through the fixture, which also keeps the Rows object alive for the test.
    std::shared_ptr<TableView> makeTable(int rows, Rect frame = { 0, 0, 375, 440 })
    {
        auto window = host.keyWindow();
        source = std::make_shared<Rows>(rows);
        auto table = std::make_shared<TableView>(frame);
        table->registerCell("row", [&](const std::string& id) {
            ++source->made;
            return std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
        });
        table->setDataSource(source);
        table->setDelegate(source);
        window->addSubview(table);
        Application::shared().layoutIfNeeded();
        return table;
    }
    host::HeadlessHost host;
    std::shared_ptr<Rows> source;
};

TEST_F(ScrollTableTest, flingOnALongTableDeceleratesOnTheClockAndStops)
{
    auto table = makeTable(5000);
    EXPECT_EQ(table->contentSize().height, 5000 * 44);
    // 440 points of height over 44 per row gives exactly ten rows at offset 0.
    EXPECT_EQ(table->visibleCells().size(), 10u);

    host::fling(host, { 200, 400 }, { 0, -3000 });
    ASSERT_TRUE(table->isDecelerating());
    double atLift = table->contentOffset().y;
    host.advance(0.1);
    double later = table->contentOffset().y;
    // At 3000 points a second, 0.1 s covers at most 300 points, so 100 leaves room for the
    // slowing.
    EXPECT_GT(later, atLift + 100);
    ASSERT_TRUE(host::settle(host));
    double rest = table->contentOffset().y;
    EXPECT_FALSE(table->isDecelerating());
    // 3000 points a second with a half-second time constant glides about 1500 points.
    EXPECT_NEAR(rest - atLift, 1500, 60);
    // A further second on the clock must neither move the list nor add a second end event.
    host.advance(1);
    EXPECT_EQ(table->contentOffset().y, rest);
    EXPECT_EQ(source->events,
        (std::vector<std::string> { "begin drag", "end drag, decelerating", "end decelerating" }));
    // Only the rows on screen have cells, and scrolled-out cells were reused.
    EXPECT_LE(table->visibleCells().size(), 11u);
    // The glide passes about 1500 / 44, or 34, rows; without reuse the count would be far above
    // 13.
    EXPECT_LE(source->made, 13);
    for (auto& cell : table->visibleCells())
        EXPECT_TRUE(table->bounds().intersects(cell->frame()));
}

TEST_F(ScrollTableTest, pagedFlingLandsOnARowBoundary)
{
    auto table = makeTable(5000);
    table->setPagingEnabled(true);
    for (double speed : { -900.0, -4000.0, 2500.0 }) {
        SCOPED_TRACE(speed);
        // Upward flings start low and downward ones high, which leaves the finger room to travel
        // inside the table.
        host::fling(host, { 200, speed < 0 ? 400.0 : 60.0 }, { 0, speed }, 4);
        ASSERT_TRUE(host::settle(host));
        double y = table->contentOffset().y;
        EXPECT_EQ(std::fmod(y, 440), 0);
        EXPECT_EQ(std::fmod(y, 44), 0);
    }
    // The offsets go 440, 880, 440: even the 4000-point fling turns a single page.
    EXPECT_EQ(table->contentOffset().y, 440); // two pages down, one back
}

// The wheel moves a list as a drag does, within its range; a paged list
// turns a page per step, told to the delegate as a flick.
TEST_F(ScrollTableTest, wheelScrollsTheListUnderThePointerWithinItsRange)
{
    auto table = makeTable(320);
    double max = 320 * 44 - 440;
    // Steps add up from the previous offset: 50, then 300, then -700 held at 0, then held at max
    // (14080 - 440 = 13640), then 13596.
    struct Step {
        double dy, expected;
    } steps[] = { { 50, 50 }, { 250, 300 }, { -1000, 0 }, { 1e6, max }, { -44, max - 44 } };
    for (auto step : steps) {
        SCOPED_TRACE(step.dy);
        EXPECT_TRUE(host.wheel({ 200, 200 }, 0, step.dy));
        // The offset is checked without advancing the clock, so a plain wheel step has to apply at
        // once and not as an animation.
        EXPECT_FALSE(table->isScrollingByItself());
        EXPECT_EQ(table->contentOffset().y, step.expected);
        EXPECT_EQ(table->contentOffset().x, 0);
    }
    // The rows drawn follow: the last rows are on screen.
    Application::shared().layoutIfNeeded();
    bool lastShown = false;
    // At offset 13596 the view spans rows 309 to 318; row 319 starts exactly at its lower edge.
    for (auto& cell : table->visibleCells())
        lastShown = lastShown || cell->textLabel()->text() == "行 318";
    EXPECT_TRUE(lastShown);
    EXPECT_TRUE(source->events.empty()); // no drag, nothing selected

    table->setContentOffset({ 0, 0 });
    table->setPagingEnabled(true);
    EXPECT_TRUE(host.wheel({ 200, 200 }, 0, 50));
    host.advance(1.0 / 60);
    // Caught on its way, as a finger catches it: the page nearest is the start.
    EXPECT_TRUE(host.wheel({ 200, 200 }, 0, 50));
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(table->contentOffset().y, 440);
    EXPECT_TRUE(host.wheel({ 200, 200 }, 0, -50));
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(table->contentOffset().y, 0);
    // Three wheel steps give three full triples. The turn that was caught part way still reports
    // its end before the next one begins.
    EXPECT_EQ(source->events,
        (std::vector<std::string> { "begin drag", "end drag, decelerating", "end decelerating", "begin drag",
            "end drag, decelerating", "end decelerating", "begin drag", "end drag, decelerating",
            "end decelerating" }));
}

// A wheel along an axis a view cannot scroll goes to the view behind; a
// sideways list nobody behind takes the wheel for moves sideways.
TEST_F(ScrollTableTest, wheelAlongAnAxisAViewCannotScrollGoesBehindIt)
{
    auto table = makeTable(100);
    auto strip = std::make_shared<ScrollView>(Rect { 0, 0, 375, 100 });
    strip->setContentSize({ 375 * 4, 100 });
    table->addSubview(strip);
    Application::shared().layoutIfNeeded();

    // The strip's content is as tall as its frame, so it has no vertical range and the table
    // behind takes the step.
    EXPECT_TRUE(host.wheel({ 200, 50 }, 0, 50));
    EXPECT_EQ(table->contentOffset().y, 50);
    EXPECT_EQ(strip->contentOffset().x, 0);
    // The table has scrolled by 50, which leaves only the strip's lower half on screen, so the
    // pointer moves up to y = 10 to stay over it.
    EXPECT_TRUE(host.wheel({ 200, 10 }, 60, 0));
    EXPECT_EQ(strip->contentOffset().x, 60);
    EXPECT_EQ(table->contentOffset().y, 50);

    table->setScrollEnabled(false); // nothing behind takes it now
    EXPECT_TRUE(host.wheel({ 200, 10 }, 0, 40));
    // The vertical step of 40 is applied sideways: 60 + 40 = 100.
    EXPECT_EQ(strip->contentOffset().x, 100);
    EXPECT_EQ(table->contentOffset().y, 50);
    strip->removeFromSuperview();
    // With the strip gone and the table's scrolling off, no view takes the wheel, and the host
    // reports that by returning false.
    EXPECT_FALSE(host.wheel({ 200, 10 }, 0, 40));
}

TEST_F(ScrollTableTest, flingPastTheTopBouncesBack)
{
    auto table = makeTable(50);
    host::fling(host, { 200, 60 }, { 0, 2000 });
    bool overshot = false;
    // The overshoot is brief, so the offset is sampled frame by frame for up to two seconds;
    // calling settle straight away would show only the final 0.
    for (int i = 0; i < 120 && table->isDecelerating(); ++i) {
        host.advance(1.0 / 60);
        overshot = overshot || table->contentOffset().y < -1;
    }
    EXPECT_TRUE(overshot);
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(ScrollTableTest, tapSelectsScrollToRowAndTouchStopsAGlide)
{
    auto table = makeTable(200);
    ASSERT_TRUE(host::tapRow(host, "行 3"));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 3 }));
    ASSERT_TRUE(host::tapRow(host, "行 5"));
    // The old row is deselected before the new one is selected.
    EXPECT_EQ(source->events, (std::vector<std::string> { "select 3", "deselect 3", "select 5" }));

    table->scrollToRow({ 0, 100 }, TableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 4400);
    EXPECT_TRUE(host::findRow(host, "行 100"));
    EXPECT_FALSE(host::findRow(host, "行 3"));
    table->scrollToRow({ 0, 199 }, TableViewScrollPosition::Top, true); // clamped to the end
    ASSERT_TRUE(host::settle(host));
    // Row 199 at the top would need offset 8756, but the last full screen starts at 8800 - 440 =
    // 8360.
    EXPECT_EQ(table->contentOffset().y, 200 * 44 - 440);

    // A touch on a gliding list stops it and selects nothing.
    source->events.clear();
    host::fling(host, { 200, 60 }, { 0, 2500 });
    host.advance(0.1);
    double y = table->contentOffset().y;
    host.tap({ 200, 200 });
    host.advance(1);
    EXPECT_NEAR(table->contentOffset().y, y, 0.5);
    EXPECT_EQ(std::count(source->events.begin(), source->events.end(), "select 0"), 0);
    // As the last event, this also shows that no selection followed the touch.
    EXPECT_EQ(source->events.back(), "end decelerating");
}

TEST_F(ScrollTableTest, insertAndDeleteMoveTheRowsOnTheClock)
{
    auto table = makeTable(20);
    source->count = 19;
    table->deleteRows({ { 0, 2 } }, TableViewRowAnimation::Fade);
    auto moved = table->cellForRow({ 0, 2 }); // the old row 3
    ASSERT_TRUE(moved);
    // The label still says 3 at index 2, which shows that the existing cell moved and was not
    // asked for again.
    EXPECT_EQ(moved->textLabel()->text(), "行 3");
    EXPECT_EQ(moved->frame().y(), 88);
    // The frame takes its final value, 2 * 44 = 88, at once; only the presentation frame travels
    // there from 132.
    EXPECT_GT(moved->presentationFrame().y(), 88); // still sliding up
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(moved->presentationFrame().y(), 88);
    EXPECT_EQ(table->contentSize().height, 19 * 44);

    source->count = 21;
    table->insertRows({ { 0, 0 }, { 0, 1 } }, TableViewRowAnimation::Fade);
    // Two rows inserted in front push index 2 to 4, and the very same cell object has to go with
    // it.
    EXPECT_EQ(table->cellForRow({ 0, 4 }), moved);
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(moved->frame().y(), 4 * 44);

    // A count that does not match the change reloads instead of guessing.
    source->count = 5;
    table->deleteRows({ { 0, 0 } }, TableViewRowAnimation::Fade);
    EXPECT_EQ(table->numberOfRows(0), 5);
}

TEST_F(ScrollTableTest, swipeRevealsDeleteAndEditModeSelectsSeveral)
{
    auto table = makeTable(20);
    auto cell = table->cellForRow({ 0, 1 });
    // y = 66 is the middle of row 1, which spans 44 to 88.
    host.drag({ 300, 66 }, { 150, 68 }, 8, 0.2);
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(table->swipedRow(), (IndexPath { 0, 1 }));
    EXPECT_EQ(cell->swipeOffset(), cell->deleteButtonWidth());
    // A tap elsewhere closes it without selecting.
    host.tap({ 100, 200 });
    ASSERT_TRUE(host::settle(host));
    EXPECT_FALSE(table->swipedRow());
    EXPECT_TRUE(source->events.empty());

    host.drag({ 300, 66 }, { 150, 68 }, 8, 0.2);
    ASSERT_TRUE(host::settle(host));
    ASSERT_TRUE(host.tapText("删除"));
    ASSERT_TRUE(host::settle(host));
    // The button goes through commitEditingStyle, which records the event, lowers the count and
    // calls deleteRows.
    EXPECT_EQ(source->events, (std::vector<std::string> { "delete 1" }));
    EXPECT_EQ(table->numberOfRows(0), 19);

    source->events.clear();
    table->setAllowsMultipleSelectionDuringEditing(true);
    table->setEditing(true, false);
    ASSERT_TRUE(host::tapRow(host, "行 3"));
    ASSERT_TRUE(host::tapRow(host, "行 5"));
    ASSERT_TRUE(host::tapRow(host, "行 3"));
    // Cells kept their labels through the deletion, so the one reading 5 now sits at index 4. The
    // one reading 3 was tapped twice, which selected and then deselected it.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath> { { 0, 4 } }));
    // No swipe deletion while editing.
    host.drag({ 300, 66 }, { 150, 68 }, 8, 0.2);
    EXPECT_FALSE(table->swipedRow());
    table->setEditing(false, false);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
}

// The finger's touch keeps the table's swipe recogniser, whose action reached
// into the table after the table was gone.
TEST_F(ScrollTableTest, swipeOfATableDestroyedMidTouchIsLeftHarmless)
{
    auto table = makeTable(20);
    ASSERT_TRUE(host.touchDown({ 300, 66 }));
    // Nearly level moves to the left, made before the table goes away, so that the swipe is under
    // way by then.
    for (double x : { 290.0, 270.0, 250.0 }) {
        advance(0.02);
        host.touchMove({ x, 67 });
    }
    std::weak_ptr<TableView> weak = table;
    table->removeFromSuperview();
    table.reset();
    // The window and this test must have held the last owners; if the table lived on, the moves
    // below would prove nothing.
    EXPECT_TRUE(weak.expired());
    // The same touch carries on without its table. Nothing is compared afterwards: the test passes
    // if these calls complete.
    for (double x : { 220.0, 190.0, 150.0 }) {
        advance(0.02);
        host.touchMove({ x, 68 });
    }
    host.touchUp({ 150, 68 });
}

} // namespace
