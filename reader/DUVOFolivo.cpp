/*
 * Runs the reading screen: it hosts the page view controller, makes pages from the text of
 * ChapterManager and the layout of PaginateManager, and turns gestures, menu actions and setting
 * changes into moves through the book. Both managers are shared and hold one chapter or slice at a
 * time, so a turn first brings them back to the page on screen, then moves, paginates and makes
 * the new page. Page mode 0 curls two-sided pages, 1 scrolls, and 2 swaps pages without animation
 * and prepares the neighbours ahead. Opening a local text lays it out on a background queue, and
 * m_layingOut holds off gestures and page requests meanwhile.
 */
#include "reader/DUVOFolivo.h"

#include "platform/foundation/Queue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SheetPresenter.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOReaderVCtrl.h"
#include "reader/PageBackVCtrl.h"
#include "reader/PaginateManager.h"
#include "reader/ReaderStateManager.h"
#include "reader/SharedManagers.h"
#include "reader/controls/FlipStyleVCtrl.h"
#include "reader/controls/MoreSettingVCtrl.h"
#include "reader/controls/OptionViewController.h"
#include "reader/controls/ReaderSettingManager.h"
#include "reader/controls/ReadingThemeManager.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/LoadingIndicator.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A stored position as a 32-bit offset; nothing stored (or a negative value) is 0.
std::uint32_t offset32(std::int64_t offset) { return offset < 0 ? 0 : static_cast<std::uint32_t>(offset); }

} // namespace

// The hook lives in a function-local static, so it exists from its first use however early that
// is, and it is shared by all screens. An unset hook tests false and is skipped.
std::function<void(bool)>& DUVOFolivo::pushReadingHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

std::function<void(bool)>& DUVOFolivo::sideMenuHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

void DUVOFolivo::setPushReadingHook(std::function<void(bool)> hook) { pushReadingHook() = std::move(hook); }
void DUVOFolivo::setSideMenuHook(std::function<void(bool)> hook) { sideMenuHook() = std::move(hook); }

std::shared_ptr<DUVOFolivo> DUVOFolivo::init()
{
    auto screen = std::shared_ptr<DUVOFolivo>(new DUVOFolivo());
    // The book fills the screen.
    screen->setPrefersNavigationBarHidden(true);
    if (auto& hook = pushReadingHook())
        hook(true);
    return screen;
}

std::shared_ptr<DUVOFolivo> DUVOFolivo::initWithHideTabbar()
{
    auto screen = init();
    screen->setHidesBottomBarWhenPushed(true);
    return screen;
}

// The page controller and the timer are made in viewDidLoad, so both may be null here if the view
// was never loaded.
DUVOFolivo::~DUVOFolivo()
{
    if (m_pageViewController) {
        m_pageViewController->setDelegate({});
        m_pageViewController->setDataSource({});
    }
    if (m_timer)
        m_timer->invalidate();
}

// Without a stored setting the mode is 0, the page curl.
int DUVOFolivo::pagemode()
{
    auto setting = ReaderSettingManager::shareUserDataManager().readerSetting();
    return setting ? setting->pagemode() : 0;
}

bool DUVOFolivo::isLocalText() const { return chapters().bookType() == ChapterManager::LocalText; }

void DUVOFolivo::sendEvent(const char* eventId) { stats::countEvent(eventId); }

void DUVOFolivo::toast(const char* text) { APNotificationCenter::showMessage(text, kToastSeconds); }

// ---- Life cycle ----

void DUVOFolivo::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    if (auto& hook = sideMenuHook())
        hook(true);

    // The callbacks are built on a weak reference, so being registered does not keep the screen
    // alive.
    auto weak = weakSelf();
    auto& center = foundation::NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, auto action) {
        m_observations.push_back(center.addObserver(name, weakCall(weak, action)));
    };
    observe(OptionViewController::kFontSizeDidChangeNotification, &DUVOFolivo::fontSizeDidChange);
    observe(OptionViewController::kRowSpaceDidChangeNotification, &DUVOFolivo::rowSpaceDidChange);
    observe(ReaderSettingManager::kReadingModeChangedNotification, &DUVOFolivo::readingModeChanged);
    observe(ChapterManager::kChaptersDownloadSuccessNotification, &DUVOFolivo::chaptersDownloadSuccess);
    observe(ChapterManager::kContentDownloadSuccessNotification, &DUVOFolivo::contentDownloadSuccess);
    observe("ShowPurchaseViewController", &DUVOFolivo::showPurchaseVCtrl);
    observe("DownloadChapterEventNotification", &DUVOFolivo::downloadChapterNoti);
    // resetPageVCtrl is overloaded, so a bare member pointer would be ambiguous here; the lambda
    // picks the overload that takes the notification.
    observe(FlipStyleVCtrl::kResetPageVCtrlNotification,
        [](DUVOFolivo& s, const foundation::Notification& n) { s.resetPageVCtrl(n); });
    observe(DUVOReaderVCtrl::kPurchaseButtonDidClickNotification,
        [](DUVOFolivo& s, const foundation::Notification& n) { s.readerPurchaseButtonDidClick(&n); });
    observe(ChapterManager::kLocalTextScannedNotification, &DUVOFolivo::localTextScanned);

    m_showMenuState = false;
    m_readOffset = 0;
    view()->setBackgroundColor(ui::Color::white(1));
    m_imageView = std::make_shared<ui::ImageView>(view()->bounds());
    view()->addSubview(m_imageView);
    showThemeBackground();
    // Needs m_imageView in the view already, because the page view is inserted directly above it.
    initPageVCtrl();
    m_notiQueue.clear();

    m_timer = foundation::Timer::scheduled(kClockInterval, true, weakCall(weak, &DUVOFolivo::countDown));
    auto setting = ReaderSettingManager::shareUserDataManager().readerSetting();
    ui::Application::shared().setIdleTimerDisabled(setting && setting->alwaysbright());
}

void DUVOFolivo::viewWillAppear(bool animated)
{
    DUVOBaseVCtrl::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
    // This runs on each appearance, not just the first. initReader starts again from the stored
    // reading position, so repeating it reopens the same place.
    if (chapters().bookEnterType() == ChapterManager::BookStore)
        updateViewAfterTransitionFinished();
}

// No edge swipe leaves the book. Switched here and in viewWillDisappear,
// never while a swipe back to this screen is being tracked.
void DUVOFolivo::viewDidAppear(bool animated)
{
    DUVOBaseVCtrl::viewDidAppear(animated);
    if (auto* navigation = navigationController())
        navigation->interactivePopGestureRecognizer()->setEnabled(false);
}

void DUVOFolivo::viewWillDisappear(bool animated)
{
    DUVOBaseVCtrl::viewWillDisappear(animated);
    closeOptionSettingViewController(nullptr);
    ui::Application::shared().setStatusBarHidden(false);
    if (auto* navigation = navigationController())
        navigation->interactivePopGestureRecognizer()->setEnabled(true);
    foundation::NotificationCenter::defaultCenter().post(kWillDisappearNotification);
}

void DUVOFolivo::viewDidLayoutSubviews()
{
    DUVOBaseVCtrl::viewDidLayoutSubviews();
    ui::Rect bounds = view()->bounds();
    if (m_imageView)
        m_imageView->setFrame(bounds);
    if (m_pageViewController && m_pageViewController->isViewLoaded())
        m_pageViewController->view()->setFrame(bounds);
}

void DUVOFolivo::showThemeBackground()
{
    auto theme = ReadingThemeManager::shareReadingThemeManager().currentReadingTheme();
    // A theme uses either a stretched image or a tiled pattern colour. Both are cleared first, so
    // nothing of the previous theme shows through and a theme without an image leaves the plain
    // view background.
    m_imageView->setImage(nullptr);
    m_imageView->setBackgroundColor(ui::Color::clear());
    if (!theme || !theme->backgroundImage)
        return;
    if (theme->drawsStretched())
        m_imageView->setImage(theme->backgroundImage);
    else
        m_imageView->setBackgroundColor(ui::Color::withPattern(theme->backgroundImage));
}

void DUVOFolivo::updateViewAfterTransitionFinished()
{
    readerIntroduceAction();
    if (chapters().allChaptersCount() >= 1)
        syncRecentReadFromServer();
    initReader();
}

void DUVOFolivo::countDown()
{
    foundation::NotificationCenter::defaultCenter().post(kTimeCounterUpdateNotification);
}

// ---- Page source ----

void DUVOFolivo::initPageVCtrl()
{
    auto root = view();
    // Walks a copy of the list, since removing a recognizer changes the original. The old tap
    // recognizer has to go because a new one is added at the end of this method; with two of them
    // one tap would act twice.
    for (auto& recognizer : std::vector(root->gestureRecognizers()))
        if (dynamic_cast<ui::TapGestureRecognizer*>(recognizer.get()))
            root->removeGestureRecognizer(recognizer.get());
    // The transition style is given when the controller is constructed, so a change of mode needs
    // a new controller. The old one is cut off from its delegate and data source before it leaves
    // the hierarchy, so it cannot ask this screen for pages any more.
    if (m_pageViewController) {
        m_pageViewController->setDelegate({});
        m_pageViewController->setDataSource({});
        m_pageViewController->view()->removeFromSuperview();
        m_pageViewController->removeFromParentViewController();
        m_pageViewController.reset();
    }
    auto weak = weakSelf();
    using PVC = ui::PageViewController;
    if (pagemode() != 0) {
        m_pageViewController
            = std::make_shared<PVC>(PVC::TransitionStyle::Scroll, PVC::NavigationOrientation::Horizontal);
        m_pageViewController->setDoubleSided(false);
        // The swipe recognizers are made once and reused when the controller is rebuilt. The check
        // on their view keeps them from being added a second time.
        auto makeSwipe = [&](std::shared_ptr<ui::SwipeGestureRecognizer>& swipe, unsigned direction) {
            if (!swipe) {
                swipe
                    = std::make_shared<ui::SwipeGestureRecognizer>(weakCall(weak, &DUVOFolivo::handleSwipes));
                swipe->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self()));
            }
            swipe->direction = direction;
            if (swipe->view() != root.get())
                root->addGestureRecognizer(swipe);
        };
        makeSwipe(m_leftSwipe, ui::SwipeLeft);
        makeSwipe(m_rightSwipe, ui::SwipeRight);
    } else {
        m_pageViewController
            = std::make_shared<PVC>(PVC::TransitionStyle::PageCurl, PVC::NavigationOrientation::Horizontal);
        // Double-sided pages have a back of their own, which is why mode 0 alternates reader pages
        // with PageBackVCtrl pages.
        m_pageViewController->setDoubleSided(true);
    }
    m_pageViewController->setDelegate(std::weak_ptr<ui::PageViewControllerDelegate>(self()));
    m_pageViewController->setDataSource(std::weak_ptr<ui::PageViewControllerDataSource>(self()));
    addChildViewController(m_pageViewController);
    m_pageViewController->view()->setFrame(root->bounds());
    // Above the theme background, below the bars when they exist.
    root->insertSubviewAbove(m_pageViewController->view(), m_imageView.get());

    auto tap = std::make_shared<ui::TapGestureRecognizer>(weakCall(weak, &DUVOFolivo::tapGesture));
    tap->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self()));
    root->addGestureRecognizer(tap);
}

void DUVOFolivo::initReader()
{
    auto& book = chapters();
    // Chapters are laid out right here on the calling thread, and the page holding the stored
    // offset is shown before this returns. Only local texts take the background route below.
    if (!isLocalText()) {
        paginator().paginate();
        setPageVCtrl(findOffsetInNewPage(offset32(book.readingOffset())));
        return;
    }
    auto loading = LoadingIndicator::show("");
    // Counted from the start of the whole text, not of a slice; it is converted once the slice is
    // known.
    const std::uint32_t location = offset32(book.readingOffset());
    // The file is read as far as the slice holding the location and the slice
    // laid out off the main thread; meanwhile the screen takes no gesture and
    // asks nothing of the book or the layout.
    m_layingOut = true;
    auto weak = weakSelf();
    // The indicator is only ever released on the main thread.
    foundation::Queue::global().async([weak, location, loading]() mutable {
        auto& opened = chapters();
        // The slice must be chosen before paginating, since pagination lays out the current one.
        // If the slice holding location 45,000 starts at 40,000, the page is later looked up with
        // offset 5,000.
        opened.setTxtMarkId(opened.txtSliceOfOffset(location));
        const auto inSlice = static_cast<std::uint32_t>(location - opened.txtSliceStart(opened.txtMarkId()));
        PaginateManager::sharePaginateManager().paginate();
        // The indicator is moved into the main-queue step, so the worker keeps no reference to it.
        // It is ended even when the screen is gone by then.
        foundation::Queue::main().async([weak, inSlice, loading = std::move(loading)] {
            loading->end();
            if (auto screen = weak.lock())
                screen->finishTextLayout(inSlice);
        });
    });
}

void DUVOFolivo::finishTextLayout(std::uint32_t offsetInSlice)
{
    // Cleared before anything else, because applyLocalTextScan may start another layout that sets
    // the flag again; clearing it afterwards would open the screen to gestures too early.
    m_layingOut = false;
    if (m_left)
        return;
    setPageVCtrl(findOffsetInNewPage(offsetInSlice));
    if (m_scanEnded) {
        // The parked result is taken out before it is applied. Applying it can start a new layout,
        // and a result arriving during that one needs the empty slot.
        const bool changed = *m_scanEnded;
        m_scanEnded.reset();
        applyLocalTextScan(changed);
    }
}

// Receives the end of the background scan. During a layout the result is parked in m_scanEnded:
// empty means no scan has ended, false that it ended with the text unchanged. A parked true
// survives a later false, so a needed reload is not lost.
void DUVOFolivo::localTextScanned(const foundation::Notification& notification)
{
    if (!isLocalText())
        return;
    const foundation::Value& info = notification.userInfo;
    // User info that is no object, or lacks the key, counts as unchanged text.
    const bool changed = info.is_object() && info.value(ChapterManager::kTextChangedKey, false);
    if (m_layingOut) {
        // The layout thread is reading the book: after it.
        m_scanEnded = m_scanEnded.value_or(false) || changed;
        return;
    }
    applyLocalTextScan(changed);
}

void DUVOFolivo::applyLocalTextScan(bool textChanged)
{
    if (m_left)
        return;
    if (textChanged) {
        // The pages shown were read in an encoding the file turned out not to
        // be in: read the slice again and open where the reader is.
        chapters().setTxtMarkId(chapters().txtMarkId());
        initReader();
        return;
    }
    // The file's length is known now: the counter shows the exact share read.
    if (auto page = currentReaderPage())
        page->setPercentLabelText();
}

// A page built ahead together with a snapshot of what it was made from. Changes of font, theme,
// chapter or slice need not clear the prepared pages: before one is used, the snapshot is compared
// with a fresh one, and a page that differs in anything is passed over.
struct DUVOFolivo::ReadyPage {
    std::shared_ptr<DUVOReaderVCtrl> page;
    int index = 0;
    std::size_t pageCount = 0;
    text::Range range;
    std::u16string text;
    bool localText = false;
    std::string chapterId;
    std::uint32_t txtMarkId = 0;
    ReaderTextSettings settings;
    std::shared_ptr<ReadingTheme> theme;

    // What the page was made from, as the reading screen sees it now.
    static ReadyPage of(int index, bool localText)
    {
        auto& layout = paginator();
        ReadyPage ready;
        ready.index = index;
        ready.pageCount = layout.pageCount();
        ready.range = layout.rangeOfPage(index);
        ready.text = layout.subStringWithRange(ready.range);
        ready.localText = localText;
        // Just one of the two identifiers is filled; the other keeps its default in both
        // snapshots, so sameAs can compare both without asking for the kind of book.
        if (localText)
            ready.txtMarkId = chapters().txtMarkId();
        else
            ready.chapterId = chapters().chapterId().value_or("");
        ready.settings = layout.currentSettings();
        ready.theme = ReadingThemeManager::shareReadingThemeManager().currentReadingTheme();
        return ready;
    }
    // The page itself is left out, since a fresh snapshot has none. Themes are compared by
    // pointer, so another theme object counts as a change.
    bool sameAs(const ReadyPage& now) const
    {
        return index == now.index && pageCount == now.pageCount && range.location == now.range.location
            && range.length == now.range.length && text == now.text && localText == now.localText
            && chapterId == now.chapterId && txtMarkId == now.txtMarkId
            && settings.fontSize == now.settings.fontSize && settings.rowspace == now.settings.rowspace
            && theme == now.theme;
    }
};

// Builds a page from the current layout without touching the reading position. That is why
// prepareNeighbours calls this and not makePage: a page prepared ahead has not been read yet. The
// layout must already be that of the page's chapter or slice.
std::shared_ptr<DUVOReaderVCtrl> DUVOFolivo::buildPage(int index)
{
    auto& layout = paginator();
    auto page = DUVOReaderVCtrl::make();
    page->setTotalPage(static_cast<int>(layout.pageCount()));
    page->setCurrentPage(index);
    page->setTextContent(layout.subStringWithRange(layout.rangeOfPage(index)), layout.frameOfPage(index));
    if (isLocalText())
        page->setTxtMarkId(chapters().txtMarkId());
    else
        page->setCurrentChapterId(chapters().chapterId().value_or(""));
    return page;
}

std::shared_ptr<DUVOReaderVCtrl> DUVOFolivo::makePage(int index)
{
    auto& layout = paginator();
    // Showing a page stores its start as the reading position.
    layout.setChapterOffset(index);
    if (auto ready = takeReadyPage(index))
        return ready;
    return buildPage(index);
}

// Answers the prepared page for this index if it is still valid, else null. In either case the
// list of prepared pages is empty afterwards, since its neighbours belonged to the page being
// left.
std::shared_ptr<DUVOReaderVCtrl> DUVOFolivo::takeReadyPage(int index)
{
    std::shared_ptr<DUVOReaderVCtrl> found;
    if (!m_readyPages.empty()) {
        // The snapshot copies the page's text, so it is taken only when there is something to
        // compare it with.
        auto now = ReadyPage::of(index, isLocalText());
        for (auto& ready : m_readyPages)
            if (ready->sameAs(now)) {
                found = ready->page;
                found->setPercentLabelText(); // a text file's length may be known by now
                break;
            }
    }
    // Let go of the others once the reader reads again, not in the tap.
    for (auto& ready : m_readyPages)
        if (ready->page != found)
            m_retiredPages.push_back(std::move(ready->page));
    m_readyPages.clear();
    return found;
}

// Drops the prepared pages and, in mode 2, plans new ones around the page now shown. The other
// modes keep no pages ahead, so retired pages are let go of at once.
void DUVOFolivo::scheduleNeighbours()
{
    m_readyPages.clear();
    if (pagemode() != 2) {
        m_retiredPages.clear();
        return;
    }
    // After the frame that shows the page.
    foundation::dispatchAfter(
        kNeighbourDelay, foundation::Queue::main(), weakCall(weakSelf(), &DUVOFolivo::prepareNeighbours));
}

// Builds and draws the pages on both sides of the current one, so that a turn in mode 2 only has
// to swap them in. All conditions are checked here and not when scheduling, because the screen,
// mode or book may have changed during the delay. Several quick turns schedule several calls; the
// first to build pages makes the later ones return at the last check.
void DUVOFolivo::prepareNeighbours()
{
    m_retiredPages.clear();
    auto current = currentReaderPage();
    if (m_left || m_layingOut || !current || !m_pageViewController || pagemode() != 2
        || !m_readyPages.empty())
        return;
    // Only while ChapterManager holds the page's own chapter or slice.
    if (isLocalText() ? current->txtMarkId() != chapters().txtMarkId()
                      : current->currentChapterId() != chapters().chapterId().value_or(""))
        return;
    const int k = current->currentPage();
    const int count = static_cast<int>(paginator().pageCount());
    const ui::Rect bounds = m_pageViewController->view()->bounds();
    // The next page comes first. Page 0 has no index -1 and the last page no successor; neighbours
    // in another chapter are not prepared, since reaching them would move ChapterManager.
    for (int index : { k + 1, k - 1 }) {
        if (index < 0 || index >= count)
            continue;
        // The snapshot is taken from the same layout that buildPage uses next, so the two agree.
        auto ready = std::make_shared<ReadyPage>(ReadyPage::of(index, isLocalText()));
        ready->page = buildPage(index);
        if (chapters().bookType() == ChapterManager::OnlineNovel)
            ready->page->readBookTags();
        auto pageView = ready->page->view();
        // The page needs its final size before it is drawn, or the drawing would not fit the
        // screen it is shown on.
        pageView->setFrame(bounds);
        pageView->setShouldRasterize(true);
        ui::Renderer::rasterize(*pageView);
        m_readyPages.push_back(std::move(ready));
    }
}

// Shows a page of the current layout without animation. makePage comes first and stores the page's
// start as the reading position, so callers must have chosen the chapter or slice and paginated
// before.
void DUVOFolivo::setPageVCtrl(int page)
{
    if (!m_pageViewController)
        return;
    auto made = makePage(page);
    // As after a turn, the page taken off is let go of once the reader reads.
    if (auto shown = currentReaderPage(); shown && pagemode() == 2)
        m_retiredPages.push_back(std::move(shown));
    m_pageViewController->setViewControllers(
        { std::move(made) }, ui::PageViewController::NavigationDirection::Forward, false, nullptr);
    // Mode 2 turns by taps and swipes alone; pageBeside likewise offers no neighbours in that
    // mode.
    if (pagemode() == 2)
        setScrollEnabled(false, *m_pageViewController);
    scheduleNeighbours();
}

// Finds the page whose half-open range holds the offset. With pages of 300 and 280 units, offset
// 299 is on page 0 and 300 on page 1, while 580 is past the end and falls back to page 0. The sum
// is taken in 64 bits, so a large location cannot wrap around.
int DUVOFolivo::findOffsetInNewPage(std::uint32_t offset)
{
    auto& layout = paginator();
    const auto count = static_cast<std::int64_t>(layout.pageCount());
    for (std::int64_t i = 0; i < count; ++i) {
        text::Range range = layout.rangeOfPage(i);
        auto location = static_cast<std::uint64_t>(range.location);
        if (location <= offset && offset < location + static_cast<std::uint64_t>(range.length))
            return static_cast<int>(i);
    }
    return 0;
}

// Answers a change of flip style. The new controller has no page yet, so initReader must follow;
// it finds the place again from the stored position.
void DUVOFolivo::resetPageVCtrl(const foundation::Notification&)
{
    initPageVCtrl();
    initReader();
}

// Shows the page holding m_readOffset in the layout as it is now; callers that changed the text's
// measure must paginate first.
void DUVOFolivo::resetPageVCtrl()
{
    std::uint32_t offset = m_readOffset;
    // m_readOffset counts from the start of the whole text, the pages from the start of the slice.
    // An offset of 0 with a slice starting at 20,000 wraps to 4,294,947,296, which no page holds,
    // so page 0 is shown.
    if (isLocalText()) // before the slice: wraps to no page
        offset -= static_cast<std::uint32_t>(chapters().txtSliceStart(chapters().txtMarkId()));
    int page = findOffsetInNewPage(offset);
    ReaderStateManager::sharedReaderStateManager().state = 4;
    setPageVCtrl(page);
}

// Null without a controller, before a page is set, or when the last controller shown is not a
// reader page; callers check for it.
std::shared_ptr<DUVOReaderVCtrl> DUVOFolivo::currentReaderPage() const
{
    if (!m_pageViewController || m_pageViewController->viewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<DUVOReaderVCtrl>(m_pageViewController->viewControllers().back());
}

// Gives the share read as a fraction of 1 with two decimals, not as a percentage. In a text of
// 100,000 units, page index 4 of 10 in a slice of 20,000 starting at 40,000 gives 0.4 + 0.2 * (5 /
// 10), so "0.50".
std::string DUVOFolivo::currentPagePercent()
{
    auto& book = chapters();
    const float length = static_cast<float>(book.txtContentLengthForDisplay());
    const float start = static_cast<float>(book.txtSliceStart(book.txtMarkId()));
    const float slice = static_cast<float>(book.contentStr() ? book.contentStr()->size() : 0);
    auto page = currentReaderPage();
    const float shown = static_cast<float>(page ? page->currentPage() + 1 : 1);
    const float pages = static_cast<float>(paginator().pageCount());
    const float value = start / length + (slice / length) * (shown / pages);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.2f", static_cast<double>(value));
    return buffer;
}

// Brings ChapterManager and the layout to the chapter or slice a page was made from. Nothing is
// laid out again when they are there already, so this is cheap to call before each move. It does
// not store a reading position.
void DUVOFolivo::returnToPage(const std::string& chapterId, std::uint32_t txtMarkId)
{
    auto& book = chapters();
    if (isLocalText()) {
        if (txtMarkId != book.txtMarkId()) {
            book.setTxtMarkId(txtMarkId);
            paginator().paginate();
        }
    } else if (chapterId != book.chapterId().value_or("")) {
        // Pages made without a chapter carry an empty identifier; it is turned back into no
        // chapter here.
        book.setChapterId(chapterId.empty() ? std::nullopt : std::optional<std::string>(chapterId));
        paginator().paginate();
    }
}

void DUVOFolivo::returnToPage(const DUVOReaderVCtrl& page)
{
    returnToPage(page.currentChapterId(), page.txtMarkId());
}

// Without a page on screen the book stays where it is and the answer is null.
std::shared_ptr<DUVOReaderVCtrl> DUVOFolivo::returnToPageOnScreen()
{
    auto page = currentReaderPage();
    if (page)
        returnToPage(*page);
    return page;
}

// Read from the layout rather than the store: a page built ahead for a turn
// the user abandoned has stored its own start since, and the store's copy
// may not have caught up with the last write yet.
std::uint32_t DUVOFolivo::positionOnScreen()
{
    // Must come before the range is read: the page's index means nothing in the layout of another
    // chapter or slice.
    auto page = returnToPageOnScreen();
    text::Range range
        = page ? paginator().rangeOfPage(page->currentPage()) : text::Range { text::Range::notFound, 0 };
    // The stored offset already counts from the start of the whole text, so it is returned without
    // adding the slice's start.
    if (range.location == text::Range::notFound)
        return offset32(chapters().readingOffset());
    auto position = static_cast<std::uint32_t>(range.location);
    // A page starting at 1,200 in a slice that starts at 20,000 gives 21,200.
    if (isLocalText())
        position += static_cast<std::uint32_t>(chapters().txtSliceStart(chapters().txtMarkId()));
    return position;
}

// Makes the page before or after page k, crossing into the next chapter or slice at the edges.
// Null tells the page controller that there is no page, which stops the turn. The book must
// already be at the chapter or slice that k belongs to.
std::shared_ptr<ui::ViewController> DUVOFolivo::neighbourPage(int k, bool forward)
{
    auto& book = chapters();
    auto& layout = paginator();
    if (!forward) {
        if (k < 1) {
            if (!isLocalText()) {
                auto state = book.preChapter();
                if (state == ChapterManager::PastLast)
                    return nullptr;
                if (state == ChapterManager::BeforeFirst) {
                    toast(kFirstPageToast);
                    return nullptr;
                }
            } else if (book.preTxtMark() == ChapterManager::StartReached) {
                toast(kFirstPageToast);
                return nullptr;
            }
            // The new chapter or slice is laid out before its pages are counted. Setting k to the
            // count makes k - 1 its last page, so going back enters it at the end.
            layout.paginate();
            k = static_cast<int>(layout.pageCount());
        }
        return makePage(k - 1);
    }
    if (static_cast<std::size_t>(k) >= layout.pageCount() - 1) {
        if (!isLocalText()) {
            auto state = book.nextChapter();
            if (state == ChapterManager::BeforeFirst)
                return nullptr;
            if (state == ChapterManager::PastLast) {
                // At the end of a printed book whose hasChapters is false, offLineDownload runs in
                // place of the toast, unless isDownLoadVIPChapter answers true.
                if (book.bookType() == ChapterManager::PrintedBook && !book.hasChapters()
                    && !isDownLoadVIPChapter())
                    offLineDownload();
                else
                    toast(kLastPageToast);
                return nullptr;
            }
        } else {
            auto move = book.nextTxtMark();
            if (move == ChapterManager::StartReached)
                return nullptr;
            if (move == ChapterManager::EndReached) {
                toast(kLastPageToast);
                return nullptr;
            }
        }
        // Lays out the chapter or slice just entered; k = -1 then makes k + 1 its first page.
        layout.paginate();
        k = -1;
    }
    return makePage(k + 1);
}

namespace {

// Makes the reverse side of a curled page, drawn from the given face. It remembers a page number
// and the chapter or slice ChapterManager holds now, so that pageBeside can go on from it later;
// the caller must have brought the book there first.
std::shared_ptr<PageBackVCtrl> backPage(int currentPage, int totalPage, ui::ViewController& face)
{
    auto back = std::make_shared<PageBackVCtrl>();
    back->currentPage = currentPage;
    back->totalPage = totalPage;
    if (chapters().bookType() == ChapterManager::LocalText)
        back->txtMarkId = chapters().txtMarkId();
    else
        back->currentChapterId = chapters().chapterId().value_or("");
    back->updateWithViewController(face);
    return back;
}

} // namespace

// Every request first brings ChapterManager back to the given page's chapter
// or slice: a turn begun and abandoned may have moved it to a neighbour, and
// the answer (and the position it stores) must come from the page given.
std::shared_ptr<ui::ViewController> DUVOFolivo::viewControllerBefore(
    ui::PageViewController&, ui::ViewController& given)
{
    return pageBeside(given, false);
}

std::shared_ptr<ui::ViewController> DUVOFolivo::viewControllerAfter(
    ui::PageViewController&, ui::ViewController& given)
{
    return pageBeside(given, true);
}

// Answers the page controller's request for a neighbour. No page is offered while the menu is up
// or a layout is running, nor in mode 2, where turns come from the flip methods. A request also
// closes the options sheet.
std::shared_ptr<ui::ViewController> DUVOFolivo::pageBeside(ui::ViewController& given, bool forward)
{
    if (m_showMenuState || m_layingOut || pagemode() == 2)
        return nullptr;
    closeOptionSettingViewController(nullptr);
    if (auto* front = dynamic_cast<DUVOReaderVCtrl*>(&given)) {
        returnToPage(*front);
        const int k = front->currentPage();
        if (pagemode() != 0)
            return neighbourPage(k, forward);
        // In the curl mode a back page lies between two fronts. After front 5 comes back 5, and
        // neighbourPage(5, true) then gives front 6. Before front 5 comes a back numbered 5 but
        // showing the face of page 4, and neighbourPage(5, false) gives front 4.
        if (forward)
            return backPage(k, static_cast<int>(paginator().pageCount()), given);
        auto previous = makePage(k - 1);
        return backPage(k, previous->totalPage(), *previous);
    }
    if (auto* back = dynamic_cast<PageBackVCtrl*>(&given)) {
        returnToPage(back->currentChapterId, back->txtMarkId);
        return neighbourPage(back->currentPage, forward);
    }
    return nullptr;
}

void DUVOFolivo::readerIntroduceAction()
{
    auto& defaults = foundation::UserDefaults::standard();
    if (defaults.boolForKey(kFirstOpenReaderViewKey))
        return;
    // Set before the picture is shown, so the introduction is not shown again even if it is never
    // tapped away.
    defaults.setBool(kFirstOpenReaderViewKey, true);
    ui::Rect screen = ui::Screen::main().bounds();
    auto overlay = std::make_shared<ui::ImageView>(ui::Rect { 0, -20, screen.width(), screen.height() + 20 });
    overlay->setImage(ui::Image::named(kIntroduceImageName));
    // Image views take no touches by default, and the tap that removes the picture needs them.
    overlay->setUserInteractionEnabled(true);
    auto weak = weakSelf();
    overlay->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(weakCall(weak, &DUVOFolivo::imgViewNOtiForTapGesture)));
    view()->addSubview(overlay);
    view()->bringSubviewToFront(overlay.get());
}

void DUVOFolivo::imgViewNOtiForTapGesture(ui::GestureRecognizer& recognizer)
{
    if (auto* overlay = recognizer.view())
        overlay->removeFromSuperview();
}

// ---- Taps, swipes and flips ----

void DUVOFolivo::tapGesture(ui::GestureRecognizer& recognizer)
{
    if (m_layingOut)
        return;
    // A tap that closes the options sheet does nothing else.
    if (closeOptionSettingViewController(nullptr))
        return;
    ui::Point p = recognizer.locationIn(view().get());
    const double w = view()->frame().width(), h = view()->frame().height();
    const double x = p.x, y = p.y;
    // In a view of 300 by 400, the middle is x between 100 and 200 and y between 100 and 300. It
    // toggles the menu.
    if (w / 3 < x && x < 2 * w / 3 && h / 4 < y && y < 0.75 * h) {
        showMenuView();
        return;
    }
    // The left column and the top strip up to two thirds of the width go back, the right column
    // and the rest of the bottom strip go on. Note the names: forwardFlip turns to the preceding
    // page and backwardFlip to the following one. With the menu up, these areas only close it.
    if ((x < 2 * w / 3 && y < h / 4) || (x < w / 3 && y > h / 4)) {
        m_showMenuState ? showMenuView() : forwardFlip();
        return;
    }
    if ((x > 2 * w / 3 && y < 0.75 * h) || (x > w / 3 && y > 0.75 * h))
        m_showMenuState ? showMenuView() : backwardFlip();
}

void DUVOFolivo::handleSwipes(ui::GestureRecognizer& recognizer)
{
    if (m_layingOut)
        return;
    // The cast holds because this handler is wired only to the two swipe recognizers made in
    // initPageVCtrl.
    auto& swipe = static_cast<ui::SwipeGestureRecognizer&>(recognizer);
    if (swipe.direction == ui::SwipeLeft)
        backwardFlip();
    else if (swipe.direction == ui::SwipeRight)
        forwardFlip();
}

// While the menu is up, touches on the two bars are left to the bars' own controls; only the strip
// between them reaches the tap and swipe recognizers.
bool DUVOFolivo::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch)
{
    if (!m_showMenuState)
        return true;
    const double y = touch.locationIn(view().get()).y;
    return y > kTopBarHeight && y < ui::Screen::main().bounds().height() - kBottomBarHeight;
}

// Puts a freshly made page on screen in the way the mode asks for. The direction only says which
// way the animation runs; the page has been chosen and its position stored already.
void DUVOFolivo::showFlipped(const std::shared_ptr<DUVOReaderVCtrl>& page, int currentIndex, bool forward)
{
    using Direction = ui::PageViewController::NavigationDirection;
    const Direction direction = forward ? Direction::Forward : Direction::Reverse;
    auto ended = weakCall(weakSelf(), &DUVOFolivo::fillPageWhoseTextArrived);
    switch (pagemode()) {
    case 0: {
        // The double-sided controller is given a front and a back together.
        auto back = backPage(currentIndex, static_cast<int>(paginator().pageCount()), *page);
        m_pageViewController->setViewControllers({ page, back }, direction, true, ended);
        break;
    }
    case 1:
        m_pageViewController->setViewControllers({ page }, direction, true, ended);
        break;
    default:
        // The page taken off is kept until prepareNeighbours runs, so that freeing it does not
        // slow down the turn.
        if (auto shown = currentReaderPage())
            m_retiredPages.push_back(std::move(shown));
        m_pageViewController->setViewControllers({ page }, direction, false, nullptr);
        scheduleNeighbours();
        break;
    }
}

// Turns to the preceding page. From page 0 it moves to the chapter or slice before; if that has 12
// pages, k becomes 12 and page 11 is shown. At the start of the book a toast appears and the
// current page stays.
void DUVOFolivo::forwardFlip()
{
    auto current = currentReaderPage();
    if (!current || m_layingOut)
        return;
    auto& book = chapters();
    auto& layout = paginator();
    int k = current->currentPage();
    // An abandoned turn may have left the managers at a neighbour, and the move must start from
    // the page on screen.
    returnToPage(*current);
    if (k < 1) {
        if (!isLocalText()) {
            auto state = book.preChapter();
            if (state == ChapterManager::PastLast)
                return;
            if (state == ChapterManager::BeforeFirst) {
                toast(kFirstPageToast);
                return;
            }
        } else if (book.preTxtMark() == ChapterManager::StartReached) {
            toast(kFirstPageToast);
            return;
        }
        layout.paginate();
        k = static_cast<int>(layout.pageCount());
    }
    // The old page's number is read from the page itself, since k may have been changed above.
    showFlipped(makePage(k - 1), current->currentPage(), false);
}

// Turns to the following page, the mirror of forwardFlip. After the last page it enters the next
// chapter or slice at page 0. The page number was taken from the page, and returnToPage makes the
// layout fit it before the two are compared.
void DUVOFolivo::backwardFlip()
{
    auto current = currentReaderPage();
    if (!current || m_layingOut)
        return;
    auto& book = chapters();
    auto& layout = paginator();
    int k = current->currentPage();
    returnToPage(*current);
    if (!isLocalText())
        current->setCurrentChapterId(book.chapterId().value_or(""));
    if (static_cast<std::size_t>(k) >= layout.pageCount() - 1) {
        if (isLocalText()) {
            auto move = book.nextTxtMark();
            if (move == ChapterManager::EndReached) {
                toast(kLastPageToast);
                return;
            }
            if (move == ChapterManager::StartReached)
                return;
        } else {
            auto state = book.nextChapter();
            if (state == ChapterManager::BeforeFirst)
                return;
            if (state == ChapterManager::PastLast) {
                if (isDownLoadVIPChapter() || book.bookType() != ChapterManager::PrintedBook
                    || book.hasChapters())
                    toast(kLastPageToast);
                else
                    offLineDownload();
                return;
            }
        }
        layout.paginate();
        k = -1;
    }
    showFlipped(makePage(k + 1), current->currentPage(), true);
}

// A turn that was given up leaves the old page in place, so nothing is filled in then.
void DUVOFolivo::didFinishAnimating(ui::PageViewController&, bool, const ui::ViewControllers&, bool completed)
{
    if (completed)
        fillPageWhoseTextArrived();
}

void DUVOFolivo::setScrollEnabled(bool enabled, ui::PageViewController& pageViewController)
{
    pageViewController.setScrollEnabled(enabled);
}

void DUVOFolivo::showMenuView() { showMenuViewAnimatedDuration(static_cast<float>(kMenuDuration)); }

// Toggles the bars, which are made on first use. State 1 of a bar means hidden and 0 shown, as the
// two branches use them. Showing asks only the top bar, hiding wants both shown, and in any other
// combination the call changes nothing. A duration of 0 is used by callers that need the bars gone
// at once.
void DUVOFolivo::showMenuViewAnimatedDuration(float duration)
{
    auto root = view();
    const double width = root->bounds().width(), height = root->bounds().height();
    const ui::Rect topFrame { 0, 0, width, kTopBarHeight };
    const ui::Rect bottomFrame { 0, height - kBottomBarHeight, width, kBottomBarHeight };
    if (!m_topView) {
        m_topView = MenuTopView::make(topFrame);
        m_topView->setDelegate(std::weak_ptr<MenuTopViewDelegate>(self()));
        root->addSubview(m_topView);
    }
    if (!m_bottomView) {
        m_bottomView = MenuBottomView::make(bottomFrame);
        root->addSubview(m_bottomView);
        m_bottomView->setDelegate(std::weak_ptr<MenuBottomViewDelegate>(self()));
    }
    auto& application = ui::Application::shared();
    if (m_topView->state() == 1) {
        returnToPageOnScreen(); // the progress is that of the page on screen
        root->bringSubviewToFront(m_bottomView.get());
        root->bringSubviewToFront(m_topView.get());
        m_bottomView->setTxtReadingLocation(std::strtof(currentPagePercent().c_str(), nullptr));
        // Set again on each showing, since the view's size may differ from when the bars were
        // made.
        m_topView->setFrame(topFrame);
        m_bottomView->setFrame(bottomFrame);
        application.setStatusBarHidden(false, true);
        m_topView->showToolBar(duration, [] {});
        m_bottomView->showToolBar(duration, [] {});
        m_showMenuState = true;
    } else if (m_topView->state() == 0 && m_bottomView->state() == 0) {
        application.setStatusBarHidden(true, true);
        m_topView->hideToolBar(duration, [] {});
        m_bottomView->hideToolBar(duration, [] {});
        m_showMenuState = false;
    }
}

// ---- Menus and settings ----

void DUVOFolivo::gotoPreviousChapter() { moveChapter(false); }

void DUVOFolivo::gotoNextChapter() { moveChapter(true); }

// The move starts from the chapter on screen, hence the return to it first. At either end of the
// book only a toast appears; otherwise the new chapter opens at its first page.
void DUVOFolivo::moveChapter(bool forward)
{
    returnToPageOnScreen();
    auto state = forward ? chapters().nextChapter() : chapters().preChapter();
    if (state == ChapterManager::PastLast) {
        toast(kLastChapterToast);
    } else if (state == ChapterManager::BeforeFirst) {
        toast(kFirstChapterToast);
    } else {
        paginator().paginate();
        setPageVCtrl(0);
    }
}

// Takes a slider value from 0 to 1. For chapters it picks a chapter, which opens at its first
// page; for a local text it picks a place in the whole text.
void DUVOFolivo::sliderValueDidChanged(float value, ChapterMessageView&)
{
    auto& book = chapters();
    auto& layout = paginator();
    if (!isLocalText()) {
        book.updateChapterID(value);
        layout.paginate();
        setPageVCtrl(0);
        return;
    }
    // Uses the exact length rather than the one for display, so this may have to wait until the
    // file has been read to its end.
    const float length = static_cast<float>(book.txtContentLenght());
    // The lower bound matters because converting a negative float to an unsigned integer is
    // undefined.
    auto offset = static_cast<std::uint32_t>(std::max(0.0f, length * value));
    if (value == 1.0f && offset != 0)
        offset -= 1; // the end of the slider names the file's last character
    // In a text of 50,000 units a value of 0.5 gives offset 25,000. If its slice starts at 20,000,
    // the page is looked up at 5,000 in that slice.
    book.setTxtMarkId(book.txtSliceOfOffset(offset));
    layout.paginate();
    int page = findOffsetInNewPage(offset - static_cast<std::uint32_t>(book.txtSliceStart(book.txtMarkId())));
    if (m_pageViewController)
        m_pageViewController->setViewControllers(
            { makePage(page) }, ui::PageViewController::NavigationDirection::Forward, false, nullptr);
}

void DUVOFolivo::callDrawerView()
{
    sendEvent(kListEvent);
    auto catalog = BookCatalogVCtrl::make();
    catalog->setDelegate(std::weak_ptr<BookCatalogDelegate>(self()));
    auto weak = weakSelf();
    presentViewController(catalog, true, [weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Runs once the catalogue is up, so the bars vanish behind it without animation. Hiding
        // the menu also hides the status bar, so it has to be shown after this step, not before.
        if (screen->m_showMenuState)
            screen->showMenuViewAnimatedDuration(0);
        ui::Application::shared().setStatusBarHidden(false);
    });
}

void DUVOFolivo::bookCatalogDidSelectedChapterId(BookCatalogVCtrl&, std::shared_ptr<ChapterInfo> chapter)
{
    // A missing chapter, or one without an identifier, becomes an empty string, which
    // jumpToChapter ignores.
    jumpToChapter(chapter ? chapter->chapterID().value_or("") : std::string());
}

void DUVOFolivo::jumpToChapter(const std::string& chapterId)
{
    if (chapterId.empty())
        return;
    chapters().setChapterId(chapterId);
    paginator().paginate();
    setPageVCtrl(0);
}

// Prefers the navigation controller, so that a sheet is presented over the whole stack; without
// one the screen presents it itself.
ui::ViewController& DUVOFolivo::sheetPresenter()
{
    if (auto* navigation = navigationController())
        return *navigation;
    return *this;
}

void DUVOFolivo::showOptionSettingViewController()
{
    if (m_showMenuState)
        showMenuViewAnimatedDuration(static_cast<float>(kMenuDuration));
    // The delayed step holds the screen until it has run.
    foundation::dispatchAfter(kOptionsDelay, foundation::Queue::main(), [screen = self()] {
        auto& presenter = screen->sheetPresenter();
        // Checked after the delay, not before it: the screen may have been left meanwhile, a
        // second call may have opened the sheet, or something else may be presented.
        if (screen->m_left || screen->m_optionViewController.lock() || presenter.presentedViewController())
            return;
        auto sheet = std::make_shared<OptionViewController>();
        sheet->view()->setFrame({ 0, 0, ui::Screen::main().bounds().width(), OptionViewController::kHeight });
        sheet->view()->setAlpha(0.96);
        screen->m_optionViewController = sheet;
        // The sheet's callbacks get a weak reference, so an open sheet does not keep the screen
        // alive.
        std::weak_ptr<DUVOFolivo> weak = screen;
        ui::SheetOptions options;
        options.duration = kOptionsDelay;
        options.dimAlpha = 0; // the book stays visible and undimmed under the sheet
        // Dismissal by tap does not pass through closeOptionSettingViewController, so the
        // reference to the sheet is dropped here.
        options.onDismissedByTap = [weak] {
            if (auto s = weak.lock())
                s->m_optionViewController.reset();
        };
        ui::SheetPresenter::present(
            presenter, sheet, true,
            [weak] {
                // Records the reading place once the sheet is up, unless it was closed in the
                // meantime. The font and spacing handlers go back to this place.
                if (auto s = weak.lock())
                    if (s->m_optionViewController.lock())
                        s->m_readOffset = s->positionOnScreen();
            },
            options);
    });
}

// Answers whether a sheet was open, which tapGesture uses to swallow the tap. The reference is
// dropped before the sheet is dismissed, so a second call during the animation finds nothing to
// close.
bool DUVOFolivo::closeOptionSettingViewController(std::function<void()> completion)
{
    auto sheet = m_optionViewController.lock();
    if (!sheet)
        return false;
    m_optionViewController.reset();
    m_readOffset = 0;
    // When dismiss answers false, the completion is queued on the main queue instead, so it does
    // not run inside this call.
    if (!ui::SheetPresenter::dismiss(*sheet, true, completion) && completion)
        foundation::Queue::main().async(std::move(completion));
    return true;
}

void DUVOFolivo::callShoreMore()
{
    if (m_showMenuState)
        showMenuViewAnimatedDuration(0);
    ReaderStateManager::sharedReaderStateManager().state = 4;
    sendEvent(kMoreEvent);
    auto page = std::make_shared<MoreSettingVCtrl>();
    if (auto* navigation = navigationController()) {
        navigation->setDelegate({});
        navigation->pushViewController(page, true);
    }
}

// Lays the text out in the new size and returns to m_readOffset, the place recorded when the
// options sheet opened. Using that fixed place for each step keeps the reader from drifting, as
// would happen if each new page start became the next starting point.
void DUVOFolivo::fontSizeDidChange()
{
    returnToPageOnScreen();
    paginator().paginate();
    resetPageVCtrl();
}

void DUVOFolivo::rowSpaceDidChange()
{
    returnToPageOnScreen();
    paginator().paginate();
    resetPageVCtrl();
}

// Tells two senders apart by the type in the user info; a missing or non-string type is ignored,
// as is an unknown one.
void DUVOFolivo::readingModeChanged(const foundation::Notification& notification)
{
    const auto& info = notification.userInfo;
    if (!info.is_object() || !info.contains(ReaderSettingManager::kTypeKey)
        || !info[ReaderSettingManager::kTypeKey].is_string())
        return;
    const auto type = info[ReaderSettingManager::kTypeKey].get<std::string>();
    if (type == ReaderSettingManager::kTypeReaderSettingManager) {
        // No place recorded by the sheet is relied on here, so the current one is taken. This must
        // happen before paginating, while the page's index still fits the layout, and the value is
        // cleared again after use.
        m_readOffset = positionOnScreen();
        paginator().paginate();
        resetPageVCtrl();
        m_readOffset = 0;
    } else if (type == ReaderSettingManager::kTypeOptionViewController) {
        // Sent from the options sheet, so the place recorded when the sheet opened is used and
        // kept for further changes.
        returnToPageOnScreen();
        paginator().paginate();
        resetPageVCtrl();
    }
}

// A theme changes neither text nor page breaks, so nothing is paginated. The page is still made
// anew, and pages prepared under another theme no longer match their snapshot.
void DUVOFolivo::backGroundThemeDidChange()
{
    showThemeBackground();
    resetPageVCtrl();
}
