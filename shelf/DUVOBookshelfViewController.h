// DUVOBookshelfViewController is the first tab: the books on the device's
// shelf, newest opened first, in the shelf grid. It brings the shelf in line
// with the book service once at start (filling an empty shelf only on the
// very first sync), reloads on every shelf change, login and return from the
// reader, opens a tapped book with the book-opening transition and, once the
// push has ended, tells the reader's model which book to read. Edit mode,
// deletion and the add-book sheet are in DUVOBookshelfViewControllerEditing.cpp.
#pragma once

#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/Observation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "shelf/BookAnimator.h"
#include "shelf/BookShelfView.h"
#include "shelf/EditShelfViewController.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DUVOBookshelfViewController : public BaseBookViewController,
                                    public BookShelfViewDataSource,
                                    public BookShelfViewDelegate,
                                    public EditShelfViewControllerDelegate,
                                    public ui::NavigationControllerDelegate {
public:
    static constexpr const char* kIsFirstTimeSyncKey = "isFirstTimeSync";
    static constexpr const char* kIsLoadbooksSuccessedKey = "isLoadbooksSuccessed";
    static constexpr const char* kLoginSuccessNotification = "kLoginSuccessNotification";
    static constexpr const char* kReloadBookShelfNotification = "reloadBookShelf";
    static constexpr const char* kFolivoWillDisappearNotification = "DUVOFolivoWillDisAppear";
    static constexpr double kTabBarHeight = 49;
    static constexpr double kTabBarSlideDuration = 0.25;

    DUVOBookshelfViewController();
    ~DUVOBookshelfViewController() override;

    void initBookShelfData();
    void reloadBookshelf();

    // The shelf dictionaries of the books shown, made when first asked for.
    const foundation::Value& booksArray() const;
    std::shared_ptr<BookShelfView> shelfView() const { return m_shelfView; }
    std::shared_ptr<EditShelfViewController> editViewController() const { return m_editViewController; }
    std::shared_ptr<BookAnimator> animator() const { return m_animator; }
    std::shared_ptr<ui::BarButtonItem> leftBarButtonItem() const { return m_leftBarButtonItem; }
    std::shared_ptr<ui::BarButtonItem> rightBarButtonItem() const { return m_rightBarButtonItem; }
    std::shared_ptr<ui::Image> bookShelfSnapshot() const { return m_navigationBarSnapShot; }
    std::shared_ptr<BookShelfCell> lastReadingBook() const { return m_lastReadingBook; }

    bool tabBarIsVisible();
    void setTabBarVisible(bool visible, bool animated, std::function<void(bool)> completion);

    // BookShelfView
    const foundation::Value& booksFromBookShelfView(BookShelfView&) override { return booksArray(); }
    Books bookListFromBookShelfView(BookShelfView& view) override;
    void didClickBookAtIndexPath(BookShelfView&, ui::IndexPath indexPath, std::shared_ptr<BookShelfCell> cell,
        unsigned editStyle) override;
    void longPressEditAtIndexPath(BookShelfView&, ui::IndexPath indexPath) override;

    // Edit mode, deletion, the add sheet.
    void edit();
    void complete();
    void refreshEditViewButton();
    void deleteBooksButtonDidClick(ui::Button& button) override;
    void chooseAllBooksButtonDidClick(ui::Button& button) override;
    void deleteChooseBooks();
    static void removeBookFromLocalFileWithBookID(const std::string& bookId);
    // The pictures the shelf's screen shows as it first appears, its bar's included.
    static std::vector<std::string> picturesShownFirst();
    static void removeBookFromLocalFileWithBookName(const std::string& bookName);
    void showEditViewController();
    void removeEditViewControllerWithcompletion(std::function<void()> completion);
    void addNewBook();

    // Navigation
    void willShowViewController(ui::NavigationController&, ui::ViewController&, bool animated) override;
    void didShowViewController(ui::NavigationController&, ui::ViewController&, bool animated) override;
    ui::NavigationAnimation animationFor(ui::NavigationController&, ui::NavigationOperation,
        ui::ViewController& from, ui::ViewController& to) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // A picture of the top 64 points of a view (status and navigation bar).
    static std::shared_ptr<ui::Image> imageWithView(ui::View& view);
    static void event(const char* eventId);

private:
    template <class T> std::weak_ptr<T> weakAs()
    {
        return std::shared_ptr<T>(shared_from_this(), static_cast<T*>(this));
    }
    std::weak_ptr<DUVOBookshelfViewController> weakSelf()
    {
        return std::static_pointer_cast<DUVOBookshelfViewController>(shared_from_this());
    }
    void refreshBooks(const foundation::Value& books);
    void readBookAtIndexPath(ui::IndexPath indexPath);
    void markBookReadRecordWithBookID(const std::optional<std::string>& bookId);
    void createBookShelfView();
    std::shared_ptr<ui::BarButtonItem> personalCenterBarButtonItemEnableTouch(bool enable);
    std::shared_ptr<ui::BarButtonItem> editBarButtonItem();
    std::shared_ptr<ui::BarButtonItem> completeBarButtonItem();
    void updateLeftBarButtonItemState();
    void presentLeftMenu();
    void pushFromAddSheet(std::shared_ptr<ui::ViewController> page);
    void leaveEditMode();
    void setSideMenuPan(bool enabled, bool edgeOnly);
    ui::TabBar* rootTabBar();
    ui::ViewController& rootContainer();

    std::size_t bookCount() const;
    foundation::Value bookAt(std::size_t index) const;
    void setBooksArray(foundation::Value books);

    // The books as read; none once edit mode has taken some out of the list,
    // which m_booksArray then holds.
    std::shared_ptr<const ShelfBooks> m_shelfBooks;
    mutable std::optional<foundation::Value> m_booksArray;
    std::shared_ptr<BookShelfView> m_shelfView;
    std::shared_ptr<EditShelfViewController> m_editViewController;
    std::shared_ptr<BookAnimator> m_animator;
    std::shared_ptr<ui::BarButtonItem> m_leftBarButtonItem;
    std::shared_ptr<ui::BarButtonItem> m_rightBarButtonItem;
    std::shared_ptr<ui::Button> m_personalButton;
    std::shared_ptr<ui::Image> m_navigationBarSnapShot;
    // The book tapped, taken at the tap: a reload while the opening runs
    // (a sync reply's new book) can move another book to its place.
    std::optional<foundation::Value> m_currentBook;
    std::shared_ptr<BookShelfCell> m_lastReadingBook;
    std::vector<foundation::Observation> m_observers;
};
