// BookShelfView is the shelf grid: a collection view that shows each shelf
// book as a cover standing on a wooden board, followed by one add cell. It
// turns the data source's shelf dictionaries into BookModal objects (each when
// its cell is first shown: a reload takes the list, not every book), keeps
// the selection of edit mode (index paths in the order they were chosen),
// animates deletions, and reports taps and long presses to its delegate.
// Every reload from the data source clears the selection.
#pragma once

#include "bookdata/BookModal.h"
#include "platform/foundation/Value.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "shelf/BookShelfCell.h"
#include "shelf/BookShelfViewLayout.h"
#include "shelf/ShelfMetrics.h"

#include <functional>
#include <memory>
#include <vector>

class BookShelfView;

class BookShelfViewDataSource {
public:
    // How many books a reload shows, and the dictionary of each, asked for
    // when its cell is first shown: until the next reload, so it reads the
    // books as they were at the reload.
    struct Books {
        std::size_t count = 0;
        std::function<foundation::Value(std::size_t index)> dictionary;
    };

    virtual ~BookShelfViewDataSource() = default;
    // Read during the reload that asks for it, not kept.
    virtual const foundation::Value& booksFromBookShelfView(BookShelfView&) = 0;
    // By default a copy of booksFromBookShelfView's array.
    virtual Books bookListFromBookShelfView(BookShelfView& view);
};

class BookShelfViewDelegate {
public:
    enum EditStyle : unsigned { OpenBook = 0, AddBook = 1, ToggleSelection = 2 };
    virtual ~BookShelfViewDelegate() = default;
    virtual void didClickBookAtIndexPath(
        BookShelfView&, ui::IndexPath indexPath, std::shared_ptr<BookShelfCell> cell, unsigned editStyle)
    {
        (void)indexPath, (void)cell, (void)editStyle;
    }
    virtual void longPressEditAtIndexPath(BookShelfView&, ui::IndexPath indexPath) { (void)indexPath; }
};

class BookShelfView : public ui::View {
public:
    static constexpr const char* kCellIdentifier = "cell";

    static std::shared_ptr<BookShelfView> make(const ui::Rect& frame = {});
    // The pictures a shelf's cells and wood are made with, by their names
    // for ui::Image.
    static std::vector<std::string> picturesShownFirst();
    explicit BookShelfView(const ui::Rect& frame);
    ~BookShelfView() override;
    void layoutSubviews() override;

    std::shared_ptr<ui::CollectionView> collectionView() const { return m_collectionView; }
    std::shared_ptr<BookShelfViewLayout> layout() const { return m_layout; }
    void setDataSource(std::weak_ptr<BookShelfViewDataSource> dataSource)
    {
        m_dataSource = std::move(dataSource);
    }
    void setDelegate(std::weak_ptr<BookShelfViewDelegate> delegate) { m_delegate = std::move(delegate); }

    bool enableMultipleSelection() const { return m_enableMultipleSelection; }
    void setEnableMultipleSelection(bool enabled) { m_enableMultipleSelection = enabled; }
    std::size_t bookCount() const { return m_bookArray.size(); }
    // The book at `index` (below bookCount()), made from its dictionary on first use.
    const BookModal& book(std::size_t index);

    void reloadBookShelfData();
    void reloadBookShelfView();
    void reloadBookShelfAtIndexPath(const std::vector<ui::IndexPath>& indexPaths, bool animation);
    void scrollToTop();
    std::vector<ui::IndexPath> indexPathsForSelectedBooks() const { return m_seletedBookArray; }
    void selectBookItemAtIndexPath(std::optional<ui::IndexPath> indexPath);
    void selecteAllBooks();
    void deselectAllBooks() { m_seletedBookArray.clear(); }
    void deleteBooksAtIndexPaths(
        const std::vector<ui::IndexPath>& indexPaths, std::function<void()> completion);

private:
    class Bridge;
    friend class Bridge;
    void build();
    bool isSelected(ui::IndexPath indexPath) const;

    ShelfMetrics m_metrics;
    std::shared_ptr<ui::ImageView> m_wood;
    bool m_woodPut = false;
    std::shared_ptr<BookShelfViewLayout> m_layout;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<Bridge> m_bridge;
    std::weak_ptr<BookShelfViewDataSource> m_dataSource;
    std::weak_ptr<BookShelfViewDelegate> m_delegate;
    bool m_enableMultipleSelection = false;
    BookShelfViewDataSource::Books m_books;
    // Made on first use; the same index as in m_books until a merge takes one out.
    std::vector<std::unique_ptr<BookModal>> m_bookArray;
    std::vector<ui::IndexPath> m_seletedBookArray;
};
