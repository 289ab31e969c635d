/*
 * Runs the shelf grid by joining a collection view, its layout and a data source through the inner
 * Bridge, which answers the collection view from the grid's state. reloadBookShelfData() takes the
 * list and makes one empty slot per book; book() fills a slot when it is first asked for. Taking
 * the data does not redraw the cells, so a full refresh calls reloadBookShelfView() afterwards.
 * The row after the last book is the add cell, told apart by comparing the row with bookCount().
 * Selection, merging and deletion work on row numbers, which hold only until the list changes.
 */
#include "shelf/BookShelfView.h"

#include "platform/ui/Screen.h"

#include <algorithm>
#include <system_error>

// The collection view's data source and delegates, answering for the grid.
class BookShelfView::Bridge : public DragMergeLayoutDataSource, public BookShelfViewLayoutDelegate {
public:
    explicit Bridge(BookShelfView* owner)
        : m_owner(owner)
    {
    }
    // collectionView() hands out a shared pointer, so the collection view may outlive the grid.
    // After this call the callbacks find a null owner and answer without touching the grid.
    void detach() { m_owner = nullptr; }

    int numberOfItems(ui::CollectionView&, int section) override
    {
        // Five books give six items, with the add cell at row 5. An empty shelf still has one
        // item.
        return m_owner && section == 0 ? static_cast<int>(m_owner->bookCount()) + 1 : 0;
    }

    std::shared_ptr<ui::CollectionViewCell> cellForItem(
        ui::CollectionView& view, ui::IndexPath indexPath) override
    {
        // The unchecked cast relies on build() registering only BookShelfCell under this
        // identifier.
        auto cell
            = std::static_pointer_cast<BookShelfCell>(view.dequeueReusableCell(kCellIdentifier, indexPath));
        if (!m_owner || !cell)
            return cell;
        const BookModal* book = nullptr;
        if (indexPath.row >= static_cast<int>(m_owner->bookCount())) {
            cell->type = BookShelfCell::AddCell;
            // The add cell is hidden but still counted in edit mode, so switching the mode does
            // not change the number of items.
            cell->setHidden(m_owner->m_enableMultipleSelection);
        } else {
            cell->type = BookShelfCell::Book;
            // This pointer stays good only until the next reload or merge, so it is used for this
            // one call and the cell does not keep it.
            book = &m_owner->book(static_cast<std::size_t>(indexPath.row));
        }
        if (m_owner->m_enableMultipleSelection) {
            cell->setEnableMultipleSelection(true);
            cell->setIsChoosed(m_owner->isSelected(indexPath));
        } else {
            cell->setEnableMultipleSelection(false);
        }
        // Has to come after type is set, because the cell reads type to choose between a book and
        // the add picture.
        cell->configureBookWithInfo(book);
        return cell;
    }

    void didSelectItem(ui::CollectionView& view, ui::IndexPath indexPath) override
    {
        if (!m_owner)
            return;
        // The delegate may let go of the grid while it handles the tap; this shared pointer keeps
        // the grid alive until the call returns.
        auto owner = std::static_pointer_cast<BookShelfView>(m_owner->shared_from_this());
        // May be null, so the selection list is changed regardless and the cell is redrawn only
        // when there is one.
        auto cell = std::dynamic_pointer_cast<BookShelfCell>(view.cellForItem(indexPath));
        bool isBook = indexPath.row < static_cast<int>(owner->bookCount());
        unsigned style;
        if (owner->m_enableMultipleSelection && isBook) {
            // Tapping row 1 with rows 4, 1, 7 chosen leaves 4, 7; tapping it again gives 4, 7, 1.
            // The delegate is told afterwards and so reads the new selection.
            auto& selected = owner->m_seletedBookArray;
            auto it = std::find(selected.begin(), selected.end(), indexPath);
            if (it != selected.end()) {
                selected.erase(it);
                if (cell)
                    cell->setIsChoosed(false);
            } else {
                selected.push_back(indexPath);
                if (cell)
                    cell->setIsChoosed(true);
            }
            style = BookShelfViewDelegate::ToggleSelection;
        } else if (owner->m_enableMultipleSelection) {
            return; // the add cell is hidden in edit mode
        } else {
            style = isBook ? BookShelfViewDelegate::OpenBook : BookShelfViewDelegate::AddBook;
        }
        if (auto d = owner->m_delegate.lock())
            d->didClickBookAtIndexPath(*owner, indexPath, cell, style);
    }

    std::optional<bool> canMoveItemAtIndexPath(ui::CollectionView&, ui::IndexPath indexPath) override
    {
        // The add cell is refused, which keeps it behind the last book.
        return m_owner && indexPath.row < static_cast<int>(m_owner->bookCount());
    }

    std::optional<bool> mergeToIndexPath(ui::CollectionView&, ui::IndexPath from, ui::IndexPath to) override
    {
        (void)to;
        // The target is not used: here the dragged book only leaves the list. With four books,
        // merging row 1 away moves the books of rows 2 and 3 to rows 1 and 2 and makes bookCount()
        // 3, while m_books keeps its old numbering until the next reload.
        if (m_owner && from.row >= 0 && from.row < static_cast<int>(m_owner->bookCount())) {
            // Every book is made first: past this the indexes no longer
            // match the data source's list.
            for (std::size_t i = 0; i < m_owner->bookCount(); ++i)
                m_owner->book(i);
            m_owner->m_bookArray.erase(m_owner->m_bookArray.begin() + from.row);
        }
        return true;
    }

    void didBeginEditItemAtIndexPath(
        ui::CollectionView&, DragMergeFlowLayout&, std::optional<ui::IndexPath> indexPath) override
    {
        // A long press counts only on a book and outside edit mode, so it can start that mode but
        // not start it twice.
        if (!m_owner || m_owner->m_enableMultipleSelection || !indexPath
            || indexPath->row >= static_cast<int>(m_owner->bookCount()))
            return;
        auto owner = std::static_pointer_cast<BookShelfView>(m_owner->shared_from_this());
        if (auto d = owner->m_delegate.lock())
            d->longPressEditAtIndexPath(*owner, *indexPath);
    }

    ui::Size referenceSizeForDecorationViewForRow(
        ui::CollectionView&, BookShelfViewLayout&, int row, int section) override
    {
        (void)row;
        return section == 0 && m_owner ? m_owner->m_metrics.boardSize : ui::Size {};
    }

    std::optional<ui::Point> decorationViewAdjustmentForRow(
        ui::CollectionView&, BookShelfViewLayout&, int row, int section) override
    {
        (void)row, (void)section;
        return m_owner ? m_owner->m_metrics.boardAdjustment : ui::Point {};
    }

private:
    BookShelfView* m_owner; // the grid owns the bridge
};

// The constructor alone leaves the collection view and the layout null, and the reload methods use
// them without a test.
std::shared_ptr<BookShelfView> BookShelfView::make(const ui::Rect& frame)
{
    auto view = std::make_shared<BookShelfView>(frame);
    view->build();
    return view;
}

BookShelfView::BookShelfView(const ui::Rect& frame)
    : ui::View(frame)
    , m_metrics(ShelfMetrics::current())
{
}

BookShelfView::~BookShelfView()
{
    // The bridge is null when build() was never run.
    if (m_bridge)
        m_bridge->detach();
}

namespace {

// The wood's file name as the named-image cache knows it: the first
// folder holding its JPEG or our own PNG artwork holds this one.
std::string woodName(const ShelfMetrics& metrics)
{
    // Folder order counts before file type: a PNG in the first folder wins over a JPEG in the
    // second. The error_code form makes an unreadable path count as not found instead of throwing.
    for (const auto& folder : ui::Image::resourceFolders()) {
        std::error_code error;
        auto file = folder / (metrics.backgroundImage + ".jpg");
        if (!std::filesystem::is_regular_file(file, error))
            file.replace_extension(".png");
        if (std::filesystem::is_regular_file(file, error))
            return file.filename().string();
    }
    return {};
}

} // namespace

// The first entry is empty when no wood file is found, so a caller has to expect that. The other
// names repeat those used in BookShelfCell.cpp and have to be kept in step with them.
std::vector<std::string> BookShelfView::picturesShownFirst()
{
    return { woodName(ShelfMetrics::current()), "book_shadow", "novel_cover_default", "book_cover_txt",
        "book_shelf", "book_tag", "check_bookshelf" };
}

void BookShelfView::build()
{
    m_layout = std::make_shared<BookShelfViewLayout>();
    m_layout->itemSize = m_metrics.itemSize;
    m_layout->sectionInset = m_metrics.sectionInset;
    m_layout->minimumInteritemSpacing = m_metrics.interitemSpacing;
    m_layout->minimumLineSpacing = m_metrics.lineSpacing;
    m_layout->registerDecorationView(
        BookShelfViewLayout::kDecorationViewKind, [] { return BookShelfReusableView::make(); });

    ui::Rect screen = ui::Screen::main().bounds();
    // The collection view is sized from the screen and not from the grid's own frame: a screen 667
    // points high gives 603. BookAnimator::targetFrame() counts on the same 64 points above the
    // grid.
    ui::Rect frame { 0, 0, screen.width(), screen.height() - 64 };
    m_collectionView = std::make_shared<ui::CollectionView>(frame, m_layout);
    m_bridge = std::make_shared<Bridge>(this);
    m_collectionView->registerCell(kCellIdentifier, [] { return BookShelfCell::make(); });
    m_collectionView->setBackgroundColor(ui::Color::white(1));

    // The wood is put in at the first layout, just before the shelf is first
    // drawn, so a decode under way on a worker (see picturesShownFirst) does
    // not hold up what is built meanwhile.
    m_wood = std::make_shared<ui::ImageView>(frame);
    m_collectionView->setBackgroundView(m_wood);
    // Connected after the cell maker is registered, so a cell can be made as soon as the
    // collection view asks for one.
    m_collectionView->setDataSource(m_bridge);
    m_collectionView->setDelegate(m_bridge);
    addSubview(m_collectionView);
}

void BookShelfView::layoutSubviews()
{
    // The wood stays decoded in the named-image cache (3.6 MB, let go of
    // under its budget), so a shelf made again does not decode it again.
    if (m_wood && !m_woodPut) {
        // Set before the search, so the folders are looked through once even when no file is
        // found.
        m_woodPut = true;
        if (auto name = woodName(m_metrics); !name.empty())
            m_wood->setImage(ui::Image::named(name));
    }
}

bool BookShelfView::isSelected(ui::IndexPath indexPath) const
{
    return std::find(m_seletedBookArray.begin(), m_seletedBookArray.end(), indexPath)
        != m_seletedBookArray.end();
}

BookShelfViewDataSource::Books BookShelfViewDataSource::bookListFromBookShelfView(BookShelfView& view)
{
    const auto& books = booksFromBookShelfView(view);
    // The empty result has a count of 0 and no function, a form reloadBookShelfData() accepts.
    if (!books.is_array() || books.empty())
        return {};
    // The function shares this one copy, so copying the function does not copy the array, and
    // later changes at the source do not reach it.
    auto copy = std::make_shared<const foundation::Value>(books);
    return { copy->size(), [copy](std::size_t index) { return (*copy)[index]; } };
}

void BookShelfView::reloadBookShelfData()
{
    // Everything is emptied before the source is asked, so a source that is gone leaves an empty
    // shelf and not the old books.
    m_bookArray.clear();
    m_books = {};
    m_seletedBookArray.clear();
    auto source = m_dataSource.lock();
    if (!source)
        return;
    m_books = source->bookListFromBookShelfView(*this);
    // A count without a function would make book() call an empty std::function, which throws.
    if (!m_books.dictionary)
        m_books.count = 0;
    // A count of 30 makes 30 null slots and no BookModal yet.
    m_bookArray.resize(m_books.count);
}

// The index is not checked. The reference stays good until a reload or until this book is merged
// away; removing another slot moves only the pointers, not the books they hold.
const BookModal& BookShelfView::book(std::size_t index)
{
    auto& made = m_bookArray[index];
    if (!made)
        made = std::make_unique<BookModal>(BookModal::initModalWithParams(m_books.dictionary(index)));
    return *made;
}

void BookShelfView::reloadBookShelfView() { m_collectionView->reloadData(); }

void BookShelfView::reloadBookShelfAtIndexPath(const std::vector<ui::IndexPath>& indexPaths, bool animation)
{
    if (animation) {
        m_collectionView->reloadItems(indexPaths);
        return;
    }
    // Cells coming in normally start from alpha 0 and scale 0.8. Starting them at their final look
    // leaves no visible change, provided that reloadItems() reads these values before it returns,
    // since they are put back straight after.
    m_layout->appearingItemAlpha = 1;
    m_layout->appearingItemTransform3D = ui::Transform3D::scale(1, 1, 1);
    m_collectionView->reloadItems(indexPaths);
    m_layout->appearingItemAlpha = 0;
    m_layout->appearingItemTransform3D = ui::Transform3D::scale(0.8, 0.8, 1);
}

void BookShelfView::scrollToTop() { m_collectionView->setContentOffset({ 0, 0 }, false); }

// Nothing and an already chosen path are ignored, so a later tap removes the book with a single
// erase. The cell is not redrawn here.
void BookShelfView::selectBookItemAtIndexPath(std::optional<ui::IndexPath> indexPath)
{
    if (indexPath && !isSelected(*indexPath))
        m_seletedBookArray.push_back(*indexPath);
}

void BookShelfView::selecteAllBooks()
{
    // Clearing first prevents duplicates and puts the selection in shelf order. The loop stops
    // before the add cell's row.
    m_seletedBookArray.clear();
    for (std::size_t i = 0; i < bookCount(); ++i)
        m_seletedBookArray.push_back({ 0, static_cast<int>(i) });
}

// The data source must have dropped the books before this is called, because the list is taken
// again inside the update. The paths are the rows before deletion: with six books and two paths,
// seven items become five.
void BookShelfView::deleteBooksAtIndexPaths(
    const std::vector<ui::IndexPath>& indexPaths, std::function<void()> completion)
{
    // Copied because the update block holds its own list, and the reload inside it clears the
    // selection.
    auto paths = indexPaths;
    auto weak = View::weakOf(*this);
    m_collectionView->performBatchUpdates(
        [weak, paths] {
            auto self = weak.lock();
            if (!self)
                return;
            self->reloadBookShelfData();
            self->m_collectionView->deleteItems(paths);
        },
        [completion = std::move(completion)](bool) {
            // Called whether or not the animation finished, and without needing the grid to be
            // alive.
            if (completion)
                completion();
        });
}
