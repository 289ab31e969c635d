#include "tests/reader/ReadingScreenFixture.h"

#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/PersonalityWeightManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "bookdata/WeightActionRecord.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/Unicode.h"
#include "platform/host/Monkey.h"
#include "platform/text/Framesetter.h"
#include "reader/ChapterTextFormat.h"
#include "reader/controls/OptionViewController.h"
#include "shellui/APNotificationCenter.h"
#include "tests/support/KilledWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

namespace {

bool visible(const std::string& text)
{
    auto shown = APNotificationCenter::visibleIndicators();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
}

} // namespace

class DUVOFolivoTest : public ReadingScreenFixture { };

TEST_F(DUVOFolivoTest, opensAtThePageHoldingTheSavedOffset)
{
    storeNovel(3, 60);
    struct Case {
        std::int64_t offset;
        bool pastTheEnd;
    };
    for (Case c : { Case { 0, false }, Case { 1500, false }, Case { 2600, false }, Case { 1000000, true } }) {
        RCChapterInfoManager::updateReadingTimeByBookId("7", "c1", c.offset);
        waitForWriters();
        openNovel7(2, 1);
        ASSERT_TRUE(page());
        EXPECT_EQ(page()->currentChapterId(), "c1");
        auto range = PaginateManager::sharePaginateManager().rangeOfPage(page()->currentPage());
        if (c.pastTheEnd) {
            EXPECT_EQ(page()->currentPage(), 0) << "past the end shows the first page";
        } else {
            EXPECT_LE(range.location, c.offset) << c.offset;
            EXPECT_LT(c.offset, range.end()) << c.offset;
        }
        screen->goBack();
        screen.reset();
    }
}

TEST_F(DUVOFolivoTest, tapZonesTurnPagesAndToggleTheBars)
{
    storeNovel(3, 60);
    RCChapterInfoManager::updateReadingTimeByBookId("7", "c1", 1500);
    waitForWriters();
    openNovel7(2, 1);
    const int start = page()->currentPage();
    ASSERT_GT(start, 0);

    tap(kTopRight);
    EXPECT_EQ(page()->currentPage(), start + 1);
    tap(kBottomLeft);
    EXPECT_EQ(page()->currentPage(), start);

    tap(kCentre);
    EXPECT_TRUE(screen->showMenuState());
    ASSERT_TRUE(screen->topView());
    EXPECT_EQ(screen->topView()->state(), 0u);
    // With the bars shown a turning tap only hides them.
    tap({ 350, 300 });
    EXPECT_FALSE(screen->showMenuState());
    EXPECT_EQ(page()->currentPage(), start);
    tap(kCentre);
    tap(kCentre);
    EXPECT_FALSE(screen->showMenuState());
    EXPECT_EQ(screen->topView()->state(), 1u);
}

// A page made ahead of the tap reads the book's tags then; when it appears it
// still records the reading weight with them.
TEST_F(DUVOFolivoTest, aPageMadeAheadRecordsTheReadingWeightWhenItAppears)
{
    storeNovel(3, 60);
    RCBookInfoManager::createBookInfoWithParams(foundation::Value { { "id", 7 }, { "ptag", "12" } });
    RCChapterInfoManager::updateReadingTimeByBookId("7", "c1", 1500);
    waitForWriters();
    auto& weights = PersonalityWeightManager::defaultManager();
    weights.setReadingWeight(2);
    openNovel7(2, 1);
    advance(1); // the pages beside it are made
    weights.setReadingWeight(5);
    tap(kTopRight);
    waitForWriters();

    auto rows = RCCoreDataManager::defaultManager().managedObjectContext()->fetch(
        store::FetchRequest(WeightActionRecord::kEntityName));
    std::vector<std::string> recorded;
    for (const auto& row : rows.value())
        recorded.push_back(row->stringValue("chapterID").value_or("") + " "
            + row->stringValue("ptag").value_or("") + " "
            + std::to_string(row->integerValue("weight").value_or(0)));
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, (std::vector<std::string> { "c1 12 2", "c1 12 5" }));
}

TEST_F(DUVOFolivoTest, crossesChapterStartsAndEndsInEveryStyle)
{
    storeNovel(3, 30);
    for (int style : { 0, 1, 2 }) {
        SCOPED_TRACE("pagemode " + std::to_string(style));
        RCChapterInfoManager::updateReadingTimeByBookId("7", "c1", 0);
        waitForWriters();
        openNovel7(style, 1);
        ASSERT_EQ(shown(), "c1:0");
        // Taps: back across the start of c1, forward again.
        tap(kBottomLeft);
        chapters().setChapterId("c0");
        PaginateManager::sharePaginateManager().paginate();
        const int lastOfC0 = static_cast<int>(pageCount()) - 1;
        EXPECT_EQ(shown(), "c0:" + std::to_string(lastOfC0));
        tap(kTopRight);
        EXPECT_EQ(shown(), "c1:0");
        // Forward through c1 to the start of c2.
        for (int i = 0; i < 40 && page()->currentChapterId() == "c1"; ++i)
            tap(kTopRight);
        EXPECT_EQ(shown(), "c2:0");
        if (style != 2) {
            // The page host's own gesture, back across the start of c2.
            host.drag({ 30, 400 }, { 360, 400 }, 8, 0.2);
            advance(0.6);
            EXPECT_EQ(page()->currentChapterId(), "c1");
            EXPECT_GT(page()->currentPage(), 0);
            host.drag({ 360, 400 }, { 20, 400 }, 8, 0.2);
            advance(0.6);
            EXPECT_EQ(shown(), "c2:0");
        }
        screen->goBack();
        screen.reset();
    }
}

// On a desktop the wheel is the swipe: in the slide and no-animation styles
// the screen turns pages with its own swipes, and the wheel turned none.
TEST_F(DUVOFolivoTest, wheelTurnsPagesInEveryStyle)
{
    storeNovel(2, 30);
    for (int style : { 0, 1, 2 }) {
        SCOPED_TRACE("pagemode " + std::to_string(style));
        RCChapterInfoManager::updateReadingTimeByBookId("7", "c0", 0);
        waitForWriters();
        openNovel7(style, 0);
        ASSERT_EQ(shown(), "c0:0");
        ASSERT_GT(pageCount(), 2u);
        const struct {
            double dx, dy;
            const char* after;
        } steps[] = { { 0, 50, "c0:1" }, { 0, 50, "c0:2" }, { 0, -50, "c0:1" }, { 50, 0, "c0:2" },
            { -50, 0, "c0:1" } };
        for (const auto& step : steps) {
            EXPECT_TRUE(host.wheel(kCentre, step.dx, step.dy));
            advance(0.6);
            EXPECT_EQ(shown(), step.after) << step.dx << "," << step.dy;
        }
        // A small step is kept until the travel makes a turn.
        host.wheel(kCentre, 0, 20);
        advance(0.6);
        EXPECT_EQ(shown(), "c0:1");
        host.wheel(kCentre, 0, 20);
        advance(0.6);
        EXPECT_EQ(shown(), "c0:2");
        screen->goBack();
        screen.reset();
    }
}

TEST_F(DUVOFolivoTest, theBooksEndsShowTheirToastForOneSecond)
{
    // Shown by the turn that was refused, on screen until just before a
    // second has passed and gone at the second.
    auto shownForOneSecond = [&](const char* toast) {
        EXPECT_TRUE(visible(toast)) << "when the turn is refused";
        advance(0.999);
        EXPECT_TRUE(visible(toast)) << "just before a second";
        advance(0.001);
        EXPECT_FALSE(visible(toast)) << "at a second";
    };
    storeNovel(2, 10);
    for (int style : { 0, 1 }) {
        SCOPED_TRACE("pagemode " + std::to_string(style));
        RCChapterInfoManager::updateReadingTimeByBookId("7", "c0", 0);
        waitForWriters();
        openNovel7(style, 0);
        ASSERT_EQ(shown(), "c0:0");
        ASSERT_FALSE(visible(DUVOFolivo::kFirstPageToast));
        host.tap(kBottomLeft);
        shownForOneSecond(DUVOFolivo::kFirstPageToast);
        EXPECT_EQ(shown(), "c0:0");
        // The page host's own gesture at the start gives the toast too.
        host.drag({ 30, 400 }, { 300, 400 }, 8, 0.2);
        advance(0.6);
        EXPECT_EQ(shown(), "c0:0");
        for (int i = 0; i < 20 && page()->currentChapterId() != "c1"; ++i)
            tap(kTopRight);
        // Turns on until one is refused at the last page.
        std::string last;
        for (int i = 0; i < 40; ++i) {
            last = shown();
            host.tap(kTopRight);
            if (visible(DUVOFolivo::kLastPageToast))
                break;
            advance(0.6); // the turn ends
        }
        ASSERT_TRUE(visible(DUVOFolivo::kLastPageToast));
        shownForOneSecond(DUVOFolivo::kLastPageToast);
        EXPECT_EQ(shown(), last);
        screen->goBack();
        screen.reset();
    }
    EXPECT_GE(std::count(messages.texts().begin(), messages.texts().end(), DUVOFolivo::kFirstPageToast), 4);
}

TEST_F(DUVOFolivoTest, counterReadsFirstAndLastOfTwelvePages)
{
    // A chapter of exactly twelve pages on this screen.
    storeNovel(1, 1);
    int paragraphs = 30;
    for (; paragraphs < 400; ++paragraphs) {
        ASSERT_TRUE(
            RCBookManager::defaultManager().writeBookTextWithBookID("7", "c0", chapterText(0, paragraphs)));
        chapters().setBookId("7");
        chapters().setChapterId("c0");
        PaginateManager::sharePaginateManager().paginate();
        if (pageCount() == 12)
            break;
    }
    ASSERT_EQ(pageCount(), 12u);
    ui::Device::current().setBatteryLevel(0.5f);
    openNovel7(2, 0);
    EXPECT_EQ(page()->percentLabel()->text(), "1/12");
    EXPECT_DOUBLE_EQ(page()->batteryFillView()->frame().width(), 8.25);
    for (int i = 0; i < 11; ++i)
        tap(kTopRight);
    EXPECT_EQ(page()->percentLabel()->text(), "12/12");
}

TEST_F(DUVOFolivoTest, localTextFileOpensItsSliceAndShowsThePercentageRead)
{
    // 45,000 characters: slices of 20,000, 20,000 and 5,000.
    std::string body;
    for (int i = 0; body.size() < 45000 * 3; ++i)
        body += "河上起了雾，船慢慢靠岸。\n";
    const auto folder = documents() / "WiFiBook";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ferry.txt") << body;
    RCBookInfoManager::createWifiTranformTxtBookWithBookName("ferry.txt");
    waitForWriters();
    RCBookInfoManager::updateBookReadingLocation(40000, "ferry.txt");
    waitForWriters();

    chapters().setBookType(ChapterManager::LocalText);
    chapters().setBookEnterType(ChapterManager::Bookshelf);
    chapters().setTxtBookName("ferry.txt");
    openScreen(2);
    ASSERT_TRUE(page());
    EXPECT_EQ(shown(), "2:0") << "a location on a slice start opens that slice at page 0";

    auto& book = chapters();
    const float length = static_cast<float>(book.txtContentLenght());
    const float percent = (2 * 20000.0f / length) * 100.0f
        + (static_cast<float>(book.contentStr()->size()) / length) * (1.0f / static_cast<float>(pageCount()))
            * 100.0f;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%0.2f%%", static_cast<double>(percent));
    EXPECT_EQ(page()->percentLabel()->text(), expected);

    // Back across the slice start: the last page of slice 1.
    tap(kBottomLeft);
    EXPECT_EQ(page()->txtMarkId(), 1u);
    EXPECT_EQ(page()->currentPage() + 1, static_cast<int>(pageCount()));
}

// A font-size change lays the chapter out again and shows the page holding
// the passage that was on screen when the options sheet opened.
TEST_F(DUVOFolivoTest, threeFontSizeChangesKeepTheSameCharacterOnScreen)
{
    storeNovel(2, 80);
    RCChapterInfoManager::updateReadingTimeByBookId("7", "c0", 2345);
    waitForWriters();
    openNovel7(0, 0);
    screen->showOptionSettingViewController();
    advance(1);
    ASSERT_TRUE(screen->optionViewController());
    const std::uint32_t kept = screen->readOffset();
    auto range = PaginateManager::sharePaginateManager().rangeOfPage(page()->currentPage());
    EXPECT_EQ(kept, range.location);
    for (int size : { 22, 26, 14 }) {
        auto row = settings().readerSetting();
        row->setFontsize(size);
        settings().persistentReaderSetting(row);
        foundation::NotificationCenter::defaultCenter().post(
            OptionViewController::kFontSizeDidChangeNotification);
        advance(0.1);
        range = PaginateManager::sharePaginateManager().rangeOfPage(page()->currentPage());
        EXPECT_LE(range.location, kept) << size;
        EXPECT_LT(kept, range.end()) << size;
        EXPECT_EQ(screen->readOffset(), kept);
    }
    // A tap on the page only closes the sheet.
    const std::string before = shown();
    tap(kCentre);
    EXPECT_FALSE(screen->optionViewController());
    EXPECT_FALSE(screen->showMenuState());
    EXPECT_EQ(shown(), before);
}

TEST_F(DUVOFolivoTest, dayNightSwitchKeepsThePassage)
{
    storeNovel(1, 80);
    RCChapterInfoManager::updateReadingTimeByBookId("7", "c0", 3000);
    waitForWriters();
    openNovel7(1, 0);
    const auto before = PaginateManager::sharePaginateManager().rangeOfPage(page()->currentPage());
    settings().changeReadingTheme();
    advance(0.1);
    const auto after = PaginateManager::sharePaginateManager().rangeOfPage(page()->currentPage());
    EXPECT_EQ(after.location, before.location);
    EXPECT_EQ(screen->readOffset(), 0u);
}

// The scroll style asks for the previous page ahead of a drag across a
// chapter start; when the drag is abandoned the chapter model stays on the
// previous chapter. The next request must still answer from the page given.
TEST_F(DUVOFolivoTest, dragAbandonedAcrossAChapterStartThenForwardShowsTheRightPage)
{
    storeNovel(2, 40);
    openNovel7(1, 1);
    ASSERT_EQ(shown(), "c1:0");
    host.dragWithoutLift({ 100, 400 }, { 160, 400 }, 6, 0.3);
    host.touchMove({ 100, 400 });
    advance(0.2);
    host.touchUp({ 100, 400 });
    advance(0.6);
    EXPECT_EQ(shown(), "c1:0");
    EXPECT_EQ(chapters().chapterId().value_or(""), "c0") << "the abandoned request moved the model";

    host.drag({ 340, 400 }, { 40, 400 }, 8, 0.2);
    advance(0.6);
    EXPECT_EQ(shown(), "c1:1");
    EXPECT_EQ(readingChapter(), "c1");
    chapters().setChapterId("c1");
    PaginateManager::sharePaginateManager().paginate();
    EXPECT_EQ(storedOffset("c1"), PaginateManager::sharePaginateManager().rangeOfPage(1).location);
}

// After a drag abandoned across a chapter start the chapter model is left on
// the previous chapter; a re-layout and the chapter buttons must still act on
// the page shown.
TEST_F(DUVOFolivoTest, relayoutAndChapterButtonsAfterAnAbandonedDragActOnThePageShown)
{
    storeNovel(3, 40);
    openNovel7(1, 1);
    auto abandonBackwardDrag = [&] {
        host.dragWithoutLift({ 100, 400 }, { 160, 400 }, 6, 0.3);
        host.touchMove({ 100, 400 });
        advance(0.2);
        host.touchUp({ 100, 400 });
        advance(0.6);
        ASSERT_EQ(chapters().chapterId().value_or(""), "c0");
    };
    abandonBackwardDrag();
    auto row = settings().readerSetting();
    row->setFontsize(24);
    settings().persistentReaderSetting(row);
    foundation::NotificationCenter::defaultCenter().post(
        OptionViewController::kFontSizeDidChangeNotification);
    EXPECT_EQ(shown(), "c1:0");
    abandonBackwardDrag();
    screen->gotoNextChapter();
    EXPECT_EQ(shown(), "c2:0");
}

TEST_F(DUVOFolivoTest, helpOverlayShowsOnceAndGoesAtTheFirstTap)
{
    storeNovel(1, 30);
    foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, false);
    openNovel7(2, 0);
    auto overlay = std::dynamic_pointer_cast<ui::ImageView>(screen->view()->subviews().back());
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->image());
    EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey(DUVOFolivo::kFirstOpenReaderViewKey));
    tap(kCentre);
    EXPECT_FALSE(overlay->superview());
    EXPECT_FALSE(screen->showMenuState()) << "the first tap only takes the help away";
    screen->updateViewAfterTransitionFinished();
    EXPECT_NE(screen->view()->subviews().back(), overlay);
    EXPECT_FALSE(std::dynamic_pointer_cast<ui::ImageView>(screen->view()->subviews().back()));

    // Opened again: no help, and the first tap shows the bars.
    screen->goBack();
    screen.reset();
    openNovel7(2, 0);
    for (const auto& subview : screen->view()->subviews()) {
        auto image = std::dynamic_pointer_cast<ui::ImageView>(subview);
        EXPECT_FALSE(image && image->image() == ui::Image::named(DUVOFolivo::kIntroduceImageName));
    }
    tap(kCentre);
    EXPECT_TRUE(screen->showMenuState());
}

TEST_F(DUVOFolivoTest, chapterButtonsAndSliderOpenChapterStarts)
{
    storeNovel(4, 30);
    RCChapterInfoManager::updateReadingTimeByBookId("7", "c1", 1200);
    waitForWriters();
    openNovel7(2, 1);
    screen->gotoNextChapter();
    EXPECT_EQ(shown(), "c2:0");
    screen->gotoPreviousChapter();
    screen->gotoPreviousChapter();
    EXPECT_EQ(shown(), "c0:0");
    screen->gotoPreviousChapter();
    EXPECT_EQ(messages.texts().back(), DUVOFolivo::kFirstChapterToast);
    auto bubble = ChapterMessageView::loadFromNib();
    screen->sliderValueDidChanged(1.0f, *bubble);
    EXPECT_EQ(shown(), "c3:0");
    screen->gotoNextChapter();
    EXPECT_EQ(messages.texts().back(), DUVOFolivo::kLastChapterToast);
    screen->jumpToChapter("c1");
    EXPECT_EQ(shown(), "c1:0");
}

TEST_F(DUVOFolivoTest, leavingPostsDisappearanceAndClearsTheBook)
{
    storeNovel(1, 10);
    std::vector<bool> reading;
    DUVOFolivo::setPushReadingHook([&](bool flag) { reading.push_back(flag); });
    int disappeared = 0;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        DUVOFolivo::kWillDisappearNotification, [&](const foundation::Notification&) { ++disappeared; });
    auto root = std::make_shared<ui::ViewController>();
    navigation = DUVOBaseNavCtrl::make(root);
    window->setRootViewController(navigation);
    host::settle(host);
    chapters().setBookId("7");
    screen = DUVOFolivo::init();
    navigation->pushViewController(screen, true);
    host::settle(host);
    screen->updateViewAfterTransitionFinished();
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    screen->goBack();
    host::settle(host);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(disappeared, 1);
    EXPECT_FALSE(chapters().bookId());
    EXPECT_FALSE(screen->timer()->isValid());
    EXPECT_EQ(reading, (std::vector<bool> { true, false }));
    DUVOFolivo::setPushReadingHook(nullptr);
    screen.reset();
}

// Random taps, drags and swipes on the reading screen in one page-turn
// style, over bars, sheets, the catalogue and the pages pushed from it. A
// book left by the back button is opened again, as the shelf would. The
// three styles share 10,000 events.
// Each style runs in four parts of its own seed, so no one run is long.
class DUVOFolivoMonkeyTest : public DUVOFolivoTest,
                             public ::testing::WithParamInterface<std::tuple<int, int>> { };

TEST_P(DUVOFolivoMonkeyTest, monkeyRunsOnTheReadingScreen)
{
    const auto [style, part] = GetParam();
    storeNovel(6, 25);
    // Bitmaps at one pixel a point: the run is about what the screen does,
    // and page snapshots at scale 2 would make it several times longer.
    ui::Screen::main().setScale(1);
    setPagemode(style);
    auto root = std::make_shared<ui::ViewController>();
    navigation = DUVOBaseNavCtrl::make(root);
    window->setRootViewController(navigation);
    host::settle(host);
    auto reopen = [&] {
        chapters().setBookType(ChapterManager::OnlineNovel);
        chapters().setBookId("7");
        screen = DUVOFolivo::init();
        navigation->pushViewController(screen, false);
        host::settle(host);
        screen->updateViewAfterTransitionFinished();
    };
    reopen();
    host::MonkeyOptions options;
    options.seed = 11 + static_cast<unsigned>(style * 10 + part);
    // Each curl turn snapshots three pages; the curl takes its share of the
    // 10,000 events in fewer, slower ones. Eight parts a style keep each run
    // short on a loaded machine.
    options.events = style == 0 ? 250 : 500;
    options.check = [&](int) {
        if (navigation->isTransitioning() || navigation->presentedViewController())
            return true;
        if (!chapters().bookId() && navigation->topViewController() == root)
            reopen();
        if (!chapters().bookId())
            return true;
        auto shown = screen->currentReaderPage();
        return shown && shown->currentPage() >= 0 && shown->currentPage() < std::max(1, shown->totalPage());
    };
    auto report = host::runMonkey(host, options);
    EXPECT_TRUE(report.ok) << report.failure;
    EXPECT_EQ(report.events, options.events);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStyle, DUVOFolivoMonkeyTest, ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Range(0, 8)));

namespace {

constexpr const char* kKillHomeVariable = "READING_SCREEN_KILL_HOME";
constexpr const char* kKillPipeVariable = "READING_SCREEN_KILL_PIPE";

} // namespace

// Runs only as the child of the test below: turns pages of book "7" in the
// home it is given, reporting each turn once its position is in the store.
TEST_F(DUVOFolivoTest, turnsPagesUntilKilled)
{
    const char* givenHome = std::getenv(kKillHomeVariable);
    const int fd = testsupport::killedWriterPipe(kKillPipeVariable);
    if (!givenHome || fd < 0)
        GTEST_SKIP() << "started by killedWhileReadingReopensAtTheSamePage";
    foundation::AppHome::setRoot(givenHome);
    settings().setReaderSetting(nullptr);
    openNovel7(2, 0);
    for (long turn = 1; turn < 25; ++turn) {
        tap(kTopRight);
        waitForWriters();
        if (!testsupport::reportCount(fd, turn))
            return;
    }
}

TEST_F(DUVOFolivoTest, killedWhileReadingReopensAtTheSamePage)
{
    storeNovel(1, 200);
    waitForWriters();
    const auto run = testsupport::runAndKillWriter("DUVOFolivoTest.turnsPagesUntilKilled",
        { { kKillHomeVariable, home().string() } }, kKillPipeVariable, 6);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.killed) << "the reader stopped by itself after " << run.reported << " turns";

    foundation::AppHome::setRoot(home()); // the store is opened afresh, as at a restart
    settings().setReaderSetting(nullptr);
    chapters().closeBook();
    openNovel7(2, 0);
    ASSERT_TRUE(page());
    // The page of the last reported turn, or of the one under way at the kill.
    EXPECT_GE(page()->currentPage(), run.reported);
    EXPECT_LE(page()->currentPage(), run.reported + 1);
}

// A text file longer than what is read at opening shows its first page at
// once with the share read guessed, and the exact share once the scan of the
// whole file has ended.
TEST_F(DUVOFolivoTest, percentReadIsExactOnceTheWholeFileIsScanned)
{
    std::string body;
    while (body.size() < 1024 * 1024)
        body += "灯坊门口的铜灯亮了一夜，河上的雾慢慢散开，渡船又开始来回。\r\n";
    const auto folder = documents() / "WiFiBook";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "lamp.txt", std::ios::binary) << foundation::Gb18030::encode(body);
    RCBookInfoManager::createWifiTranformTxtBookWithBookName("lamp.txt");
    waitForWriters();
    bool scanned = false;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        ChapterManager::kLocalTextScannedNotification, [&](const foundation::Notification& n) {
            scanned = true;
            EXPECT_FALSE(n.userInfo.value(ChapterManager::kTextChangedKey, true));
        });

    chapters().setBookType(ChapterManager::LocalText);
    chapters().setBookEnterType(ChapterManager::Bookshelf);
    chapters().setTxtBookName("lamp.txt");
    openScreen(2);
    ASSERT_TRUE(page());
    EXPECT_EQ(shown(), "0:0");
    testsupport::waitFor([&] { return scanned; });
    ASSERT_TRUE(scanned);
    auto& book = chapters();
    const float length = static_cast<float>(book.txtContentLenght());
    const float percent = (static_cast<float>(book.contentStr()->size()) / length)
        * (1.0f / static_cast<float>(pageCount())) * 100.0f;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%0.2f%%", static_cast<double>(percent));
    EXPECT_EQ(page()->percentLabel()->text(), expected);
}

// A file that is valid UTF-8 for its first 2 MB and GB18030 after: the slice
// first shown may come from UTF-8; once the scan has read the whole file the
// screen shows what reading the file at once gives, reading its slice again
// when it had shown the other text.
TEST_F(DUVOFolivoTest, pageFromAnEncodingTheFileTurnsOutNotToBeInIsReadAgain)
{
    std::string bytes;
    while (bytes.size() < 2 * 1024 * 1024)
        bytes += "灯亮\n"; // also valid GB18030, as other characters
    bytes += foundation::Gb18030::encode("渡口");
    const std::u16string whole
        = ChapterTextFormat::normaliseLocalText(ChapterTextFormat::decodeLocalText(bytes));
    ASSERT_NE(whole.substr(0, 3), u"\t灯亮") << "read whole, the file is GB18030";
    const auto folder = documents() / "WiFiBook";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "mixed.txt", std::ios::binary) << bytes;
    RCBookInfoManager::createWifiTranformTxtBookWithBookName("mixed.txt");
    waitForWriters();
    bool scanned = false;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        ChapterManager::kLocalTextScannedNotification,
        [&](const foundation::Notification&) { scanned = true; });

    chapters().setBookType(ChapterManager::LocalText);
    chapters().setBookEnterType(ChapterManager::Bookshelf);
    chapters().setTxtBookName("mixed.txt");
    openScreen(2);
    testsupport::waitFor([&] { return scanned; }, 120);
    ASSERT_TRUE(scanned);
    waitForLayout();
    ASSERT_TRUE(page());
    EXPECT_EQ(shown(), "0:0");
    const std::u16string& shownText = page()->textContent();
    ASSERT_FALSE(shownText.empty());
    EXPECT_EQ(shownText, whole.substr(0, shownText.size()));
    EXPECT_EQ(chapters().readChapterContent(), whole.substr(0, 20000));
}

// A 50 MB local text file, written here (our own sentences, GB18030): the
// screen opens at once with the loading indicator and lays the slice out off
// the main thread, then shows the page holding the stored location.
TEST_F(DUVOFolivoTest, largeLocalTextFileIsLaidOutOffTheMainThread)
{
    const auto folder = documents() / "WiFiBook";
    std::filesystem::create_directories(folder);
    {
        std::string block;
        for (int i = 0; i < 200; ++i)
            block += "灯坊门口的铜灯亮了一夜，河上的雾慢慢散开，渡船又开始来回。\r\n";
        const std::string encoded = foundation::Gb18030::encode(block);
        std::ofstream out(folder / "big.txt", std::ios::binary);
        for (std::size_t written = 0; written < 50u * 1024 * 1024; written += encoded.size())
            out << encoded;
    }
    RCBookInfoManager::createWifiTranformTxtBookWithBookName("big.txt");
    waitForWriters();
    const std::uint32_t location = 12345678;
    RCBookInfoManager::updateBookReadingLocation(location, "big.txt");
    waitForWriters();

    chapters().setBookType(ChapterManager::LocalText);
    chapters().setTxtBookName("big.txt");
    setPagemode(0);
    screen = DUVOFolivo::init();
    navigation = DUVOBaseNavCtrl::make(screen);
    window->setRootViewController(navigation);
    host::settle(host);
    screen->updateViewAfterTransitionFinished();
    EXPECT_TRUE(screen->isLayingOut());
    EXPECT_FALSE(screen->currentReaderPage());
    ASSERT_FALSE(messages.texts().empty());
    EXPECT_EQ(messages.texts().back(), "") << "the loading indicator, without text";
    host.tap(kCentre); // taken by nothing while the slice is laid out
    EXPECT_FALSE(screen->showMenuState());

    waitForLayout(240);
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->txtMarkId(), location / 20000);
    auto range = PaginateManager::sharePaginateManager().rangeOfPage(page()->currentPage());
    EXPECT_LE(range.location, location % 20000);
    EXPECT_LT(location % 20000, range.end());
    EXPECT_TRUE(APNotificationCenter::visibleIndicators().empty());
}

// Pages that start inside a paragraph whose direction is set by an earlier
// word (Arabic and Hebrew among Chinese and English, our own sentences): each
// page draws the lines pagination measured for it, in their places, and the
// pages together draw every character exactly once, at every size and spacing.
TEST_F(DUVOFolivoTest, pageStartingInsideAMixedDirectionParagraphDrawsTheLinesPaginated)
{
    static const char* const kSentences[] = {
        "渡船在安静的早晨回到码头，老人把绳子系在石柱上。",
        "القارب يعود إلى الميناء في صباح هادئ، والصياد ينتظر قرب الماء. ",
        "הסירה חוזרת לנמל בבוקר שקט, והילדים רצים על הרציף. ",
        "The ferry comes back at dawn with 12 passengers and 3 baskets of fish. ",
        "في المساء تضيء المصابيح على الضفة الأخرى واحدا بعد واحد 2024. ",
        "הזקן חוצה את הנהר הזה שלושים שנה，对岸的灯一盏一盏亮起来。",
    };
    std::string text;
    for (int paragraph = 0; paragraph < 12; ++paragraph) {
        for (int i = 0; i < 5 + paragraph % 5; ++i)
            text += kSentences[(paragraph + i * (1 + paragraph % 2)) % 6];
        text += "</p>";
    }
    RCBookInfoManager::createBookInfoWithParams({ { "id", "7" }, { "title", "渡口" } });
    foundation::Value catalogue = foundation::Value::array();
    catalogue.push_back({ { "id", "c0" }, { "title", "第1章" } });
    RCChapterInfoManager::createChapterInfoWithCatalogs(catalogue, 0, "7");
    waitForWriters();
    ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID("7", "c0", text));

    for (int size : { 12, 18, 24, 30 })
        for (int rowspace : { 0, 1, 2 }) {
            SCOPED_TRACE("size " + std::to_string(size) + " rowspace " + std::to_string(rowspace));
            auto row = settings().readerSetting();
            row->setFontsize(size);
            row->setRowspace(rowspace);
            settings().persistentReaderSetting(row);
            RCChapterInfoManager::updateReadingTimeByBookId("7", "c0", 0);
            waitForWriters();
            openNovel7(2, 0);
            auto& layout = PaginateManager::sharePaginateManager();
            const text::Rect box = layout.pageBox();
            const std::u16string chapter = chapters().readChapterContent().value_or(u"");
            // The chapter laid out whole, as pagination measures it.
            text::Framesetter measured(PaginateManager::attributedPage(chapter, true,
                static_cast<std::int64_t>(foundation::Unicode::toUtf16("第1章").size()),
                layout.currentSettings()));
            std::int64_t drawnUpTo = 0;
            for (std::size_t turn = 0; turn < layout.pageCount(); ++turn) {
                SCOPED_TRACE("page " + std::to_string(turn));
                ASSERT_TRUE(page());
                ASSERT_EQ(static_cast<std::size_t>(page()->currentPage()), turn);
                const text::Range range = layout.rangeOfPage(page()->currentPage());
                EXPECT_EQ(range.location, drawnUpTo);
                const auto& drawn = page()->readerView()->textFrame();
                ASSERT_TRUE(drawn);
                const text::Frame cut = measured.createFrame(range.location, box);
                ASSERT_EQ(drawn->lines().size(), cut.lines().size());
                for (std::size_t i = 0; i < cut.lines().size(); ++i) {
                    const auto& line = drawn->lines()[i];
                    const auto& expected = cut.lines()[i];
                    EXPECT_EQ(line.range.location - drawn->visibleRange().location + range.location,
                        expected.range.location);
                    EXPECT_EQ(line.range.length, expected.range.length);
                    EXPECT_NEAR(line.baseline, expected.baseline, 0.01);
                    EXPECT_NEAR(line.laid->x, expected.laid->x, 0.01) << "line " << i;
                }
                EXPECT_EQ(drawn->visibleRange().length, range.length);
                EXPECT_LE(drawn->usedHeight(), box.height + 0.01);
                drawnUpTo = range.end();
                if (turn + 1 < layout.pageCount())
                    tap(kTopRight);
            }
            EXPECT_EQ(drawnUpTo, static_cast<std::int64_t>(chapter.size()));
            screen->goBack();
            screen.reset();
        }
}
