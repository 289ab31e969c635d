/*
 * Exercises the reading page from outside: header, page counter, battery, clock, the status area
 * with its button, and the colours by day and night. A test that shows a page first stores a book
 * with openBook, then calls showPage, which paginates the chapter, fills a page and puts its view
 * in the window. Pages are then driven by notifications and by changes to the shared reader state,
 * battery level and reachability, and the tests read labels, frames or screenshot pixels. That
 * state is shared between tests, so SetUp resets it before a book is opened and TearDown resets it
 * again.
 */
#include "reader/DUVOReaderVCtrl.h"

#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Unicode.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Device.h"
#include "reader/ChapterDownloading.h"
#include "reader/PaginateManager.h"
#include "reader/ReaderStateManager.h"
#include "reader/controls/ReadingThemeManager.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/reader/ReaderBarsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Written for these tests: a chapter of a quiet story about a ferry town.
const char* const kChapterBody
    = "　　渡口的雾在清晨最浓。老周把船推离石阶的时候，河面上还看不见对岸的柳树，只听得见水拍着船帮，一声慢过"
      "一声。</p>"
      "　　他在这条河上撑了三十年船，认得每一块暗礁，也认得每一个赶早集的人。卖豆腐的李婶总是第一个上船，竹篮"
      "里盖着湿布，"
      "说话时带着一股热气。她今天没有来，老周便多等了一会儿，直到太阳把雾烧出一个白亮的洞。</p>"
      "　　船到河心，风忽然转了方向。芦苇一齐弯下腰去，像是在向谁行礼。坐在船尾的少年抬起头，问他这河究竟有多"
      "深。"
      "老周笑了笑，说深的地方没人量过，浅的地方你脱了鞋就能走过去，可谁也不知道哪一步会踩空。</p>"
      "　　少年没再说话，只把背包抱得更紧了些。包里是一封信，信封上的字写得很用力，几乎要把纸划破。老周瞥了一"
      "眼，没有问。"
      "他见过太多揣着信过河的人，有的回来时笑着，有的再也没有回来。</p>"
      "　　靠岸的时候，雾已经散尽了。对岸的集市刚刚热闹起来，炸油条的香气顺着风飘到水面上。少年跳上石阶，回头"
      "冲他挥了挥手，"
      "转身便消失在人群里。老周把缆绳绕在木桩上，坐下来点了一袋烟，看着河水不紧不慢地往东流去。</p>"
      "　　午后，李婶终于来了。她说家里的母鸡下了一窝蛋，耽误了时辰。老周接过她递来的两个还温着的鸡蛋，揣进怀"
      "里，"
      "觉得这一天总算是完整了。</p>";

// Adds to the bars fixture what a reading page depends on: a known device, network, reader state
// and text settings. The pages a test makes are held here until TearDown.
class DUVOReaderVCtrlTest : public ReaderBarsFixture {
protected:
    void SetUp() override
    {
        ReaderBarsFixture::SetUp();
        // Pages read the battery level, reachability and reader state while they are built, so
        // these are reset here, before a test can call showPage.
        ui::Device::current().reset();
        net::Reachability::setOverride(true);
        state().updateState(0, "", "", false, false);
        state().setCatalogDownloadState(0);
        state().privateDownloadChapterQueue().clear();
        // A fixed text size keeps the page count independent of stored settings.
        PaginateManager::sharePaginateManager().setSettingsProvider([] {
            return ReaderTextSettings { 18, 0 };
        });
        // Reads the stored row at each call instead of capturing it, so a test that persists
        // another background or switches to night gets the new theme from currentReadingTheme.
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider([] {
            auto row = ReaderSettingManager::shareUserDataManager().readerSetting();
            return ReaderThemeSettings { row->theme(), row->backgroundColor() };
        });
        auto row = settings().readerSetting();
        row->setBrightness(0);
        settings().persistentReaderSetting(row);
    }
    void TearDown() override
    {
        // The pages go first: a living page reacts to changes of the catalogue state, and the
        // lines below change it.
        pages.clear();
        PaginateManager::sharePaginateManager().setSettingsProvider(nullptr);
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider(nullptr);
        state().updateState(0, "", "", false, false);
        state().setCatalogDownloadState(0);
        state().privateDownloadChapterQueue().clear();
        net::Reachability::reset();
        ui::Device::current().reset();
        ReaderBarsFixture::TearDown();
    }
    static ReaderStateManager& state() { return ReaderStateManager::sharedReaderStateManager(); }

    // Book "7" named "渡口" with five chapters, open at the third; its text
    // is stored unless `withBody` is false.
    void openBook(bool withBody)
    {
        RCBookInfoManager::createBookInfoWithParams({ { "id", "7" }, { "title", "渡口" } });
        waitForWriters();
        // Index 2 counts from zero, so the open chapter has the id "c2" while its title reads
        // "第3章". The body below must be written under that same id or the page would have no text.
        openNovel(5, 2);
        if (withBody) {
            EXPECT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID("7", "c2", kChapterBody));
        }
    }
    // A page as the reading screen makes it, shown in the key window.
    std::shared_ptr<DUVOReaderVCtrl> showPage(int index)
    {
        // The order matters: pageCount and stringOfPage describe the last paginate call, so
        // paginating comes first. An index of -1 is allowed and stands for the page before the
        // first one; it gets empty text because stringOfPage has no such page.
        auto& paginate = PaginateManager::sharePaginateManager();
        paginate.paginate();
        auto page = DUVOReaderVCtrl::make();
        page->setCurrentPage(index);
        page->setTotalPage(static_cast<int>(paginate.pageCount()));
        page->setTextContent(index < 0 ? std::u16string() : paginate.stringOfPage(index));
        page->setCurrentChapterId(chapters().chapterId().value_or(""));
        // Walks a copy of the list, since each removal changes the window's own list of subviews.
        // Clearing the window leaves one page on show, so taps and screenshots can't hit an older
        // one.
        for (auto& subview : std::vector(window->subviews()))
            subview->removeFromSuperview();
        page->view()->setFrame(window->bounds());
        window->addSubview(page->view());
        advance(0.1);
        // Keeps the page alive after the caller drops it. Some tests ignore the returned pointer
        // and still need the controller behind the view.
        pages.push_back(page);
        return page;
    }
    // Saved in the test's home; READER_SHOTS_DIR keeps copies.
    void save(const ui::Image& shot, const std::string& name)
    {
        EXPECT_TRUE(shot.writePng(home() / name));
        if (const char* dir = std::getenv("READER_SHOTS_DIR")) {
            EXPECT_TRUE(shot.writePng(std::filesystem::path(dir) / name));
        }
    }
    static void post(const char* name, foundation::Value userInfo = foundation::Value())
    {
        foundation::NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
    }
    // What a reader can tell about the status area, compared in one go. An empty title also stands
    // for a button that has no title set.
    struct Look {
        std::string tips;
        std::string title;
        bool enabled;
        bool spinner;
    };
    static void expectLook(const DUVOReaderVCtrl& page, const Look& look)
    {
        // Guards the dereferences below, as a page with body text has no button. A failure here
        // leaves this helper, not the test that called it.
        ASSERT_TRUE(page.purchaseButton());
        EXPECT_EQ(page.tipsLable()->text(), look.tips);
        EXPECT_EQ(page.purchaseButton()->titleForState(ui::ControlStateNormal).value_or(""), look.title);
        EXPECT_EQ(page.purchaseButton()->isEnabled(), look.enabled);
        EXPECT_EQ(page.activityView()->isAnimating(), look.spinner);
    }

    std::vector<std::shared_ptr<DUVOReaderVCtrl>> pages;
};

TEST_F(DUVOReaderVCtrlTest, counterReadsThePageOfTheChapterOrThePercentOfTheFile)
{
    struct Case {
        int page;
        std::size_t count;
        const char* expected;
    };
    // The page index counts from zero and the text from one, so 0 of 12 reads "1/12" and 11 reads
    // "12/12". Index -1 reads as the last page, also "12/12".
    for (const Case& c :
        std::initializer_list<Case> { { 0, 12, "1/12" }, { 11, 12, "12/12" }, { -1, 12, "12/12" } })
        EXPECT_EQ(DUVOReaderVCtrl::percentText(c.page, c.count), c.expected) << c.page;

    // 100,000 units (the tab put in front included); the second slice, page 5 of 10.
    const auto path = documents() / "WiFiBook" / "长夜.txt";
    std::filesystem::create_directories(path.parent_path());
    // The letters are ASCII, so 99,999 bytes are as many text units, and the tab makes 100,000.
    // The unnamed stream closes at the end of this statement, which puts the whole file on disk
    // before it is read.
    std::ofstream(path) << std::string(99999, 'a');
    chapters().setBookType(ChapterManager::LocalText);
    chapters().setTxtBookName("长夜.txt");
    chapters().setTxtMarkId(1);
    ASSERT_TRUE(chapters().readChapterContent());
    ASSERT_EQ(chapters().txtContentLenght(), 100000);
    // With slices of 20,000 units, mark 1 starts at 20,000 and page 5 of 10 adds half a slice:
    // 30,000 of 100,000 is 30.00%.
    EXPECT_EQ(DUVOReaderVCtrl::percentText(4, 10), "30.00%");
}

TEST_F(DUVOReaderVCtrlTest, headerShowsTheBookOnTheFirstPageAndTheChapterAfter)
{
    openBook(true);
    auto first = showPage(0);
    auto count = PaginateManager::sharePaginateManager().pageCount();
    // With a single page the first and last counters would both read "1/1" and the checks below
    // could not tell them apart.
    ASSERT_GT(count, 1u);
    EXPECT_EQ(first->chapterLabel()->text(), "渡口");
    EXPECT_EQ(first->percentLabel()->text(), "1/" + std::to_string(count));
    // Page -1 is not the first page, so it carries the chapter's title, and its counter shows the
    // last page.
    auto before = showPage(-1);
    EXPECT_EQ(before->chapterLabel()->text(), "第3章");
    EXPECT_EQ(before->percentLabel()->text(), std::to_string(count) + "/" + std::to_string(count));
    // A page with body text has no status area, and downloads leave it alone.
    EXPECT_FALSE(first->purchaseButton());
    post(DUVOReaderVCtrl::kDidFinishDownloadNotification);
    EXPECT_FALSE(first->purchaseButton());
}

TEST_F(DUVOReaderVCtrlTest, batteryFillFollowsTheLevel)
{
    openBook(true);
    ui::Device::current().setBatteryLevel(0.5f);
    auto page = showPage(1);
    EXPECT_TRUE(ui::Device::current().isBatteryMonitoringEnabled());
    // A full battery is 16.5 points wide, so a level of 0.5 gives 8.25. The height stays the same
    // at this level.
    EXPECT_DOUBLE_EQ(page->batteryFillView()->frame().width(), 8.25);
    EXPECT_DOUBLE_EQ(page->batteryFillView()->frame().height(), 7.5);
    struct Case {
        float level;
        double width;
    };
    // Levels of -1 and 0 draw a full bar just like 1; only a level in between scales it, as 0.2 ×
    // 16.5 = 3.3. The comparison needs a tolerance because 0.2f is not exact.
    for (const Case& c :
        std::initializer_list<Case> { { -1, 16.5 }, { 1, 16.5 }, { 0, 16.5 }, { 0.2f, 3.3 } }) {
        // The page is not rebuilt here: the change of level alone must resize the fill. Its left
        // edge stays at 1.1, so the bar shrinks from the right.
        ui::Device::current().setBatteryLevel(c.level);
        EXPECT_NEAR(page->batteryFillView()->frame().width(), c.width, 1e-5) << c.level;
        EXPECT_DOUBLE_EQ(page->batteryFillView()->frame().x(), 1.1);
    }
}

TEST_F(DUVOReaderVCtrlTest, clockChangesOnTheMinuteNotification)
{
    openBook(true);
    auto page = showPage(1);
    const auto shown = page->electricityLabel()->text();
    EXPECT_EQ(shown, foundation::DateFormatter::format(foundation::Date::now(), "HH:mm"));
    // A full minute is sure to change the "HH:mm" text, yet the label must keep the old time until
    // the notification arrives.
    advance(60);
    EXPECT_EQ(page->electricityLabel()->text(), shown);
    post(DUVOReaderVCtrl::kTimeCounterUpdateNotification);
    EXPECT_NE(page->electricityLabel()->text(), shown);
    EXPECT_EQ(page->electricityLabel()->text(),
        foundation::DateFormatter::format(foundation::Date::now(), "HH:mm"));
}

TEST_F(DUVOReaderVCtrlTest, statusAreaFollowsDownloadsAndTheCatalogue)
{
    openBook(false);
    auto page = showPage(0);
    // A chapter with no stored text starts in the loading look: spinner on, button disabled and
    // blank.
    expectLook(*page, { "", "", false, true });
    post(DUVOReaderVCtrl::kDidFinishDownloadNotification);
    expectLook(*page, { "需要购买后阅读", "购买", true, false });
    // The look is also written to the shared state, from which a later page can rebuild it.
    EXPECT_EQ(state().state, 3u);
    EXPECT_EQ(state().puchaseTitle, "购买");
    post(DUVOReaderVCtrl::kDidBeginDownloadNotification);
    expectLook(*page, { "", "", false, true });
    // An empty error becomes a single space as the tip, and the button still offers a retry.
    post(DUVOReaderVCtrl::kDidFailDownloadNotification, { { "error", "" } });
    expectLook(*page, { " ", "重试", true, false });
    post(DUVOReaderVCtrl::kDidFailDownloadNotification, { { "error", "服务器开小差了" } });
    expectLook(*page, { "服务器开小差了", "重试", true, false });

    // While the chapter is being downloaded, final looks wait.
    state().privateDownloadChapterQueue().push_back("c2");
    post(DUVOReaderVCtrl::kDidFinishDownloadNotification);
    expectLook(*page, { "服务器开小差了", "重试", true, false });
    state().privateDownloadChapterQueue().clear();

    // The catalogue download hides the area, its end shows it again.
    state().setCatalogDownloadState(1);
    EXPECT_TRUE(page->purchaseButton()->isHidden());
    EXPECT_TRUE(page->tipsLable()->isHidden());
    // State 0 alone does not bring the area back; it takes state 3 to show the button and spinner
    // view again.
    state().setCatalogDownloadState(0);
    EXPECT_TRUE(page->purchaseButton()->isHidden());
    state().setCatalogDownloadState(3);
    EXPECT_FALSE(page->purchaseButton()->isHidden());
    EXPECT_FALSE(page->activityView()->isHidden());

    // A page built under state 4 restores the remembered look; one built
    // after the page left the screen starts afresh.
    state().state = 4;
    // The remembered look is the last failure, because the finish notification sent while the
    // chapter was queued changed nothing.
    expectLook(*showPage(0), { "服务器开小差了", "重试", true, false });
    // Leaving the screen sets the state back to 0, so the next page falls back to the loading look
    // instead of restoring the failure.
    page->viewDidDisappear(false);
    EXPECT_EQ(state().state, 0u);
    expectLook(*showPage(0), { "", "", false, true });
    // Reachability is read when the page is built, so it is switched off before showPage. The page
    // then offers a retry without any notification.
    net::Reachability::setOverride(false);
    auto offline = showPage(0);
    expectLook(*offline, { "无网络连接", "重试", true, false });
    offline->hideLoading();
    EXPECT_TRUE(offline->purchaseButton()->isHidden());
}

// Answers every chapter request at once with a stored text.
class InstantDownloads : public ChapterDownloading {
public:
    void downloadBookCatalog(const std::string&, Handler, Fail, bool) override { }
    void chapterContent(const std::shared_ptr<ChapterInfo>&, Handler hander, Fail) override
    {
        // Calls back before returning, so the test can check its counters right after the tap. The
        // reply is an empty Value, and the count covers chapter requests alone.
        ++requests;
        hander(foundation::Value());
    }
    void getBookInfo(const std::string&, Handler, Fail) override { }
    int requests = 0;
};

TEST_F(DUVOReaderVCtrlTest, buyButtonPostsOnlyWhenItOffersToBuy)
{
    openBook(false);
    auto page = showPage(0);
    // Declared before the observation that captures it by reference, so the counter outlives it.
    int clicks = 0;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        DUVOReaderVCtrl::kPurchaseButtonDidClickNotification, [&](const auto&) { ++clicks; });
    page->buyChapter(); // the loading look: no title
    EXPECT_EQ(clicks, 0);
    post(DUVOReaderVCtrl::kDidFinishDownloadNotification);
    ASSERT_TRUE(host.tapText("购买"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(eventCount("read_buy"), 1);

    // Retry asks again for the chapter and announces its text.
    InstantDownloads downloads;
    ChapterDownloading::setShared(&downloads);
    int arrived = 0;
    auto success = foundation::NotificationCenter::defaultCenter().addObserver(
        DUVOReaderVCtrl::kContentDownloadSuccessNotification, [&](const auto&) { ++arrived; });
    // Posted without any user info: a missing error must still lead to the retry button.
    post(DUVOReaderVCtrl::kDidFailDownloadNotification);
    ASSERT_TRUE(host.tapText("重试"));
    ChapterDownloading::setShared(nullptr);
    EXPECT_EQ(downloads.requests, 1);
    EXPECT_EQ(arrived, 1);
    // Still 1: the same button was tapped twice, but under the title "重试" it must not announce a
    // purchase.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(eventCount("read_retry"), 1);
}

TEST_F(DUVOReaderVCtrlTest, pagesLookFinishedInEveryTheme)
{
    openBook(true);
    ui::Device::current().setBatteryLevel(0.7f);
    auto& themes = ReadingThemeManager::shareReadingThemeManager();
    // Builds a pixel test for one theme colour. The components run from 0 to 1, so they are scaled
    // to 255, and each channel may differ by less than 12.
    auto near = [](const ui::Color& c) {
        return [r = c.red * 255, g = c.green * 255, b = c.blue * 255](int pr, int pg, int pb) {
            return std::abs(pr - r) < 12 && std::abs(pg - g) < 12 && std::abs(pb - b) < 12;
        };
    };
    auto row = settings().readerSetting();
    for (int background = 0; background < 5; ++background) {
        SCOPED_TRACE(background);
        row->setBackgroundColor(background);
        // The row must be stored before showPage, because the theme provider reads the stored
        // settings and not this object.
        settings().persistentReaderSetting(row);
        // The first background is shot with the chapter's opening page and the others with the
        // second page, so both layouts are covered.
        auto page = showPage(background == 0 ? 0 : 1);
        auto shot = host.screenshot();
        ASSERT_EQ(shot->pixelWidth(), 750);
        save(*shot, "page-day-" + std::to_string(background) + ".png");
        auto theme = themes.currentReadingTheme();
        ASSERT_TRUE(theme && theme->articleColor);
        // Body text in the theme's colour fills the page; the footer is inked.
        EXPECT_GT(testsupport::inkedPixels(*shot, { 20, 80, 335, 500 }, 2, near(*theme->articleColor)), 3000);
        EXPECT_GT(
            testsupport::inkedPixels(*shot, { 300, 645, 70, 18 }, 2, near(*theme->topBottomTitleColor)), 10);
    }
    // Switches between day and night: this call turns night on, and the next one below turns it
    // off again.
    settings().changeReadingTheme();
    showPage(1);
    auto night = host.screenshot();
    save(*night, "page-night.png");
    auto theme = themes.currentReadingTheme();
    ASSERT_TRUE(theme && theme->theme == 1 && theme->articleColor);
    EXPECT_GT(testsupport::inkedPixels(*night, { 20, 80, 335, 500 }, 2, near(*theme->articleColor)), 3000);
    // The point at x = 10 lies left of the text area, which starts at 20, so it reads the bare
    // page colour.
    testsupport::expectProbes(*night, { { "dark page", 10, 500, { 30, 30, 32 } } }, 2, 20);

    settings().changeReadingTheme();
    // openBook stored text for the third chapter only, so moving to the fourth brings up the
    // status area.
    chapters().changeCurrentChapterIDWithIndex(3); // no text stored yet
    auto page = showPage(0);
    post(DUVOReaderVCtrl::kDidFinishDownloadNotification);
    advance(0.1);
    auto shot = host.screenshot();
    save(*shot, "page-purchase.png");
    // The orange button in the middle, its white title inked.
    testsupport::expectProbes(*shot, { { "button", 155, 334, { 239, 103, 71 } } }, 2, 30);
    EXPECT_EQ(page->tipsLable()->text(), "需要购买后阅读");
}

// The purchase tip is dark grey on a day page; on the dark night page it
// takes the night's text colour, or it could not be read.
TEST_F(DUVOReaderVCtrlTest, purchaseTipIsReadableOnTheNightPage)
{
    openBook(true);
    // Weighted brightness from 0 to 1; the weights add up to 1, so a grey keeps its own value. The
    // day tip, 51 of 255, gives 0.2, which would fail the 0.4 limit used for the night page.
    auto luminance = [](const ui::Color& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; };
    chapters().changeCurrentChapterIDWithIndex(3); // no text stored yet
    auto day = showPage(0);
    post(DUVOReaderVCtrl::kDidFinishDownloadNotification);
    EXPECT_EQ(day->tipsLable()->textColor(), ui::Color::rgb(51, 51, 51));

    settings().changeReadingTheme();
    auto theme = ReadingThemeManager::shareReadingThemeManager().currentReadingTheme();
    ASSERT_TRUE(theme && theme->theme == 1);
    // Built after the switch, so that the tip takes its colour from the night theme.
    auto night = showPage(0);
    post(DUVOReaderVCtrl::kDidFinishDownloadNotification);
    EXPECT_EQ(night->tipsLable()->text(), "需要购买后阅读");
    // Against the night page (#1e1e20 and about) the tip is light.
    EXPECT_GT(luminance(night->tipsLable()->textColor()), 0.4);
    settings().changeReadingTheme();
}

} // namespace
