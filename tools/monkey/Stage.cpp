#include "tools/monkey/Stage.h"

#include "account/DUVOApplication.h"
#include "account/session/AccountSession.h"
#include "app/AppDelegate.h"
#include "app/RCBookViewController.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/Driving.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/SideMenuController.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOFolivo.h"
#include "reader/ReadingDownloadManager.h"
#include "reader/controls/ReaderSettingManager.h"
#include "shelf/BookShelfView.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "shellui/NoNetworkToast.h"
#include "tools/accountservice/AccountService.h"
#include "tools/bookservice/BookService.h"
#include "tools/guard/Guard.h"
#include "tools/statsservice/StatsService.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <stdexcept>

namespace monkey {

namespace {

    // The settings the stand-ins answer on, and where the Wi-Fi page listens.
    constexpr const char* kAccountServiceSetting = "account_service_base_url";
    constexpr const char* kStatsServiceSetting = "stats_service_base_url";
    constexpr const char* kPingSetting = "analytics_ping_base_url";
    constexpr const char* kWifiAddressSetting = "wifi_transfer_address";
    constexpr const char* kWifiPortSetting = "wifi_transfer_port";

    // Settings are handed over through the process environment, and a value already there is
    // overwritten.
    void setSetting(const char* key, const std::string& value)
    {
        setenv(foundation::Settings::environmentName(key).c_str(), value.c_str(), 1);
    }

    void unsetSetting(const char* key) { unsetenv(foundation::Settings::environmentName(key).c_str()); }

    // The environment variable wins over the data folder in the source tree.
    std::filesystem::path sampleData()
    {
        if (const char* folder = std::getenv("READER_BOOKSERVICE_DATA"))
            return folder;
        return std::filesystem::path(READER_SOURCE_DIR) / "tools" / "bookservice" / "data";
    }

    std::filesystem::path makeHome()
    {
        // mkdtemp writes the unique name over the X's in place, so the string must be writable and
        // holds the finished path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "monkey-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("monkey: cannot make a temporary home");
        return pattern;
    }

    // Dismisses what `controller` and the controllers inside it present.
    void dismissPresented(ui::ViewController& controller)
    {
        // Goes to the innermost controller first: if A presents B and B presents C, C is dismissed
        // by B before B is dismissed by A.
        for (const auto& child : controller.childViewControllers())
            dismissPresented(*child);
        if (auto presented = controller.presentedViewController()) {
            dismissPresented(*presented);
            controller.dismissViewController(false);
        }
    }

    // The shelf's record of the book, as the grid shows it.
    const foundation::Value* bookOnShelf(const DUVOBookshelfViewController& shelf, const std::string& bookId)
    {
        // Entries that are not objects are passed over. The callers only compare the result with
        // null and do not keep the pointer.
        for (const auto& book : shelf.booksArray())
            if (book.is_object() && book.value("bookId", std::string()) == bookId)
                return &book;
        return nullptr;
    }

} // namespace

struct Stage::Services {
    std::unique_ptr<bookservice::BookService> book;
    std::unique_ptr<accountservice::AccountService> account;
    std::unique_ptr<statsservice::StatsService> stats;
};

Stage::Stage(host::HeadlessHost& host)
    : m_host(host)
    , m_home(makeHome())
{
    // The home comes before the services and the launch, so the app's files go to the temporary
    // folder from the start.
    foundation::AppHome::setRoot(m_home);
    startServices();
    NoNetworkToast::install();
}

Stage::~Stage()
{
    // The app is taken down while its services still run, and the run loop is drained before they
    // stop, so late callbacks still find them. The home goes last because the services were given
    // paths inside it.
    if (m_launched) {
        dismissEverything();
        AppDelegate::resetShared();
        AccountSession::install({});
        DUVOApplication::sharedApplication().setUser(nullptr);
    }
    ui::Application::shared().reset();
    foundation::RunLoop::drain();
    stopServices();
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_home, ignored);
}

void Stage::startServices()
{
    m_services = std::make_unique<Services>();
    // The book service has its own start method because reopenShop restarts it alone, while the
    // other two run for the stage's whole life.
    if (auto failure = startBookService())
        throw std::runtime_error("monkey: " + *failure);
    m_services->account = std::make_unique<accountservice::AccountService>(m_home / "accountservice");
    m_services->stats = std::make_unique<statsservice::StatsService>();
    if (!m_services->account->start() || !m_services->stats->start())
        throw std::runtime_error("monkey: a stand-in service did not start");
    setSetting(kAccountServiceSetting, m_services->account->baseUrl());
    setSetting(kStatsServiceSetting, m_services->stats->baseUrl());
    setSetting(kPingSetting, m_services->stats->baseUrl());
    // The Wi-Fi page serves on loopback, on a free port.
    setSetting(kWifiAddressSetting, "127.0.0.1");
    setSetting(kWifiPortSetting, "0");
}

std::optional<std::string> Stage::startBookService()
{
    // On a restart the old service is stopped and its pending callbacks are run before the object
    // is replaced.
    if (m_services->book) {
        m_services->book->stop();
        foundation::RunLoop::drain();
    }
    m_services->book
        = std::make_unique<bookservice::BookService>(sampleData(), m_home / "bookservice-state.json");
    if (!m_services->book->start())
        return "the book stand-in did not start";
    // Published after every start, since the address is known only once the service is up and may
    // differ from the last one.
    setSetting(BookServiceSettings::kBaseURL.key, m_services->book->baseUrl());
    return std::nullopt;
}

void Stage::stopServices()
{
    if (!m_services)
        return;
    m_services->book->stop();
    m_services->account->stop();
    m_services->stats->stop();
    foundation::RunLoop::drain();
    // The addresses lead nowhere once the services have stopped, so a later reader of these
    // settings in the same process must not find them.
    for (const char* key : { BookServiceSettings::kBaseURL.key, kAccountServiceSetting, kStatsServiceSetting,
             kPingSetting, kWifiAddressSetting, kWifiPortSetting })
        unsetSetting(key);
    m_services.reset();
}

std::optional<std::string> Stage::launchApp()
{
    if (m_launched)
        return std::nullopt;
    // Set before the launch, not after it: tabs() below goes through app(), which gives null while
    // this is false. The destructor also reads it, and so cleans up after a launch that failed
    // halfway.
    m_launched = true;
    // A returning user: the intro was seen.
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
    AppDelegate::initialize();
    auto delegate = AppDelegate::shared();
    delegate->didFinishLaunchingWithOptions(foundation::Value());
    delegate->applicationDidBecomeActive();
    // The root navigation controller becomes the window's root some time after launch, so it is
    // waited for rather than assumed.
    if (!waitFor(
            [&] { return delegate->window()->rootViewController() == delegate->rootNavigationController(); }))
        return "the app's root did not show (no answer from the book stand-in?)";
    settle(2);
    if (!tabs())
        return "the app shows no tabs";
    return std::nullopt;
}

// Null before the launch; tabs, tabNavigation, shelf and topOfTab pass that null on, so they can
// be asked at any time.
std::shared_ptr<AppDelegate> Stage::app() const { return m_launched ? AppDelegate::shared() : nullptr; }

std::shared_ptr<RCBookViewController> Stage::tabs() const
{
    auto delegate = app();
    return delegate ? delegate->bookViewController() : nullptr;
}

std::shared_ptr<DUVOBaseNavCtrl> Stage::tabNavigation(int tab) const
{
    auto root = tabs();
    return root ? root->navigationControllerOfTab(tab) : nullptr;
}

std::shared_ptr<DUVOBookshelfViewController> Stage::shelf() const
{
    auto root = tabs();
    return root ? std::dynamic_pointer_cast<DUVOBookshelfViewController>(root->bookshelfViewController())
                : nullptr;
}

std::shared_ptr<ui::ViewController> Stage::topOfTab(int tab) const
{
    auto navigation = tabNavigation(tab);
    return navigation ? navigation->topViewController() : nullptr;
}

void Stage::dismissEverything()
{
    // The finger is lifted even when no app is running yet; the rest needs the app.
    m_host.touchCancel();
    auto delegate = app();
    if (!delegate)
        return;
    if (auto root = delegate->window()->rootViewController())
        dismissPresented(*root);
    if (auto menu = delegate->sideMenuViewController(); menu && menu->isMenuVisible())
        menu->hideMenuViewController();
    settle(0.5);
}

std::optional<std::string> Stage::showTab(int tab)
{
    if (auto failure = launchApp())
        return failure;
    dismissEverything();
    // The root stack is cleared before the tab's own, since its pages lie over the tabs.
    if (auto root = app()->rootNavigationController(); root && root->viewControllers().size() > 1)
        root->popToRootViewController(false);
    // Done whichever tab is asked for, because the reading screen lives on the shelf's stack and
    // would stay open behind another tab.
    closeBook();
    if (auto navigation = tabNavigation(tab); navigation && navigation->viewControllers().size() > 1)
        navigation->popToRootViewController(false);
    auto root = tabs();
    if (!root)
        return "the app shows no tabs";
    if (root->tabBarController()->selectedIndex() != static_cast<std::size_t>(tab))
        root->tabBarController()->setSelectedIndex(static_cast<std::size_t>(tab));
    settle(0.5);
    // A page the last tap pushed may still have been sliding in, and a pop
    // asked for during a transition waits for none: pop again once it is in.
    for (int tries = 0; tries < 3; ++tries) {
        auto navigation = tabNavigation(tab);
        if (!navigation || navigation->viewControllers().size() <= 1)
            break;
        // The page that slid in late may have presented something of its own, so that is dismissed
        // before the pop.
        dismissEverything();
        navigation->popToRootViewController(false);
        settle(0.5);
    }
    return std::nullopt;
}

void Stage::closeBook()
{
    // Left by its back button, as a user leaves it: the open book is closed,
    // so opening it again starts afresh.
    auto navigation = tabNavigation(kShelfTab);
    if (!navigation)
        return;
    for (const auto& page : navigation->viewControllers())
        if (auto screen = std::dynamic_pointer_cast<DUVOFolivo>(page)) {
            // Pages above the reading screen are popped first, so that goBack is called with it on
            // top.
            navigation->popToViewController(screen.get(), false);
            screen->goBack();
            settle(1);
            dismissEverything();
            // The pop and goBack change the stack this loop walks, so the walk must end here.
            break;
        }
    // Cleared even when no reading screen was found, so openBook cannot take an earlier book for
    // the open one.
    m_reader.reset();
    m_readerBook.clear();
}

std::shared_ptr<DUVOFolivo> Stage::reader() const
{
    // The reader is held weakly and may be gone; one covered by another page also gives null.
    auto screen = m_reader.lock();
    if (!screen || topOfTab(kShelfTab) != screen)
        return nullptr;
    return screen;
}

std::optional<std::string> Stage::addToShelf(const std::string& bookId, unsigned bookType)
{
    auto onShelf = [&] {
        auto page = shelf();
        if (!page)
            return false;
        return bookOnShelf(*page, bookId) != nullptr;
    };
    if (onShelf())
        return std::nullopt;
    // Both callbacks set `answered`, but only success sets `stored`, so a refusal ends the wait at
    // once instead of using up the time.
    bool answered = false, stored = false;
    ReadingDownloadManager::shareReaderContentManager().getBookInfo(
        bookId, true, bookType,
        [&](const foundation::Value&) {
            answered = true;
            stored = true;
        },
        [&](const std::string&, const foundation::Value&) { answered = true; });
    if (!waitFor([&] { return answered; }) || !stored)
        return "book " + bookId + " could not be added to the shelf";
    // The shelf reloads itself once the record is in the store.
    if (!waitFor(onShelf, 10))
        return "book " + bookId + " is not on the shelf after adding it";
    settle(0.5);
    return std::nullopt;
}

std::optional<std::string> Stage::reopenShop(const std::string& bookId)
{
    // Also closes the book, so its records are not deleted under an open reading screen.
    if (auto failure = showTab(kShelfTab))
        return failure;
    DUVOBookshelfViewController::removeBookFromLocalFileWithBookID(bookId);
    RCBookInfoManager::deleteBookByIDs({ bookId });
    RCChapterInfoManager::deleteChaptersWithBookIDs({ bookId });
    auto gone = [&] {
        // The shelf is reloaded at each check, because its array shows the deletion only after a
        // reload.
        shelf()->reloadBookshelf();
        return !bookOnShelf(*shelf(), bookId);
    };
    if (!waitFor(gone, 10))
        return "book " + bookId + " stayed on the shelf";
    std::error_code ignored;
    std::filesystem::remove(m_home / "bookservice-state.json", ignored);
    return startBookService();
}

std::optional<std::string> Stage::openBook(const std::string& bookId, unsigned bookType, int pageMode)
{
    // The open book is reused only if the book, the page mode and the chapter manager all agree;
    // the same book in another page mode is closed and opened again.
    if (auto screen = reader(); screen && m_readerBook == bookId && m_readerMode == pageMode
        && ChapterManager::shareChapterManager().bookId() == bookId) {
        dismissEverything();
        // Asked again because dismissing lets time pass, and the reader may no longer be on top
        // afterwards.
        if (reader())
            return std::nullopt;
    }
    if (auto failure = showTab(kShelfTab))
        return failure;
    auto& settings = ReaderSettingManager::shareUserDataManager();
    auto row = settings.readerSetting();
    row->setPagemode(pageMode);
    // The page mode is saved before the book is opened; showTab has already closed any earlier
    // reader.
    settings.persistentReaderSetting(row);
    if (auto failure = addToShelf(bookId, bookType))
        return failure;
    // The book's cover, tapped as a user taps it (its title may be drawn on
    // the cover rather than shown as text), on the grid out of edit mode and
    // scrolled to its top. A tap that lands while something else is moving is
    // tried again.
    auto opened = [&] { return std::dynamic_pointer_cast<DUVOFolivo>(topOfTab(kShelfTab)) != nullptr; };
    for (int attempt = 0; attempt < 3 && !opened(); ++attempt) {
        dismissEverything();
        // Fetched afresh for each attempt, as are the item and the cell, since the shelf may have
        // reloaded in between.
        auto page = shelf();
        if (page->shelfView()->enableMultipleSelection())
            page->complete();
        page->shelfView()->scrollToTop();
        settle(0.5);
        std::optional<int> item;
        const auto& books = page->booksArray();
        for (std::size_t i = 0; i < books.size(); ++i)
            if (books[i].is_object() && books[i].value("bookId", std::string()) == bookId)
                item = static_cast<int>(i);
        auto grid = page->shelfView()->collectionView();
        // A book further down is scrolled into sight first.
        if (auto place = item ? grid->layoutAttributesForItem({ 0, *item }) : std::nullopt) {
            double height = grid->bounds().height();
            // Scrolls just far enough to bring the cover's lower edge to the bottom of the grid:
            // with a height of 600 and a cover ending at 950 the offset becomes 350. A cover
            // ending at 500 is in sight already and the grid stays at its top.
            if (place->frame.maxY() > height)
                grid->setContentOffset({ 0, place->frame.maxY() - height }, false);
            settle(0.5);
        }
        // Looked up after the scrolling has settled, so the tap goes to the cell where it now
        // stands.
        auto cell = item ? grid->cellForItem({ 0, *item }) : nullptr;
        if (!cell)
            return "book " + bookId + " is not to be seen on the shelf";
        m_host.tap(*cell);
        // The result is not needed: the loop's condition and the check after it both ask `opened`
        // again.
        waitFor(opened, 10);
    }
    if (!opened())
        return "taps on book " + bookId + " opened no reading screen";
    auto screen = std::dynamic_pointer_cast<DUVOFolivo>(topOfTab(kShelfTab));
    host::settle(m_host);
    if (!waitFor([&] { return !screen->isLayingOut(); }, 60))
        return "book " + bookId + " was still being laid out after a minute";
    settle(1);
    // Recorded only once the layout is done, so a book that failed to open is never reused.
    m_reader = screen;
    m_readerBook = bookId;
    m_readerMode = pageMode;
    return std::nullopt;
}

std::string Stage::describe(const std::shared_ptr<ui::ViewController>& page)
{
    if (!page)
        return "nothing";
    // typeid on a reference gives the class of the object itself, not the declared
    // ui::ViewController.
    const auto& shown = *page;
    int status = 0;
    // The demangled name is allocated with malloc, so free must release it; if demangling fails,
    // the raw name is returned.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(shown).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(shown).name();
}

std::optional<ui::Rect> Stage::aim() const
{
    auto view = m_aim.lock();
    if (!view || !view->window())
        return std::nullopt;
    // A view counts as hidden if any view around it is, so the whole chain of superviews is
    // walked.
    for (auto shown = view; shown; shown = shown->superview())
        if (shown->isHidden())
            return std::nullopt;
    return view->convertRectTo(view->bounds(), nullptr);
}

bool Stage::waitFor(const std::function<bool()>& done, double seconds)
{
    guard::Deadline deadline(seconds);
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // time allowed. It is called many times, and must bear being repeated.
    while (!done()) {
        if (deadline.passed())
            return false;
        foundation::RunLoop::runUntil(done, 0.02);
        m_host.advance(0.05);
    }
    return true;
}

namespace {

    // Whether a grid of samples over the picture holds more than one colour.
    bool showsSomething(const web::WebView& view)
    {
        auto* surface = const_cast<web::WebView&>(view).engine().picture().surface;
        if (!surface)
            return false;
        // Mapping gives readable pixels whatever kind of surface the engine draws on; each map
        // needs its unmap, which is why no path returns in between.
        cairo_surface_t* image = cairo_surface_map_to_image(surface, nullptr);
        bool varied = false;
        // Both formats use four bytes a pixel, as the reads below assume. A picture in another
        // format counts as showing nothing.
        if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32
            || cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24) {
            cairo_surface_flush(image);
            const int width = cairo_image_surface_get_width(image);
            const int height = cairo_image_surface_get_height(image);
            const int stride = cairo_image_surface_get_stride(image);
            const unsigned char* data = cairo_image_surface_get_data(image);
            auto pixel = [&](int x, int y) {
                std::uint32_t value;
                std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
                // Drops the top byte, which is alpha or unused, so only the colour is compared.
                return value & 0x00ffffffu;
            };
            if (width > 0 && height > 0) {
                const auto first = pixel(0, 0);
                // Steps of a thirty-second of the side keep the check cheap: a height of 640 is
                // read every 20 rows. Below 32 the division gives 0, and the maximum of 1 keeps
                // the loop moving.
                for (int y = 0; y < height && !varied; y += std::max(1, height / 32))
                    for (int x = 0; x < width && !varied; x += std::max(1, width / 32))
                        varied = pixel(x, y) != first;
            }
        }
        cairo_surface_unmap_image(surface, image);
        return varied;
    }

} // namespace

bool Stage::waitForPaint(const web::WebView& view, double seconds)
{
    return waitFor([&view] { return showsSomething(view); }, seconds);
}

bool Stage::waitForTitledPage(const WebPageFrame& page, double seconds)
{
    return waitFor(
        [&page] {
            // The view is fetched at every check because the page may not have one yet. Progress
            // and title are asked for too, so a view that has not begun to load does not pass as
            // finished.
            auto view = page.bookWebView();
            return view && !view->isLoading() && view->estimatedProgress() >= 1 && !view->title().empty();
        },
        seconds);
}

std::optional<std::string> Stage::pushOnShelf(const std::function<void(ui::NavigationController&)>& push)
{
    if (auto failure = showTab(kShelfTab))
        return failure;
    auto navigation = tabNavigation(kShelfTab);
    if (!navigation)
        return "the shelf tab has no navigation";
    // Called with only the shelf's root page on the stack, so `push` need not clear anything
    // first.
    push(*navigation);
    settle(1);
    return std::nullopt;
}

void Stage::settle(double seconds)
{
    foundation::RunLoop::drain();
    // Whole steps of 0.1 s: 0.5 gives five, and anything under 0.1 gives none, leaving just the
    // drain and the layout.
    for (int i = 0; i < static_cast<int>(seconds * 10); ++i)
        m_host.advance(0.1);
    // Layout comes last, so callers read frames that include what the steps changed.
    ui::Application::shared().layoutIfNeeded();
}

} // namespace monkey
