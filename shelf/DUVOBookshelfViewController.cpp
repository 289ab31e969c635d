/*
 * Runs the shelf screen around one reload: reloadBookshelf reads the stored books into
 * m_shelfBooks, and the shelf view fetches them back through the data-source methods. Opening a
 * book is spread over several callbacks: the tap stores the cell and the book, the push asks
 * animationFor for its transition, and didShowViewController hands the stored book to
 * ChapterManager once the reader is on screen. The bar's look, the tab bar and the side menu
 * gesture are switched as the page comes and goes. Hooks taken from ShelfLinks may be unset, so
 * they are checked before each call.
 */
#include "shelf/DUVOBookshelfViewController.h"

#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "reader/ChapterManager.h"
#include "reader/ReaderStateManager.h"
#include "shelf/ShelfLinks.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "stats/VOZivEruva.h"

#include <cairo.h>

using foundation::Value;

DUVOBookshelfViewController::DUVOBookshelfViewController()
    : m_animator(std::make_shared<BookAnimator>())
{
    ShelfLinks::shared(); // the shelf comes first at start: its links go in now
}

DUVOBookshelfViewController::~DUVOBookshelfViewController() = default;

std::vector<std::string> DUVOBookshelfViewController::picturesShownFirst()
{
    auto names = BookShelfView::picturesShownFirst();
    for (const char* bar : { "nav_wood_bg", "nav_book_mine", "nav_book_mine_reminder",
             "nav_book_mine_reminder_highlight", "nav_book_delate" })
        names.emplace_back(bar);
    return names;
}

void DUVOBookshelfViewController::event(const char* eventId)
{
    // One id goes to both receivers, so callers report an event with a single call.
    services::Analytics::event(eventId);
    VOZivEruva::event(eventId);
}

// ---- Sync and reload ----

void DUVOBookshelfViewController::initBookShelfData()
{
    // A weak pointer, so a slow request does not keep the controller alive.
    auto weak = weakSelf();
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getDefaultData(), [weak](std::shared_ptr<DUVOResponse> response) {
            // Without a reply, or with a retCode other than 1, neither the books nor the flag
            // below change.
            if (!response || response->retCode() != 1)
                return;
            const Value* reply = response->objectData();
            if (reply) {
                auto data = reply->find("data");
                if (data != reply->end() && data->is_object()) {
                    auto yc = data->find("yc");
                    if (yc != data->end() && yc->is_array()) {
                        if (auto self = weak.lock())
                            self->refreshBooks(*yc);
                        else
                            RCBookInfoManager::updateBookInfoWithParams(*yc);
                    }
                }
            }
            // Set for every reply with retCode 1, even one that carries no "yc" array.
            auto& defaults = foundation::UserDefaults::standard();
            defaults.setInteger(kIsLoadbooksSuccessedKey, 1);
        });
}

void DUVOBookshelfViewController::refreshBooks(const Value& books)
{
    auto& defaults = foundation::UserDefaults::standard();
    // Books are created only when the flag is unset and the store is empty. With the flag unset
    // but two books stored, the reply only updates, and this method leaves the flag as it was.
    if (!defaults.boolForKey(kIsFirstTimeSyncKey) && RCBookInfoManager::getAllBooksCount() < 1) {
        RCBookInfoManager::createBooksWithParams(books);
        defaults.setBool(kIsFirstTimeSyncKey, true);
    } else {
        RCBookInfoManager::updateBookInfoWithParams(books);
    }
}

const Value& DUVOBookshelfViewController::booksArray() const
{
    // Built from m_shelfBooks on first use and kept. The returned reference points into
    // m_booksArray, so do not hold it across reloadBookshelf or setBooksArray, which replace the
    // contents.
    if (!m_booksArray)
        m_booksArray = m_shelfBooks ? m_shelfBooks->dictionaries() : Value::array();
    return *m_booksArray;
}

std::size_t DUVOBookshelfViewController::bookCount() const
{
    // Asks m_shelfBooks first, so counting does not force the whole dictionary array to be built.
    return m_shelfBooks ? m_shelfBooks->size() : booksArray().size();
}

Value DUVOBookshelfViewController::bookAt(std::size_t index) const
{
    // The index must be below bookCount(); readBookAtIndexPath tests that before it calls.
    return m_shelfBooks ? m_shelfBooks->dictionary(index) : booksArray()[index];
}

void DUVOBookshelfViewController::setBooksArray(Value books)
{
    // Dropping m_shelfBooks is what makes bookCount, bookAt and bookListFromBookShelfView turn to
    // the new array; if it stayed, they would go on serving the old books.
    m_shelfBooks.reset();
    m_booksArray = std::move(books);
}

BookShelfViewDataSource::Books DUVOBookshelfViewController::bookListFromBookShelfView(BookShelfView& view)
{
    if (!m_shelfBooks)
        return BookShelfViewDataSource::bookListFromBookShelfView(view);
    // The lambda holds its own share of the books, so a list already handed out keeps its size and
    // contents in step even after a reload replaces m_shelfBooks.
    auto books = m_shelfBooks;
    return { books->size(), [books](std::size_t index) { return books->dictionary(index); } };
}

void DUVOBookshelfViewController::reloadBookshelf()
{
    // The new books and the emptied array cache must both be in place before the view reloads,
    // because the view asks this object for its data.
    m_shelfBooks = std::make_shared<const ShelfBooks>(RCBookInfoManager::getShelfBooks());
    m_booksArray.reset();
    if (m_shelfView) {
        m_shelfView->setEnableMultipleSelection(false);
        m_shelfView->reloadBookShelfData();
        m_shelfView->reloadBookShelfView();
    }
    // A reload also brings back the ordinary bar: a left button that takes touches and the edit
    // button on the right.
    NavigationLook::setLeftBarButtonItem(navigationItem(), personalCenterBarButtonItemEnableTouch(true));
    NavigationLook::setRightBarButtonItem(navigationItem(), editBarButtonItem());
}

// ---- Life cycle ----

void DUVOBookshelfViewController::viewDidLoad()
{
    BaseBookViewController::viewDidLoad();
    ReaderStateManager::sharedReaderStateManager().setCatalogDownloadState(0);
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Built on a weak pointer: the observations are stored in this object, and a strong one in
    // their callbacks would keep it alive for good.
    auto reload = weakCall(weakSelf(), &DUVOBookshelfViewController::reloadBookshelf);
    // Stores post this one from their writer queue.
    m_observers.push_back(center.addObserver(RCBookInfoManager::kAddNewBookSuccessedNotification,
        [reload](const foundation::Notification&) { foundation::Queue::main().async(reload); }));
    // This and the two observers below call reload directly, without the hop to the main queue. As
    // reload changes views, their notifications have to arrive on the main thread.
    m_observers.push_back(center.addObserver(
        kLoginSuccessNotification, [reload](const foundation::Notification&) { reload(); }));
    m_observers.push_back(center.addObserver(
        kReloadBookShelfNotification, [reload](const foundation::Notification&) { reload(); }));
    m_observers.push_back(center.addObserver(
        kFolivoWillDisappearNotification, [reload](const foundation::Notification&) { reload(); }));
    NavigationLook::customNavigationTitle(*this, "书架", 21, "#EBEBEB");
    // The view has to exist before the first reload, which skips its view work while m_shelfView
    // is null.
    createBookShelfView();
    reloadBookshelf();
}

void DUVOBookshelfViewController::createBookShelfView()
{
    m_shelfView = BookShelfView::make();
    // Both links are weak because this controller owns the view; strong ones would form a cycle.
    m_shelfView->setDelegate(weakAs<BookShelfViewDelegate>());
    m_shelfView->setDataSource(weakAs<BookShelfViewDataSource>());
    view()->addSubview(m_shelfView);
    // Called by hand so that the view has its frame before the first reload, without waiting for a
    // layout pass.
    viewDidLayoutSubviews();
}

void DUVOBookshelfViewController::viewDidLayoutSubviews()
{
    // As high as the screen less the bars, under the top: the same place as
    // pinned to the bottom while the tab bar shows, and no gap above the grid
    // while a hidden tab bar leaves the page taller (during the book's closing).
    if (!m_shelfView)
        return;
    ui::Rect b = view()->bounds();
    // 113 is the 64 points of status and navigation bar plus the 49 of kTabBarHeight, so a screen
    // 568 high leaves 455 for the grid.
    double height = ui::Screen::main().bounds().height() - 113;
    m_shelfView->setFrame({ 0, b.minY(), b.width(), height });
}

void DUVOBookshelfViewController::viewWillAppear(bool animated)
{
    BaseBookViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) {
        // The navigation bar is shared with the other pages of the stack, so the shelf puts its
        // look on at each appearance and viewDidDisappear takes it off again.
        auto bar = nav->navigationBar();
        bar->setBackgroundImage(ui::Image::named("nav_wood_bg"));
        ui::Shadow shadow;
        shadow.color = ui::Color::rgb(67, 27, 0);
        shadow.offset = { 0, 0 };
        shadow.radius = 3;
        shadow.opacity = 0.6;
        bar->setShadow(shadow);
    }
    if (m_shelfView)
        m_shelfView->scrollToTop();
    // The reminder may have changed while another page was in front, so the existing button gets
    // fresh pictures.
    updateLeftBarButtonItemState();
    if (auto* tab = rootTabBar(); tab && tab->isHidden()) {
        tab->setHidden(false);
        // At once, so the closing book lands on the shelf as it will stay.
        tabBarController()->view()->setNeedsLayout();
        tabBarController()->view()->layoutIfNeeded();
    }
}

void DUVOBookshelfViewController::viewWillDisappear(bool animated)
{
    BaseBookViewController::viewWillDisappear(animated);
    if (auto* nav = navigationController()) {
        // Only the colour changes here; offset, radius and opacity stay until viewDidDisappear
        // clears the whole shadow.
        auto shadow = nav->navigationBar()->shadow();
        shadow.color = ui::Color::white(1);
        nav->navigationBar()->setShadow(shadow);
    }
    // Leaving the page in edit mode closes the edit panel first and reloads the shelf when that is
    // done.
    if (m_editViewController) {
        removeEditViewControllerWithcompletion(
            weakCall(weakSelf(), &DUVOBookshelfViewController::reloadBookshelf));
    }
    // Does nothing when the bar is already in view, so it is fine to call on every departure.
    setTabBarVisible(true, true, nullptr);
}

void DUVOBookshelfViewController::viewDidDisappear(bool animated)
{
    BaseBookViewController::viewDidDisappear(animated);
    if (auto* nav = navigationController()) {
        // Cleared only after the page has gone, so the wood stays on the bar during the
        // transition.
        nav->navigationBar()->setBackgroundImage(nullptr);
        nav->navigationBar()->setShadow({});
    }
}

// ---- Bar items ----

std::shared_ptr<ui::BarButtonItem> DUVOBookshelfViewController::personalCenterBarButtonItemEnableTouch(
    bool enable)
{
    auto button = ui::Button::make({ 0, 0, 35, 35 });
    auto& links = ShelfLinks::shared();
    // An unset hook counts as no reminder.
    bool reminder = links.isAnyReminder && links.isAnyReminder();
    button->setBackgroundImage(
        ui::Image::named(reminder ? "nav_book_mine_reminder" : "nav_book_mine"), ui::ControlStateNormal);
    // Without a target the button looks the same but ignores taps; willShowViewController uses
    // this while the shelf is coming back.
    if (enable) {
        button->addTarget(
            weakSelf(), &DUVOBookshelfViewController::presentLeftMenu, ui::ControlEventTouchUpInside);
    }
    // Kept so that updateLeftBarButtonItemState can change the pictures in place instead of
    // building a new item.
    m_personalButton = button;
    m_leftBarButtonItem = ui::BarButtonItem::withCustomView(button);
    return m_leftBarButtonItem;
}

void DUVOBookshelfViewController::updateLeftBarButtonItemState()
{
    // No button exists until reloadBookshelf or a navigation callback has made one.
    if (!m_personalButton)
        return;
    auto& links = ShelfLinks::shared();
    bool reminder = links.isAnyReminder && links.isAnyReminder();
    m_personalButton->setBackgroundImage(
        ui::Image::named(reminder ? "nav_book_mine_reminder" : "nav_book_mine"), ui::ControlStateNormal);
    m_personalButton->setBackgroundImage(
        ui::Image::named(reminder ? "nav_book_mine_reminder_highlight" : "nav_book_mine_highlight"),
        ui::ControlStateHighlighted);
}

void DUVOBookshelfViewController::presentLeftMenu()
{
    event("shelf_sidebuttom");
    if (auto& open = ShelfLinks::shared().presentLeftMenu)
        open();
}

std::shared_ptr<ui::BarButtonItem> DUVOBookshelfViewController::editBarButtonItem()
{
    // The action holds the controller weakly, since the controller keeps the item in
    // m_rightBarButtonItem.
    m_rightBarButtonItem = ui::BarButtonItem::withImage(
        ui::Image::named("nav_book_delate"), weakCall(weakSelf(), &DUVOBookshelfViewController::edit));
    m_rightBarButtonItem->setTintColor(ui::Color::white(1));
    return m_rightBarButtonItem;
}

std::shared_ptr<ui::BarButtonItem> DUVOBookshelfViewController::completeBarButtonItem()
{
    m_rightBarButtonItem = NavigationLook::customNavigationBackButton(*this, "", "",
        weakCall(weakSelf(), &DUVOBookshelfViewController::complete), 1, "完成", 16, "#FFFFFF", "#F5F5F5");
    return m_rightBarButtonItem;
}

void DUVOBookshelfViewController::setSideMenuPan(bool enabled, bool edgeOnly)
{
    if (auto& pan = ShelfLinks::shared().setSideMenuPan)
        pan(enabled, edgeOnly);
}

// ---- Tab bar ----

ui::TabBar* DUVOBookshelfViewController::rootTabBar()
{
    // Null when the page is not inside a tab bar controller, so callers must test the result.
    auto* tabs = tabBarController();
    return tabs ? tabs->tabBar().get() : nullptr;
}

ui::ViewController& DUVOBookshelfViewController::rootContainer()
{
    // Picks the outermost container there is: the tab controller, else the navigation controller,
    // else this page.
    if (auto* tabs = tabBarController())
        return *tabs;
    if (auto* nav = navigationController())
        return *nav;
    return *this;
}

bool DUVOBookshelfViewController::tabBarIsVisible()
{
    auto* tab = rootTabBar();
    if (!tab)
        return false;
    // The bar and the page have different parents, so both frames are converted to one coordinate
    // space before they are compared.
    ui::Rect barFrame
        = tab->superview() ? tab->superview()->convertRectTo(tab->frame(), nullptr) : tab->frame();
    ui::Rect mine = view()->superview() ? view()->superview()->convertRectTo(view()->frame(), nullptr)
                                        : view()->frame();
    // For a page ending at 519, a bar at 519 is under the limit of 568 and counts as visible; slid
    // down by 49 it sits at 568, which is no longer less, and counts as hidden.
    return barFrame.y() < mine.maxY() + kTabBarHeight;
}

void DUVOBookshelfViewController::setTabBarVisible(
    bool visible, bool animated, std::function<void(bool)> completion)
{
    auto* tab = rootTabBar();
    // The frame is moved relative to where it is, so without this test a second call would push
    // the bar a further height away. On this early return the completion is not called, and
    // callers must not depend on it.
    if (!tab || tabBarIsVisible() == visible)
        return;
    double height = tab->frame().height();
    ui::Rect f = tab->frame();
    // Without animation the same move runs with a duration of 0. The block captures locals by
    // reference, so it must run before animate returns.
    ui::View::animate(
        animated ? kTabBarSlideDuration : 0,
        [&] { tab->setFrame(f.offsetBy(0, visible ? -height : height)); }, std::move(completion));
}

// ---- Opening a book ----

void DUVOBookshelfViewController::didClickBookAtIndexPath(
    BookShelfView&, ui::IndexPath indexPath, std::shared_ptr<BookShelfCell> cell, unsigned editStyle)
{
    switch (editStyle) {
    case OpenBook:
        event("shelf_readnovel");
        // The tapped cell is kept past this call and offered through lastReadingBook().
        m_lastReadingBook = std::move(cell);
        readBookAtIndexPath(indexPath);
        break;
    case AddBook:
        addNewBook();
        break;
    case ToggleSelection:
        event("shelf_select");
        refreshEditViewButton();
        break;
    default:
        break;
    }
}

std::shared_ptr<ui::Image> DUVOBookshelfViewController::imageWithView(ui::View& view)
{
    double width = ui::Screen::main().bounds().width(), scale = ui::Screen::main().scale();
    auto image = ui::Image::blank({ width, 64 }, scale, view.isOpaque());
    cairo_t* cr = cairo_create(image->surface());
    // Drawing is done in points and scaled to pixels: at scale 2 a strip 320 wide and 64 high
    // covers 640 by 128. What lies below the strip falls outside the surface and is dropped.
    cairo_scale(cr, scale, scale);
    ui::Renderer::drawContent(cr, view);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(image->surface());
    return image;
}

void DUVOBookshelfViewController::readBookAtIndexPath(ui::IndexPath indexPath)
{
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row outside the list clears m_currentBook, and didShowViewController then leaves
    // ChapterManager alone instead of loading the previous book.
    m_currentBook
        = indexPath.row >= 0 && row < bookCount() ? std::optional<Value>(bookAt(row)) : std::nullopt;
    // Taken before the push, while the shelf's own bar is still on screen.
    if (auto window = ui::Application::shared().keyWindow())
        m_navigationBarSnapShot = imageWithView(*window);
    auto& make = ShelfLinks::shared().makeReader;
    auto reader = make ? make() : nullptr;
    auto* nav = navigationController();
    if (!reader || !nav)
        return;
    // Has to be set before the push, which asks the delegate for its animation and reports to it
    // when the page is shown.
    nav->setDelegate(weakAs<ui::NavigationControllerDelegate>());
    nav->pushViewController(reader, true);
}

ui::NavigationAnimation DUVOBookshelfViewController::animationFor(
    ui::NavigationController&, ui::NavigationOperation operation, ui::ViewController&, ui::ViewController&)
{
    // One animator serves both directions, so the flag is set anew for each transition.
    m_animator->isPush = operation == ui::NavigationOperation::Push;
    std::weak_ptr<BookAnimator> animator = m_animator;
    return [animator](ui::View& container, ui::ViewController& from, ui::ViewController& to,
               std::function<void(bool)> complete) {
        if (auto a = animator.lock())
            a->animateTransition(container, from, to, std::move(complete));
        else
            complete(true);
    };
}

void DUVOBookshelfViewController::willShowViewController(
    ui::NavigationController&, ui::ViewController& shown, bool)
{
    if (&shown != this)
        return;
    // While the shelf is on its way in, the menu gesture is off and the left button is inert, so
    // the side menu cannot open in mid-transition. didShowViewController turns both back on.
    setSideMenuPan(false, true);
    NavigationLook::setLeftBarButtonItem(navigationItem(), personalCenterBarButtonItemEnableTouch(false));
}

void DUVOBookshelfViewController::didShowViewController(
    ui::NavigationController&, ui::ViewController& shown, bool)
{
    if (&shown == this) {
        setSideMenuPan(true, false);
        NavigationLook::setLeftBarButtonItem(navigationItem(), personalCenterBarButtonItemEnableTouch(true));
        return;
    }
    auto& isReader = ShelfLinks::shared().isReader;
    // Other pages pushed on this stack come through here too; only a reader with a stored book
    // goes on.
    if (!isReader || !isReader(shown) || !m_currentBook)
        return;
    // A copy, so the lookups below keep reading one record whatever the calls in between do to
    // m_currentBook.
    const Value book = *m_currentBook;
    auto text = [&book](const char* key) -> std::optional<std::string> {
        auto it = book.find(key);
        if (it == book.end() || it->is_null())
            return std::nullopt;
        // Values that are not strings are written out as JSON text, so a bookId stored as the
        // number 1024 becomes "1024". A missing or null value gives nothing.
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    auto number = [&book](const char* key) -> long {
        auto it = book.find(key);
        // Anything missing or not numeric counts as 0, so a book without sourceType takes the
        // branch for service books, and one without bookType is treated as an online novel.
        return it != book.end() && it->is_number() ? it->get<long>() : 0;
    };
    auto& chapters = ChapterManager::shareChapterManager();
    auto bookId = text("bookId");
    if (number("sourceType") == 1) {
        // A local text is identified by its name here, where the other branch works with the
        // book's id.
        RCBookInfoManager::updateBookOpenTimeWithBookName(text("bookName"));
        chapters.setBookType(BookType::LocalText);
        chapters.setBookEnterType(ChapterManager::Bookshelf);
        chapters.setTxtBookName(text("bookName"));
    } else {
        RCBookInfoManager::updateBookOpenTimeWithBookID(bookId);
        long type = number("bookType");
        if (type == 0) {
            chapters.setBookType(BookType::OnlineNovel);
            chapters.setHasChapters(true);
        } else if (type == 1) {
            chapters.setBookType(BookType::PrintedBook);
            // A novel is taken to have chapters, while for a printed book the store is asked.
            chapters.setHasChapters(RCBookInfoManager::hasChaptersWithBookID(bookId));
        }
        chapters.setBookId(bookId);
        chapters.setBookEnterType(ChapterManager::Bookshelf);
        // The catalogue from the last stored chapter on.
        if (auto last = RCChapterInfoManager::getChapterInfoByBookID(bookId); last && last->chapterID()) {
            auto lastBook = last->bookID();
            long beginIndex = static_cast<long>(last->index_id().value_or(0));
            DUVONetworkAPIClient::sharedClient().startPublicRequest(
                DUVORequest::updateChapterWithBookID(lastBook, last->chapterID(), beginIndex),
                [lastBook, beginIndex](std::shared_ptr<DUVOResponse> response) {
                    // A last chapter without an index gives beginIndex 0, and its reply is
                    // ignored, as there is no position to store the catalogue from.
                    if (!response || response->retCode() != 1 || beginIndex < 1)
                        return;
                    const Value* reply = response->objectData();
                    if (!reply)
                        return;
                    auto data = reply->find("data");
                    if (data != reply->end() && data->is_array() && !data->empty())
                        RCChapterInfoManager::createChapterInfoWithCatalogs(
                            *data, static_cast<int>(beginIndex), lastBook, [] {});
                });
        }
    }
    markBookReadRecordWithBookID(bookId);
    // Comes last, so the reader hears of the finished transition only after ChapterManager has
    // been given the book.
    if (auto& finished = ShelfLinks::shared().readerTransitionFinished)
        finished(shown);
}

void DUVOBookshelfViewController::markBookReadRecordWithBookID(const std::optional<std::string>& bookId)
{
    if (!bookId)
        return;
    auto book = RCBookInfoManager::getBookInfoByBookID(bookId);
    // Only a stored book marked as new goes on; a missing mark counts as not new, which spares the
    // request on ordinary openings.
    if (!book || book->is_New().value_or(0) == 0)
        return;
    // The local record is updated without waiting for the service, and the outcome of the request
    // is ignored.
    RCBookInfoManager::updateBookReadRecordWithBookID(bookId);
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::markBookReadWithBookId(bookId), [](std::shared_ptr<DUVOResponse>) {});
}
