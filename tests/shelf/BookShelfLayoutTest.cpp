#include "platform/ui/ImageView.h"
#include "shelf/BookShelfView.h"
#include "tests/shelf/ShelfFixture.h"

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
        double height = grid->layout()->collectionViewContentSize().height;
        EXPECT_TRUE(height == 667 || height > 667 - 64) << height;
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
