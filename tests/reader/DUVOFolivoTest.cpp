#include "tests/reader/ReadingScreenFixture.h"

#include "app/APNotificationCenter.h"
#include "bookdata/DUVOWorkingFolderManager.h"
#include "reader/controls/OptionViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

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

TEST_F(DUVOFolivoTest, theBooksEndsShowATheirToastForOneSecond)
{
    storeNovel(2, 10);
    for (int style : { 0, 1 }) {
        RCChapterInfoManager::updateReadingTimeByBookId("7", "c0", 0);
        waitForWriters();
        openNovel7(style, 0);
        ASSERT_EQ(shown(), "c0:0");
        host.tap(kBottomLeft);
        advance(0.9);
        EXPECT_TRUE(visible(DUVOFolivo::kFirstPageToast));
        advance(0.2);
        EXPECT_FALSE(visible(DUVOFolivo::kFirstPageToast));
        EXPECT_EQ(shown(), "c0:0");
        // The page host's own gesture at the start gives the toast too.
        host.drag({ 30, 400 }, { 300, 400 }, 8, 0.2);
        advance(0.6);
        EXPECT_EQ(shown(), "c0:0");
        for (int i = 0; i < 20 && page()->currentChapterId() != "c1"; ++i)
            tap(kTopRight);
        for (int i = 0; i < 20 && !visible(DUVOFolivo::kLastPageToast); ++i) {
            host.tap(kTopRight);
            advance(0.5);
        }
        EXPECT_TRUE(visible(DUVOFolivo::kLastPageToast));
        const std::string last = shown();
        advance(1.1);
        EXPECT_FALSE(visible(DUVOFolivo::kLastPageToast));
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
        RCBookManager::defaultManager().writeBookTextWithBookID("7", "c0", chapterText(0, paragraphs));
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
