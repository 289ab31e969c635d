#include "platform/ui/ImageView.h"
#include "shelf/BookShelfView.h"
#include "tests/shelf/ShelfFixture.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// The shelf layout on its own grid, with the shelf's sizes for this screen.
class BookShelfLayoutTest : public ShelfFixture {
protected:
    class Books : public BookShelfViewDataSource {
    public:
        int count = 0;
        foundation::Value books;
        const foundation::Value& booksFromBookShelfView(BookShelfView&) override
        {
            books = foundation::Value::array();
            for (int i = 0; i < count; ++i)
                books.push_back(
                    { { "bookId", std::to_string(i + 1) }, { "title", "书" + std::to_string(i + 1) } });
            return books;
        }
    };
    void build(int count)
    {
        books = std::make_shared<Books>();
        books->count = count;
        grid = BookShelfView::make({ 0, 64, 375, 554 });
        grid->setDataSource(books);
        window->addSubview(grid);
        grid->reloadBookShelfData();
        grid->reloadBookShelfView();
        grid->collectionView()->layoutIfNeeded();
    }
    std::shared_ptr<Books> books;
    std::shared_ptr<BookShelfView> grid;

    // The engine's floating view, its centre at `point` of the grid's content.
    void floatAt(ui::Point point)
    {
        auto layout = grid->layout();
        if (!layout->currentView) {
            layout->currentView = std::make_shared<ui::View>(ui::Rect { 0, 0, 10, 10 });
            grid->collectionView()->addSubview(layout->currentView);
        }
        layout->currentView->setCenter(point);
    }
    // The frames of the layout's last pass, readable in a failure.
    std::vector<std::string> lastPassFrames() const
    {
        std::vector<std::string> texts;
        for (const auto& r : grid->layout()->cellsIndexArray())
            texts.push_back(std::to_string(r.x()) + "," + std::to_string(r.y()) + " "
                + std::to_string(r.width()) + "x" + std::to_string(r.height()));
        return texts;
    }
    // Places on the shelf's three-column grid, from its sizes for this screen.
    struct Places {
        double leftMargin, firstGap, secondGap, rightBand; // middles of the four zones
        double firstItemEnd, rightBandEnd; // edges of two of them
        double rowTop(int row) const { return top + row * (itemHeight + lineSpacing); }
        double rowMiddle(int row) const { return rowTop(row) + itemHeight / 2; }
        double betweenRows(int row) const { return rowTop(row) + itemHeight + lineSpacing / 2; }
        double top, itemHeight, lineSpacing;
    };
    static Places places()
    {
        auto m = ShelfMetrics::current();
        double L = m.sectionInset.left, IW = m.itemSize.width;
        double G = (ui::Screen::main().bounds().width() - 2 * L - 3 * IW) / 2;
        return { L / 2, L + IW + G / 2, L + 2 * IW + 1.5 * G, L + 3 * IW + 2.5 * G, L + IW,
            L + 3 * IW + 3 * G, m.sectionInset.top, m.itemSize.height, m.lineSpacing };
    }
};

// Records what the engine asks and tells; the grid's own source gives the cells.
class MoveRecorder : public DragMergeLayoutDataSource {
public:
    explicit MoveRecorder(std::shared_ptr<ui::CollectionViewDataSource> grid)
        : m_grid(std::move(grid))
    {
    }
    int numberOfItems(ui::CollectionView& view, int section) override
    {
        return m_grid->numberOfItems(view, section);
    }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view, ui::IndexPath at) override
    {
        return m_grid->cellForItem(view, at);
    }
    std::optional<bool> canMoveToIndexPath(ui::CollectionView&, ui::IndexPath from, ui::IndexPath to) override
    {
        calls.push_back("can " + text(from, to));
        return answer;
    }
    void willMoveToIndexPath(ui::CollectionView&, ui::IndexPath from, ui::IndexPath to) override
    {
        calls.push_back("will " + text(from, to));
    }
    void didMoveToIndexPath(ui::CollectionView&, ui::IndexPath from, ui::IndexPath to) override
    {
        calls.push_back("did " + text(from, to));
    }

    std::optional<bool> answer; // nothing: the question is not implemented
    std::vector<std::string> calls;

private:
    static std::string text(ui::IndexPath from, ui::IndexPath to)
    {
        return std::to_string(from.section) + "." + std::to_string(from.row) + ">"
            + std::to_string(to.section) + "." + std::to_string(to.row);
    }
    std::shared_ptr<ui::CollectionViewDataSource> m_grid;
};

TEST_F(BookShelfLayoutTest, shelfRowsAreAtLeastThreeAndSitUnderEachRowOfBooks)
{
    auto m = ShelfMetrics::current();
    struct Case {
        int books;
        std::size_t rows;
    };
    for (auto c : { Case { 0, 3 }, Case { 8, 3 }, Case { 9, 4 }, Case { 12, 5 } }) { // plus the add cell
        SCOPED_TRACE(c.books);
        build(c.books);
        auto& rows = grid->layout()->bookShelfRectanges();
        EXPECT_EQ(rows.size(), c.rows);
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            ui::Rect row = rows.at({ 0, r });
            EXPECT_DOUBLE_EQ(row.y(), m.sectionInset.top + (r + 1) * m.itemSize.height + r * m.lineSpacing);
            EXPECT_DOUBLE_EQ(row.x(), m.boardAdjustment.x);
        }
        // Down to the last row's bottom inset; a shelf taller than the screen
        // less 64 gets 64 more, a shorter one is the screen's height.
        const double n = static_cast<double>(c.rows);
        double rowsHeight
            = m.sectionInset.top + n * m.itemSize.height + (n - 1) * m.lineSpacing + m.sectionInset.bottom;
        double screen = ui::Screen::main().bounds().height();
        EXPECT_DOUBLE_EQ(grid->layout()->collectionViewContentSize().height,
            rowsHeight > screen - 64 ? rowsHeight + 64 : screen);
    }
    // A row asked for beyond the laid-out rows is hidden where it would be.
    auto beyond = grid->layout()->layoutAttributesForDecorationView(
        BookShelfViewLayout::kDecorationViewKind, { 0, 9 });
    ASSERT_TRUE(beyond);
    EXPECT_TRUE(beyond->hidden);
    EXPECT_DOUBLE_EQ(beyond->frame.y(), m.sectionInset.top + 10 * m.itemSize.height + 9 * m.lineSpacing);
}

// A book's model is made when its cell is first shown, from the list its
// reload took: a source that changes meanwhile does not change the grid.
TEST_F(BookShelfLayoutTest, cellsShownAfterTheSourceChangedShowTheBooksOfTheirReload)
{
    build(40);
    books->count = 2;
    auto view = grid->collectionView();
    EXPECT_EQ(view->numberOfItems(0), 41);
    view->setContentOffset({ 0, view->contentSize().height - view->bounds().height() });
    view->layoutIfNeeded();
    auto last = std::dynamic_pointer_cast<BookShelfCell>(view->cellForItem({ 0, 39 }));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->titleLable()->text(), "书40");
    grid->reloadBookShelfData();
    grid->reloadBookShelfView();
    EXPECT_EQ(grid->bookCount(), 2u);
}

// The engine is dormant on the shelf, but when driven it must not leave a
// hovered book invisible, nor divide by zero on a one-column grid.
TEST_F(BookShelfLayoutTest, theMoveEngineShowsAHoveredBookAgainAndCopesWithOneColumn)
{
    build(6);
    auto layout = grid->layout();
    auto view = grid->collectionView();
    layout->selectedItemIndexPath = ui::IndexPath { 0, 0 };
    layout->currentView = std::make_shared<ui::View>(ui::Rect { 0, 0, 10, 10 });
    view->addSubview(layout->currentView);
    auto hovered = view->cellForItem({ 0, 1 });
    ASSERT_TRUE(hovered);
    layout->currentView->setCenter(hovered->center());
    layout->invalidateLayoutIfNecessary();
    settle();
    EXPECT_TRUE(layout->mergeView);
    EXPECT_DOUBLE_EQ(hovered->alpha(), 0);
    layout->currentView->setCenter({ 2, hovered->center().y }); // in the left margin
    layout->invalidateLayoutIfNecessary();
    settle();
    EXPECT_FALSE(layout->mergeView);
    EXPECT_DOUBLE_EQ(hovered->alpha(), 1) << "left again, the book shows";

    layout->itemSize = { 300, 135 }; // one column
    layout->invalidateLayout();
    view->layoutIfNeeded();
    layout->currentView->setCenter({ 340, 10 });
    EXPECT_FALSE(layout->newIndexCellWillMove());
    // Auto-scroll: up from an offset of 2 stops at the top.
    view->setContentOffset({ 0, 2 });
    layout->currentViewCenter = { 0, 0 };
    layout->setupScrollTimerInDirection(DragMergeFlowLayout::Up);
    layout->handleScroll();
    EXPECT_DOUBLE_EQ(view->contentOffset().y, 0);
    EXPECT_DOUBLE_EQ(layout->currentViewCenter.y, -2);
    layout->invalidatesScrollTimer();
}

// The gap search reads the frames of the last layout pass. A point query (the
// engine asks one for the item under the floating view first) used to replace
// them with its own empty answer, so no gap ever gave a move.
TEST_F(BookShelfLayoutTest, theGapUnderTheFloatingViewGivesThePlaceToMoveTo)
{
    build(9); // and the add cell: rows of items 0-2, 3-5, 6-8, 9
    auto layout = grid->layout();
    auto view = grid->collectionView();
    const auto lastPass = lastPassFrames();
    ASSERT_EQ(lastPass.size(), 10u) << "every item is in view";
    EXPECT_FALSE(view->indexPathForItemAtPoint({ 1, 1 }));
    EXPECT_TRUE(view->indexPathForItemAtPoint(view->cellForItem({ 0, 4 })->center()));
    EXPECT_EQ(lastPassFrames(), lastPass) << "point queries leave the last pass's frames";

    const auto p = places();
    struct Case {
        const char* name;
        int selected;
        ui::Point at;
        std::optional<int> moveTo;
    };
    const Case cases[] = {
        { "left margin", 8, { p.leftMargin, p.rowMiddle(1) }, 3 },
        { "first gap", 8, { p.firstGap, p.rowMiddle(1) }, 4 },
        { "second gap, selected after it", 8, { p.secondGap, p.rowMiddle(1) }, 5 },
        { "second gap, selected before it", 0, { p.secondGap, p.rowMiddle(1) }, 4 },
        { "second gap, selected right after it", 5, { p.secondGap, p.rowMiddle(1) }, std::nullopt },
        { "band right of the third column", 8, { p.rightBand, p.rowMiddle(1) }, 5 },
        { "band right of the third column, first row", 8, { p.rightBand, p.rowMiddle(0) }, 2 },
        { "the selected item's own place", 3, { p.leftMargin, p.rowMiddle(1) }, std::nullopt },
        { "a row's top edge is in it", 8, { p.leftMargin, p.rowTop(1) }, 3 },
        { "between rows", 8, { p.leftMargin, p.betweenRows(0) }, std::nullopt },
        { "on the first column's right edge", 8, { p.firstItemEnd, p.rowMiddle(1) }, std::nullopt },
        { "just past it", 8, { p.firstItemEnd + 0.5, p.rowMiddle(1) }, 4 },
        { "on the right band's end", 8, { p.rightBandEnd, p.rowMiddle(1) }, std::nullopt },
        { "on an item", 8, view->cellForItem({ 0, 4 })->center(), std::nullopt },
        { "last row, left margin", 0, { p.leftMargin, p.rowMiddle(3) }, 9 },
        { "last row, past the last frame", 0, { p.firstGap, p.rowMiddle(3) }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layout->selectedItemIndexPath = ui::IndexPath { 0, c.selected };
        floatAt(c.at);
        auto target = layout->newIndexCellWillMove();
        EXPECT_EQ(target ? std::optional<int>(target->row) : std::nullopt, c.moveTo);
        if (target)
            EXPECT_EQ(target->section, 0);
        EXPECT_EQ(lastPassFrames(), lastPass);
    }
}

// Between items the engine moves the selected item there in a batch update,
// telling the data source before and after; a refusal leaves all as it was.
TEST_F(BookShelfLayoutTest, theFloatingViewBetweenItemsMovesTheSelectedItemThere)
{
    struct Case {
        const char* name;
        std::optional<bool> answer;
        bool moves;
    };
    for (const auto& c : { Case { "not asked", std::nullopt, true }, Case { "allowed", true, true },
             Case { "refused", false, false } }) {
        SCOPED_TRACE(c.name);
        build(9);
        auto layout = grid->layout();
        auto view = grid->collectionView();
        auto recorder = std::make_shared<MoveRecorder>(view->dataSource());
        recorder->answer = c.answer;
        view->setDataSource(recorder);
        view->layoutIfNeeded();
        auto fourth = view->cellForItem({ 0, 4 }), ninth = view->cellForItem({ 0, 8 });
        ASSERT_TRUE(fourth && ninth);
        layout->selectedItemIndexPath = ui::IndexPath { 0, 8 };
        floatAt({ places().firstGap, places().rowMiddle(1) });

        layout->invalidateLayoutIfNecessary();
        std::vector<std::string> asked { "can 0.8>0.4" };
        if (c.moves)
            asked.push_back("will 0.8>0.4");
        EXPECT_EQ(recorder->calls, asked);
        EXPECT_EQ(layout->selectedItemIndexPath, (ui::IndexPath { 0, c.moves ? 4 : 8 }));
        settle();
        if (c.moves)
            asked.push_back("did 0.8>0.4");
        EXPECT_EQ(recorder->calls, asked);
        EXPECT_EQ(view->numberOfItems(0), 10);
        if (c.moves) {
            EXPECT_EQ(view->cellForItem({ 0, 5 }), fourth) << "the items from the gap on moved one place on";
        } else {
            EXPECT_EQ(view->cellForItem({ 0, 4 }), fourth);
            EXPECT_EQ(view->cellForItem({ 0, 8 }), ninth);
        }
        EXPECT_FALSE(layout->mergeView);
        grid->removeFromSuperview();
    }
}
