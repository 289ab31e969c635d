/*
 * Drives the reading screen end to end against a local book service: buying a chapter or a printed
 * book, retrying a failed load, recharging, leaving a book that is not on the shelf, and sharing.
 * The fixture starts the service and points the app at it through an environment variable before a
 * screen opens. Tests then load the shop's catalogue or store a novel locally, open the screen,
 * tap the real controls and wait on the run loop for the result. Outcomes are read from the page,
 * the presented sheet or alert, the user's balance and the files and records on disk. Much of that
 * state is process-wide, so the teardown resets what the setup installed.
 */
#include "bookdata/BookServiceSettings.h"
#include "bookdata/DUVOWorkingFolderManager.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Unicode.h"
#include "platform/net/NetworkThread.h"
#include "platform/services/Analytics.h"
#include "platform/services/ShareService.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/SheetPresenter.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/PurchaseSheetFactory.h"
#include "purchases/PurchaseVCtrl.h"
#include "purchases/TuShuPurchaseVCtrl.h"
#include "reader/ReaderShare.h"
#include "reader/ReadingDownloadManager.h"
#include "tests/reader/ReadingScreenFixture.h"
#include "tools/bookservice/BookService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using bookservice::ScriptedReply;
using foundation::Value;
namespace fs = std::filesystem;

namespace {

// The reading screen over the book stand-in's shop, with the purchase sheets.
class ReadingScreenPurchaseTest : public ReadingScreenFixture {
protected:
    void SetUp() override
    {
        ReadingScreenFixture::SetUp();
        // Purchase tests count from this balance: a chapter leaves 95 and the printed book leaves
        // 40.
        DUVOApplication::sharedApplication().user()->currency_total = 100;
        m_service = std::make_unique<bookservice::BookService>(
            testsupport::sourceDir() / "tools" / "bookservice" / "data", home() / "shop-state.json");
        // The base URL is read only after a successful start. A failure here skips the rest of
        // SetUp and the test body, but TearDown still runs.
        ASSERT_NE(m_service->start(), 0);
        // The final 1 overwrites a value already in the environment, so the app asks this service
        // and not one configured outside the test.
        setenv(variable().c_str(), m_service->baseUrl().c_str(), 1);
        ChapterDownloading::setShared(&ReadingDownloadManager::shareReaderContentManager());
        PurchaseSheetFactory::install();
        services::ShareService::shared().reset();
    }
    void TearDown() override
    {
        ReadingScreenFixture::TearDown();
        m_service->stop();
        // Runs what is still queued on the loop after the service stopped, while the address
        // variable and the shared sheets are still in place.
        foundation::RunLoop::drain();
        unsetenv(variable().c_str());
        PurchaseSheets::setShared(nullptr);
        services::ShareService::shared().reset();
    }
    static std::string variable()
    {
        // Derived from the setting's own key, so SetUp and TearDown name the same variable the
        // settings code does.
        return foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key);
    }
    bookservice::BookService& service() { return *m_service; }
    // The book's catalogue from the shop, the screen opened at `chapterId`.
    void openShopBook(const std::string& bookId, BookType type, const std::string& chapterId)
    {
        chapters().setBookType(type);
        bool stored = false;
        ReadingDownloadManager::shareReaderContentManager().downloadBookCatalog(
            bookId, [&](const Value&) { stored = true; }, nullptr, false);
        // The catalogue has to be stored before the chapter id is set and the screen opens, since
        // the screen finds its chapter through it.
        ASSERT_TRUE(waitFor([&] { return stored; }));
        chapters().setBookEnterType(ChapterManager::Bookshelf);
        chapters().setBookId(bookId);
        chapters().setChapterId(chapterId);
        openScreen(0);
    }
    // The sheet over the navigation stack, once it has slid in.
    std::shared_ptr<ui::ViewController> sheetShown()
    {
        // Gives null while there is no container or the container has no child yet, so it can
        // serve as a wait condition. The sheet is the container's first child.
        auto container = navigation->presentedViewController();
        if (!container || container->childViewControllers().empty())
            return nullptr;
        return container->childViewControllers().front();
    }
    // Until the chapters the screen fetched ahead have arrived: one landing
    // after "不添加" would bring the book's folder back.
    static bool settleExchanges()
    {
        // Shared with the callback rather than captured by reference: if the wait gives up first,
        // the callback can still run after this function has returned.
        auto idle = std::make_shared<bool>(false);
        net::NetworkThread::shared().whenIdle([idle] { *idle = true; });
        bool reached = waitFor([idle] { return *idle; });
        // An idle network may still have left callbacks queued on the loop; they run here, before
        // the caller goes on.
        foundation::RunLoop::drain();
        return reached;
    }
    // A shelf page under the screen, so leaving has somewhere to go.
    void putShelfUnder()
    {
        navigation->setViewControllers({ std::make_shared<ui::ViewController>(), screen }, false);
        advance(0.1);
    }
    // The alert's dismissal runs its action; the screen leaves its stack once
    // any request that action makes is answered, and its pop is animated.
    bool waitUntilLeft()
    {
        advance(0.5);
        bool left = waitFor([&] { return navigation->topViewController() != screen; });
        advance(0.5);
        return left;
    }
    static std::string pageText(const DUVOReaderVCtrl& page)
    {
        return foundation::Unicode::toUtf8(page.textContent());
    }

    // Created in SetUp rather than with the fixture, because its state file lies under home().
    std::unique_ptr<bookservice::BookService> m_service;
};

TEST_F(ReadingScreenPurchaseTest, unboughtChapterIsBoughtFromItsSheetAndShownInPlace)
{
    openShopBook("30001", BookType::OnlineNovel, "3000106");
    // The page can still be null on early turns, so each step is checked before the next. The
    // button's title tells the purchase offer from the retry look, which uses the same button.
    ASSERT_TRUE(waitFor([&] {
        return page() && page()->purchaseButton()
            && page()->purchaseButton()->titleForState(ui::ControlStateNormal) == "购买";
    }));
    EXPECT_EQ(page()->tipsLable()->text(), "需要购买后阅读");
    ASSERT_EQ(screen->notiQueue().size(), 1u);

    host.tap(*page()->purchaseButton());
    advance(0.3);
    auto sheet = std::dynamic_pointer_cast<PurchaseVCtrl>(sheetShown());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->accountMoenyLable()->text(), "账户余额：100 阅读币");
    host.tap(*sheet->purchaseButton());
    // The text is looked for in the current page without reopening the screen, which is what shows
    // that the bought chapter replaced the offer in place.
    ASSERT_TRUE(waitFor([&] { return pageText(*page()).find("七座岛") != std::string::npos; }));
    advance(0.3);
    EXPECT_FALSE(navigation->presentedViewController());
    // 100 less the chapter's 5.
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->currency_total, 95);
    // The offer stays queued: the buy button could show it again.
    EXPECT_EQ(screen->notiQueue().size(), 1u);
}

TEST_F(ReadingScreenPurchaseTest, cutOffChapterShowsTheRetryLookAndTheRetryFillsThePage)
{
    // Queued before the screen opens, because opening it requests the chapter. The JSON stops
    // inside the content string, so its status of 1 must not be enough to make the chapter count
    // as loaded.
    service().queueReply(
        "book.getChapterContent", ScriptedReply::truncated(R"({"status":1,"content":"风车)"));
    openShopBook("30001", BookType::OnlineNovel, "3000102");
    ASSERT_TRUE(waitFor([&] { return page() && page()->tipsLable()->text() == "载入失败"; }));
    EXPECT_EQ(page()->purchaseButton()->titleForState(ui::ControlStateNormal), "重试");
    // Nothing of the cut answer may be stored, or the half chapter would pass for a downloaded
    // one.
    EXPECT_FALSE(RCBookManager::defaultManager().isExistBookTextWithBookID("30001", "3000102"));

    host.tap(*page()->purchaseButton());
    ASSERT_TRUE(waitFor([&] { return pageText(*page()).find("还差七枚") != std::string::npos; }));
    EXPECT_TRUE(RCBookManager::defaultManager().isExistBookTextWithBookID("30001", "3000102"));
}

TEST_F(ReadingScreenPurchaseTest, printedBookOfflineButtonOpensOnePrintedBookSheet)
{
    openShopBook("40001", BookType::PrintedBook, "4000101");
    screen->offLineDownload();
    ASSERT_TRUE(waitFor([&] { return sheetShown() != nullptr; }));
    advance(0.3);
    auto sheet = std::dynamic_pointer_cast<TuShuPurchaseVCtrl>(sheetShown());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->payMoneyLable()->text(), "应付金额：60 阅读币");
    // The buy button while it is open shows no second one.
    screen->readerPurchaseButtonDidClick(nullptr);
    advance(0.3);
    // Compares the pointers, so a second sheet that replaced the first would fail as well as one
    // stacked on it.
    EXPECT_EQ(sheetShown(), sheet);

    host.tap(*sheet->purchaseButton());
    // A printed book is stored as one text without chapters, so the purchase is complete once that
    // text can be read by book id alone.
    ASSERT_TRUE(waitFor([&] {
        return RCBookManager::defaultManager().getNoChaptersTushuBookTextWithBookID("40001").has_value();
    }));
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->currency_total, 40);
}

TEST_F(ReadingScreenPurchaseTest, chargeAsksForTheRechargePageFromTheReader)
{
    storeNovel(2, 10);
    openNovel7(0, 0);
    // Starts from 0 so that the reader's style found below can only come from handling the
    // notification.
    DUVOApplication::sharedApplication().setRechargeStyle(0);
    foundation::NotificationCenter::defaultCenter().post(
        PurchaseSheets::kDownloadChapterEventNotification, nullptr, Value { { "Event", "Charge" } });
    // The recharge page opens in a navigation controller of its own, from the reader's origin.
    EXPECT_EQ(DUVOApplication::sharedApplication().rechargeStyle(), DUVOApplication::RechargeFromReader);
    // Looked up from the window's root controller, not from the reader's navigation stack.
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(
        window->rootViewController()->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<MineRechargeVCtrl>(presented->topViewController()));
}

TEST_F(ReadingScreenPurchaseTest, leavingAnUnshelvedBookOffersTheShelf)
{
    struct Case {
        const char* name;
        std::string bookId;
        const char* answer;
        // When empty, the shop answers from its own data; when set, the reply is queued for
        // book.getInfo.
        std::optional<ScriptedReply> reply;
        bool shelved;
    };
    const Case cases[] = {
        { "not added", "30001", "不添加", std::nullopt, false },
        { "added", "30001", "添加到书架", std::nullopt, true },
        { "refused add still leaves", "30001", "添加到书架",
            ScriptedReply::json(Value { { "status", 0 }, { "message", "书籍已下架" } }), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The shelf record an earlier case added would keep the next one from being offered the
        // shelf, so each pass starts without it.
        RCBookInfoManager::deleteBookByIDs({ c.bookId });
        waitForWriters();
        if (c.reply)
            service().queueReply("book.getInfo", *c.reply);
        // A second book's folder next to the first: declining the shelf removes the opened book's
        // files and must leave this one alone.
        const fs::path other = DUVOWorkingFolderManager::defaultManager().bookPathWithBookID("99");
        ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID("99", "1", "别的书"));
        openShopBook(c.bookId, BookType::OnlineNovel, "3000101");
        ASSERT_TRUE(waitFor([&] { return pageText(*page()).find("盐田像一面") != std::string::npos; }));
        ASSERT_TRUE(settleExchanges());
        putShelfUnder();
        screen->goBack();
        advance(0.3);
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "建议您添加到书架，方便下次阅读。");
        ASSERT_TRUE(host.tapText(c.answer));
        ASSERT_TRUE(waitUntilLeft());
        waitForWriters();
        // Being on the shelf is judged by the book's record, so the refused add must leave none
        // although the screen has gone.
        EXPECT_EQ(RCBookInfoManager::getBookInfoByBookID(c.bookId) != nullptr, c.shelved);
        if (std::string(c.answer) == "不添加") {
            // Declining also clears what reading stored: the chapter records and the book's
            // folder.
            EXPECT_TRUE(RCChapterInfoManager::getAllChapterInfosByBookID(c.bookId).empty());
            EXPECT_FALSE(fs::exists(DUVOWorkingFolderManager::defaultManager().bookPathWithBookID(c.bookId)));
        }
        EXPECT_TRUE(fs::exists(other / "1.txt"));
        screen.reset();
    }
}

TEST_F(ReadingScreenPurchaseTest, notAddingABookWhoseIdIsNoFolderNameRemovesNoFolder)
{
    storeNovel(2, 10);
    openNovel7(0, 0);
    const fs::path books = DUVOWorkingFolderManager::defaultManager().bookFolderPath();
    // Joined to the books folder, ".." names its parent and "." the folder itself, so removing
    // either would take book 7 along; "a/b" is a nested path, not a single folder name.
    for (const char* id : { "..", ".", "a/b" }) {
        SCOPED_TRACE(id);
        chapters().setBookId(std::string(id));
        screen->showAddToShelfAlertView();
        advance(0.3);
        ASSERT_TRUE(host.tapText("不添加"));
        advance(0.6);
        EXPECT_TRUE(fs::exists(books / "7" / "c0.txt"));
    }
}

TEST_F(ReadingScreenPurchaseTest, leavingABookWithoutAnIdPopsTheScreen)
{
    storeNovel(2, 10);
    openNovel7(0, 0);
    // With the record gone and no id set, there is no book to offer, so going back has to pop the
    // screen without an alert.
    RCBookInfoManager::deleteBookByIDs({ "7" });
    waitForWriters();
    chapters().setBookId(std::nullopt);
    putShelfUnder();
    screen->goBack();
    EXPECT_TRUE(waitUntilLeft());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_NE(navigation->topViewController(), screen);
    screen.reset();
}

TEST_F(ReadingScreenPurchaseTest, sharingNamesTheBookAndReportsAFailure)
{
    // The url_id differs from the id, so the link expected below, ending in 63001.html, shows
    // which of the two it is built from.
    RCBookInfoManager::createBookInfoWithParams(Value { { "id", 30001 }, { "url_id", 63001 },
        { "title", "盐田与远帆" }, { "author", "沈青禾" }, { "vip", 1 } });
    waitForWriters();
    openShopBook("30001", BookType::OnlineNovel, "3000101");
    // Has to exist before the first share, whose event is expected at index 0.
    services::Analytics::Recorder counted;
    screen->share();
    auto* sheet = services::ShareService::shared().sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "推荐《盐田与远帆》一部非常好看的小说作品");
    EXPECT_EQ(sheet->text, "我正在看沈青禾的小说《盐田与远帆》，很不错哦！#kavo墨川#分享给大家");
    const std::string link = ReaderShare::serviceHost() + "/shuku/63001.html";
    EXPECT_EQ(sheet->urls[services::SharePlatform::QQ], link);
    EXPECT_EQ(sheet->texts[services::SharePlatform::Sina], sheet->text + link);
    EXPECT_EQ(sheet->imageName, "180.png");
    EXPECT_EQ(sheet->platforms.size(), 8u);

    services::ShareService::shared().choose(services::SharePlatform::Sms);
    struct Case {
        int code;
        bool hasData;
        bool failed;
    };
    // The code alone does not decide: 5050 without data shows no failure, while 5050 with data
    // does.
    for (Case c : { Case { 200, true, false }, Case { 5050, false, false }, Case { 5050, true, true },
             Case { 500, true, true } }) {
        SCOPED_TRACE(c.code);
        screen->share();
        // A new recorder for each pass, so a failure message from one case cannot count for the
        // next.
        testsupport::ShownMessages shown;
        services::ShareService::shared().finish(c.code, c.hasData);
        EXPECT_EQ(!shown.texts().empty() && shown.texts().back() == "分享失败", c.failed);
    }
    // The loop's further shares only append events, so the first two entries still belong to the
    // first share and its choice of Sms.
    auto events = counted.events();
    EXPECT_EQ(events[0], "read_share");
    EXPECT_EQ(events[1], "read_share_message");
}

} // namespace
