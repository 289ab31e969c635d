/*
 * Runs the download manager against a book service with scripted replies and checks requests from
 * three sides: what was sent, what the handlers or notifications reported, and what stayed behind
 * in files, records and balance. A test usually opens a chapter, queues a reply if the service's
 * ordinary one will not do, starts the request and waits for a result. Where the number of calls
 * matters, the main queue is drained afterwards so that a late second call is still counted. The
 * service keeps its own coins; balance() is the app's last known amount, and the two can differ.
 */
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/PersonalityWeightManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "bookdata/WeightActionRecord.h"
#include "tests/reader/ShopFixture.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

class ReadingDownloadManagerTest : public ShopFixture {
protected:
    RCBookManager& books = RCBookManager::defaultManager();

    // Only existence counts here: an empty file is a text too, which one of the cases below makes
    // use of.
    bool hasText(const std::string& bookId, const std::string& chapterId)
    {
        return books.isExistBookTextWithBookID(bookId, chapterId);
    }
    // The chapter-text requests that would buy ("1") or only ask the price ("0").
    std::vector<std::string> contentRequests()
    {
        // Each entry is the chapter id, a colon and is_buy, so an order for chapter 3000106 reads
        // "3000106:1". A missing parameter leaves its side empty.
        std::vector<std::string> kinds;
        for (auto& request : requestsOf("book", "getChapterContent"))
            kinds.push_back(request.param.value("chapter_id", "") + ":" + request.param.value("is_buy", ""));
        return kinds;
    }
};

// A chapter's id follows from its place in the catalogue: index 5 is 3000106, a VIP chapter for 5
// coins. Nothing here turns automatic purchase on, so the request must end in an offer, not in a
// purchase.
TEST_F(ReadingDownloadManagerTest, vipChapterWithoutAutomaticPurchaseOnlyAsksThePrice)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    ASSERT_TRUE(chapter);
    PostedNotifications posted({ ReadingDownloadManager::kDidBeginDownloadNotification,
        ReadingDownloadManager::kDidFinishDownloadNotification,
        ReadingDownloadManager::kShowPurchaseNotification });
    bool delivered = false;
    downloads().chapterContent(
        chapter, [&](const Value&) { delivered = true; }, nullptr);
    // The offer comes after the finish notification, so waiting for all three lets the order be
    // compared below.
    ASSERT_TRUE(waitFor([&] { return posted.posted.size() == 3; }));

    EXPECT_EQ(contentRequests(), std::vector<std::string> { "3000106:0" });
    EXPECT_EQ(posted.names(),
        (std::vector<std::string> { "ReadingManagerDidBeginDownload", "ReadingManagerDidFinishDownload",
            "ShowPurchaseViewController" }));
    const Value& offer = posted.posted.back().userInfo;
    EXPECT_EQ(offer.value("chapterID", ""), "3000106");
    EXPECT_EQ(offer["bookChapterMsg"].value("price", ""), "5");
    EXPECT_EQ(offer["bookChapterMsg"].value("currency", -1), 100);
    // Neither the text nor a file may come out of a price question, and the chapter leaves the
    // download list so that it can be asked for again.
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(hasText(kNovel, "3000106"));
    EXPECT_FALSE(ReaderStateManager::sharedReaderStateManager().isCurrentChapterDownloading());
}

TEST_F(ReadingDownloadManagerTest, automaticPurchaseBuysStoresBalanceAndRecordsTheBuyWeight)
{
    PersonalityWeightManager::defaultManager().setBuyWeight(3);
    // The automatic purchase is read from the book's record, so the write has to be finished
    // before the chapter is asked for.
    RCBookInfoManager::createBookInfoWithParams(
        Value { { "id", 30001 }, { "vip", 1 }, { "autoBuy", 1 }, { "ptag", "12" } });
    waitForWriters();
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    std::string text;
    downloads().chapterContent(
        chapter, [&](const Value& value) { text = value.get<std::string>(); }, nullptr);
    ASSERT_TRUE(waitFor([&] { return !text.empty(); }));
    waitForWriters();

    // With automatic purchase on, the buying request goes out directly, without a price question
    // first.
    EXPECT_EQ(contentRequests(), std::vector<std::string> { "3000106:1" });
    EXPECT_NE(text.find("七座岛"), std::string::npos);
    EXPECT_EQ(books.getBookTextWithBookID(kNovel, "3000106"), text);
    EXPECT_EQ(balance(), 95);
    auto rows = RCCoreDataManager::defaultManager().managedObjectContext()->fetch(
        store::FetchRequest(WeightActionRecord::kEntityName));
    ASSERT_EQ(rows.value().size(), 1u);
    EXPECT_EQ(rows.value()[0]->stringValue("chapterID"), "3000106");
    EXPECT_EQ(rows.value()[0]->integerValue("weight"), 3);
    EXPECT_FALSE(ReaderStateManager::sharedReaderStateManager().isCurrentChapterDownloading());
}

// A purchase reply's balance is taken only as a whole amount from 0 up: junk
// text, a fraction, a negative or out-of-range number, a boolean keep the
// last good balance (they read as 12, 3, -5, 0 and 1).
TEST_F(ReadingDownloadManagerTest, purchaseReplyWithABalanceThatIsNoWholeAmountKeepsTheLastOne)
{
    RCBookInfoManager::createBookInfoWithParams(
        Value { { "id", 30001 }, { "vip", 1 }, { "autoBuy", 1 }, { "ptag", "12" } });
    waitForWriters();
    // Each value is pasted into the JSON as it stands, so the first carries its own quotes.
    // 9223372036854775808 is 2 to the 63rd, one more than a signed 64-bit integer holds.
    const char* currencies[] = { R"("12abc")", "3.5", "-5", "1e20", "9223372036854775808", "true" };
    // The six replies use the chapters at index 5 to 10, ids 3000106 to 3000111.
    int index = 5;
    for (const char* currency : currencies) {
        SCOPED_TRACE(currency);
        // A chapter of its own each time, so the text is asked for again.
        auto chapter = open(kNovel, BookType::OnlineNovel, index++);
        ASSERT_TRUE(chapter);
        const std::string body
            = std::string(R"({"status":1,"content":"七座岛","message":"","currency":)") + currency + "}";
        service().queueReply("book.getChapterContent", ScriptedReply::text(body, "application/json"));
        std::string text;
        downloads().chapterContent(
            chapter, [&](const Value& value) { text = value.get<std::string>(); }, nullptr);
        ASSERT_TRUE(waitFor([&] { return !text.empty(); }));
        // The purchase itself succeeds and the text is delivered; only the balance in the reply is
        // passed over, so 100 stays.
        EXPECT_EQ(balance(), 100);
    }
}

// The automatic-purchase setting is read only once the service asks for a
// purchase; a chapter the record calls free may still be for sale there.
TEST_F(ReadingDownloadManagerTest, freeChapterTheServiceWantsBoughtFollowsAutomaticPurchase)
{
    // Off first: the bought text is kept, and would answer at once.
    for (bool autoBuy : { false, true }) {
        SCOPED_TRACE(autoBuy ? "automatic purchase on" : "automatic purchase off");
        // Both rounds use the same chapter, so the requests of the first must not show up in the
        // second's list.
        service().clearRequests();
        shelve(kNovel, autoBuy);
        auto chapter = open(kNovel, BookType::OnlineNovel, 1);
        ASSERT_TRUE(chapter);
        ASSERT_EQ(chapter->is_vip().value_or(0), 0);
        // This refusal answers one request. A further one gets the service's ordinary reply, which
        // has the text.
        service().queueReply("book.getChapterContent",
            ScriptedReply::json(Value { { "status", 0 }, { "message", "本章需要购买" } }));
        // Both handlers raise the same counter, so a success followed by a failure would show as
        // 2.
        int calls = 0;
        std::string text, message;
        downloads().chapterContent(
            chapter,
            [&](const Value& value) {
                ++calls;
                text = value.get<std::string>();
            },
            [&](const std::string& why, const Value&) {
                ++calls;
                message = why;
            });
        ASSERT_TRUE(waitFor([&] { return calls > 0; }));
        foundation::RunLoop::drain();

        EXPECT_EQ(calls, 1);
        if (autoBuy) { // the purchase offer asked for, which brings the text
            // The request with 1 meets the refusal; the one with 0 then brings the text, and the
            // refusal is not passed on to the caller.
            EXPECT_EQ(contentRequests(), (std::vector<std::string> { "3000102:1", "3000102:0" }));
            EXPECT_FALSE(text.empty());
        } else {
            EXPECT_EQ(contentRequests(), std::vector<std::string> { "3000102:1" });
            EXPECT_EQ(message, "本章需要购买");
        }
    }
}

TEST_F(ReadingDownloadManagerTest, printedBookSoldWholeLeadsToThePrintedBookOffer)
{
    auto chapter = open(kPrinted, BookType::PrintedBook, 1);
    ASSERT_TRUE(chapter);
    PostedNotifications posted({ ReadingDownloadManager::kShowPurchaseNotification });
    // Both handlers may be null; the offer then reaches the reader through the notification alone.
    downloads().chapterContent(chapter, nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return !posted.posted.empty(); }));

    const Value& offer = posted.posted.front().userInfo;
    EXPECT_EQ(offer.value("bookID", ""), kPrinted);
    // A book sold whole puts its data under tuShuChapterMsg where a novel's chapter has
    // bookChapterMsg, so a listener can tell the two offers apart.
    EXPECT_FALSE(offer.contains("bookChapterMsg"));
    EXPECT_EQ(offer["tuShuChapterMsg"]["data"].value("title", ""), "纸墨小记");
    EXPECT_EQ(offer["tuShuChapterMsg"]["data"].value("has_buy", -1), 0);
    EXPECT_EQ(requestsOf("tushu", "info").size(), 1u);
    EXPECT_FALSE(hasText(kPrinted, "4000102"));
}

// A reader's chapter request used to end without any call when there was no
// record, no network, a request already under way, a success without a text
// or a purchase offer instead of the text, and twice for an empty file. The
// engine marks chapters as asked for until it hears back, so each must end
// in exactly one call.
TEST_F(ReadingDownloadManagerTest, chapterRequestsThatEndedWithoutACallbackEndInExactlyOne)
{
    auto& state = ReaderStateManager::sharedReaderStateManager();
    // A case passes with one call of either handler; delivered says whether it has to bring a
    // non-empty text.
    struct Case {
        const char* name;
        int index; // in the catalogue; -1 for no record
        std::function<void()> arrange;
        bool delivered;
        bool stillAsked = false; // by the request the test made up
    };
    // The order matters. The cases that leave index 1 without a text come before the free chapter,
    // whose stored text would answer them at once, and the last case changes the automatic
    // purchase and the coins for good.
    const Case cases[] = {
        { "no record", -1, [] {}, false },
        { "no network", 1, [] { net::Reachability::setOverride(false); }, false },
        { "already under way", 1, [&] { state.addCurrentDownloadChapter(); }, false, true },
        { "success without a text", 1,
            [&] {
                service().queueReply(
                    "book.getChapterContent", ScriptedReply::json(Value { { "status", 1 } }));
            },
            false },
        { "must be bought", 5, [] {}, false },
        { "a free chapter", 1, [] {}, true },
        { "an empty file", 2,
            [&] {
                // The file is there but has nothing in it. The case expects a non-empty text, so
                // the request may not be content with the file and has to fetch the chapter.
                auto path
                    = DUVOWorkingFolderManager::defaultManager().bookChapterPathWithBookID(kNovel, "3000103");
                std::filesystem::create_directories(path.parent_path());
                std::ofstream(path).flush();
                ASSERT_TRUE(books.isExistBookTextWithBookID(kNovel, "3000103"));
            },
            true },
        { "automatic purchase refused, the offer instead", 5,
            [&] {
                // With no coins the purchase is refused and an offer follows; the caller must hear
                // of the two together just once.
                shelve(kNovel, true);
                setBalance(0);
            },
            false },
    };
    // Opened for its side effect: the catalogue is stored, so that the cases can pick chapters by
    // index.
    open(kNovel, BookType::OnlineNovel, 0);
    const auto all = RCChapterInfoManager::getAllChapterInfosByBookID(std::string(kNovel));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chapter = c.index < 0 ? nullptr : all.at(static_cast<std::size_t>(c.index));
        if (chapter)
            ChapterManager::shareChapterManager().setChapterId(chapter->chapterID());
        // Emptied after the current chapter is set and before arrange(), which in one case puts
        // that very chapter on the list.
        state.removeAllChapters();
        c.arrange();
        int calls = 0;
        Value delivered;
        downloads().chapterContent(
            chapter,
            [&](const Value& text) {
                ++calls;
                delivered = text;
            },
            [&](const std::string&, const Value&) { ++calls; });
        EXPECT_TRUE(waitFor([&] { return calls > 0; }));
        foundation::RunLoop::drain();
        EXPECT_EQ(calls, 1);
        // The failure handler leaves delivered null, and an empty text counts as not delivered as
        // well.
        EXPECT_EQ(delivered.is_string() && !delivered.get<std::string>().empty(), c.delivered)
            << delivered.dump();
        EXPECT_EQ(state.isCurrentChapterDownloading(), c.stillAsked) << "free to be asked for again";
        // Undoes the case without a network, or the ones after it would fail for the same reason.
        net::Reachability::setOverride(true);
    }
}

// The second call asks for nothing and stores nothing; it is only told it
// failed, so its caller stops waiting. The first delivers its catalogue once.
TEST_F(ReadingDownloadManagerTest, secondCatalogueDownloadWhileOneRunsIsIgnored)
{
    ChapterManager::shareChapterManager().setBookType(BookType::OnlineNovel);
    struct Calls {
        int stored = 0;
        int failed = 0;
    } first, second;
    auto download = [&](Calls& calls) {
        downloads().downloadBookCatalog(
            kNovel, [&calls](const Value& catalogue) { calls.stored += !catalogue.empty(); },
            [&calls](const std::string&, const Value&) { ++calls.failed; }, false);
    };
    download(first);
    // The download counts as under way as soon as the call returns, before the main queue has had
    // a turn to handle the reply.
    EXPECT_TRUE(downloads().isDownload());
    download(second);
    ASSERT_TRUE(waitFor([&] { return !downloads().isDownload(); }));
    foundation::RunLoop::drain();
    EXPECT_EQ(requestsOf("book", "getChapter").size(), 1u);
    EXPECT_EQ(first.stored, 1);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(second.stored, 0);
    EXPECT_EQ(second.failed, 1);
}

// A book left before its catalogue arrived kept every other book's catalogue
// from being asked for until it did: the next book opened spun for ever.
TEST_F(ReadingDownloadManagerTest, catalogueOfAnotherBookWasRefusedWhileOneWasOnItsWay)
{
    std::vector<std::string> stored;
    int refused = 0;
    // The third call repeats the first book while its catalogue is still on the way and is
    // refused; the other book in between is not.
    for (const char* book : { kNovel, "10001", kNovel })
        downloads().downloadBookCatalog(
            book, [&stored, book](const Value&) { stored.push_back(book); },
            [&](const std::string&, const Value&) { ++refused; }, false);
    ASSERT_TRUE(waitFor([&] { return stored.size() == 2 && refused == 1; }));
    foundation::RunLoop::drain();
    // The two replies may arrive in either order.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string> { "10001", kNovel }));
    EXPECT_EQ(requestsOf("book", "getChapter").size(), 2u) << "the same book's second download waited";
    EXPECT_FALSE(downloads().isDownload());
}

TEST_F(ReadingDownloadManagerTest, emptyCatalogueIsReportedAsAFailure)
{
    // The service reports success, but with no chapters in it; that has to end like a failed
    // download, with state 3.
    service().queueReply(
        "book.getChapter", ScriptedReply::json(Value { { "status", 1 }, { "data", Value::array() } }));
    PostedNotifications posted({ ReaderStateManager::kCatalogFailedNotification,
        ReadingDownloadManager::kDidFailDownloadNotification });
    downloads().downloadBookCatalog(kNovel, nullptr, nullptr, false);
    ASSERT_TRUE(waitFor([&] { return posted.posted.size() == 2; }));
    EXPECT_EQ(ReaderStateManager::sharedReaderStateManager().catalogDownloadState(), 3u);
    EXPECT_EQ(posted.posted.back().userInfo.value("error", ""), "加载失败");
    EXPECT_FALSE(downloads().isDownload());
}

TEST_F(ReadingDownloadManagerTest, prefetchAfterTheTenthOfTwelveTouchesOnlyTheLastTwo)
{
    // Every chapter free except the eleventh, which the book buys automatically.
    Value catalogue = Value::array();
    // Ids run from 3000101 to 3000112; only 3000111 is a VIP chapter with a price.
    for (int i = 1; i <= 12; ++i)
        catalogue.push_back(Value { { "id", 3000100 + i }, { "title", "第" + std::to_string(i) + "章" },
            { "is_vip", i == 11 ? 1 : 0 }, { "price", i == 11 ? "5" : "0" } });
    RCChapterInfoManager::createChapterInfoWithCatalogs(catalogue, 0, std::string(kNovel));
    shelve(kNovel, true);
    auto all = RCChapterInfoManager::getAllChapterInfosByBookID(std::string(kNovel));
    ASSERT_EQ(all.size(), 12u);

    // all[9] is the tenth chapter. Five more would be index 10 to 14, but the list ends at 11, so
    // the prefetch has to stop there.
    downloads().offLineDownloadNextFiveChapterWithChapterInfo(all[9], 9);
    ASSERT_TRUE(waitFor([&] { return hasText(kNovel, "3000111") && hasText(kNovel, "3000112"); }));
    foundation::RunLoop::drain();
    // The free twelfth once, the VIP eleventh once (bought), nothing else.
    auto kinds = contentRequests();
    // The order of the two requests is left open. The free chapter is sent with is_buy 1 as well.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string> { "3000111:1", "3000112:1" }));
}

TEST_F(ReadingDownloadManagerTest, buyingWithTooFewCoinsShowsTheServiceMessageAndChangesNothing)
{
    // One coin short of the price of 5. This sets the service's amount, not the one the app
    // remembers.
    setBalance(4);
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    testsupport::ShownMessages shown;
    std::optional<std::string> failure;
    downloads().downloadChapterContent(
        chapter, [](const Value&) { ADD_FAILURE() << "delivered"; },
        [&](const std::string& message, const Value&) { failure = message; });
    ASSERT_TRUE(waitFor([&] { return failure.has_value(); }));

    EXPECT_EQ(*failure, "您的阅读币余额不足，请先充值");
    EXPECT_EQ(shown.texts(), (std::vector<std::string> { "加载中...", "您的阅读币余额不足，请先充值" }));
    // A refused purchase leaves the app's own amount alone: it is still the earlier 100 although
    // the service has 4.
    EXPECT_EQ(balance(), 100);
    EXPECT_FALSE(hasText(kNovel, "3000106"));
    // The service kept the coins too, also across a restart.
    restart();
    Value offer;
    downloads().chapterPurchaseInfo(
        chapter, [&](const Value& reply) { offer = reply; }, false, nullptr);
    ASSERT_TRUE(waitFor([&] { return !offer.is_null(); }));
    EXPECT_EQ(offer.value("currency", -1), 4);
}

TEST_F(ReadingDownloadManagerTest, doubleTapOnBuySendsOnePurchase)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    int delivered = 0;
    downloads().downloadChapterContent(
        chapter, [&](const Value&) { ++delivered; }, nullptr);
    // Sent before the main queue gets a turn, so the first purchase is still under way.
    downloads().downloadChapterContent(
        chapter, [&](const Value&) { ++delivered; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return delivered == 1; }));
    foundation::RunLoop::drain();
    // A second purchase would show as another entry here and as a balance of 90.
    EXPECT_EQ(contentRequests(), std::vector<std::string> { "3000106:1" });
    EXPECT_EQ(balance(), 95);
}

TEST_F(ReadingDownloadManagerTest, purchaseSurvivesAServiceRestart)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    bool bought = false;
    downloads().downloadChapterContent(
        chapter, [&](const Value&) { bought = true; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return bought; }));
    restart();
    Value offer;
    // The price question shows both things the service must remember: the coins, 100 less 5, and
    // the purchase, since the reply brings the text.
    downloads().chapterPurchaseInfo(
        chapter, [&](const Value& reply) { offer = reply; }, false, nullptr);
    ASSERT_TRUE(waitFor([&] { return !offer.is_null(); }));
    EXPECT_EQ(offer.value("currency", -1), 95);
    EXPECT_FALSE(offer.value("content", "").empty());
}

TEST_F(ReadingDownloadManagerTest, cutOffChapterLeavesNoFileAndTheRetrySucceeds)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 1);
    // The body stops inside the JSON string, so there is a piece of the chapter that must not be
    // taken for the whole.
    service().queueReply("book.getChapterContent",
        ScriptedReply::truncated(R"({"status":1,"content":"渡口的雾在清晨最浓，老周把船推离石阶)"));
    PostedNotifications posted({ ReadingDownloadManager::kDidFailDownloadNotification });
    downloads().chapterContent(
        chapter, [](const Value&) { ADD_FAILURE() << "delivered"; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return !posted.posted.empty(); }));
    EXPECT_EQ(posted.posted.front().userInfo.value("error", ""), "载入失败");
    EXPECT_FALSE(hasText(kNovel, "3000102"));
    // Left on the list, the chapter would count as still downloading and the retry would be turned
    // away.
    EXPECT_FALSE(ReaderStateManager::sharedReaderStateManager().isCurrentChapterDownloading());

    std::string text;
    // The scripted reply is used up, so this request gets the ordinary one.
    downloads().chapterContent(
        chapter, [&](const Value& value) { text = value.get<std::string>(); }, nullptr);
    ASSERT_TRUE(waitFor([&] { return !text.empty(); }));
    EXPECT_EQ(books.getBookTextWithBookID(kNovel, "3000102"), text);
}

// A chapter whose text could not be written was reported delivered, and the
// reader then found no text to show.
TEST_F(ReadingDownloadManagerTest, chapterTextNotWrittenWasReportedDelivered)
{
    // A folder where a chapter's file goes: no write can replace it.
    auto blockFile = [](const ReadingDownloadManager::Chapter& chapter) {
        auto path = DUVOWorkingFolderManager::defaultManager().bookChapterPathWithBookID(
            kNovel, chapter->chapterID().value_or(""));
        std::error_code error;
        std::filesystem::remove(path, error);
        // The inner folder keeps the outer one from being empty, so it cannot simply be removed or
        // replaced. The result is true only when something new was made, which lets the caller
        // assert that the way is blocked.
        return std::filesystem::create_directories(path / "in-the-way");
    };
    // Bought before the loop, so that the service sends the text of index 6 along when only its
    // price is asked in the last case.
    auto bought = open(kNovel, BookType::OnlineNovel, 6);
    bool boughtFirst = false;
    downloads().downloadChapterContent(
        bought, [&](const Value&) { boughtFirst = true; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return boughtFirst; }));

    struct Case {
        const char* name;
        int index;
        std::function<void(const ReadingDownloadManager::Chapter&, ReadingDownloadManager::Handler,
            ReadingDownloadManager::Fail)>
            ask;
    } cases[] = {
        { "a free chapter read", 1,
            [this](const ReadingDownloadManager::Chapter& chapter, auto done, auto fail) {
                downloads().chapterContent(chapter, done, fail);
            } },
        { "a chapter bought now", 5,
            [this](const ReadingDownloadManager::Chapter& chapter, auto done, auto fail) {
                downloads().downloadChapterContent(chapter, done, fail);
            } },
        { "the price asked of a bought chapter", 6,
            [this](const ReadingDownloadManager::Chapter& chapter, auto done, auto fail) {
                downloads().chapterPurchaseInfo(chapter, done, false, fail);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chapter = open(kNovel, BookType::OnlineNovel, c.index);
        ASSERT_TRUE(chapter);
        ASSERT_TRUE(blockFile(chapter));
        bool delivered = false;
        std::optional<std::string> failure;
        c.ask(
            chapter, [&](const Value&) { delivered = true; },
            [&](const std::string& message, const Value&) { failure = message; });
        ASSERT_TRUE(waitFor([&] { return delivered || failure.has_value(); }));
        EXPECT_FALSE(delivered);
        EXPECT_EQ(failure, ReadingDownloadManager::kContentFailedText);
        // The handlers refer to locals of this round; what is still queued has to run before they
        // go.
        foundation::RunLoop::drain();
    }
}

TEST_F(ReadingDownloadManagerTest, batchPackageIsReportedOnlyWhenItUnpacked)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 3);
    struct Case {
        const char* name;
        // Without a reply of its own a case gets the service's real package.
        std::optional<ScriptedReply> reply;
        bool delivered;
    };
    const Case cases[] = {
        { "a package", std::nullopt, true },
        { "not a zip", ScriptedReply::text("PK not really", "application/zip"), false },
        { "cut off", ScriptedReply::truncated(std::string(4096, 'x')), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts of the round before would otherwise still be there and answer for this one.
        RCBookManager::deleteBookTextWithBookID(kNovel);
        if (c.reply)
            service().queueReply("book.getBatchChapterDownload", *c.reply);
        testsupport::ShownMessages shown;
        std::optional<bool> outcome;
        // Three chapters from index 3 on are 3000104 to 3000106. With no link given, the package
        // is asked for from the service.
        downloads().downloadBatchChapter(
            chapter, 3, std::nullopt, [&](const Value&) { outcome = true; },
            [&](const std::string&, const Value&) { outcome = false; });
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, c.delivered);
        EXPECT_EQ(shown.texts().back(), c.delivered ? "下载章节内容成功" : "下载章节内容失败");
        for (const char* id : { "3000104", "3000105", "3000106" })
            EXPECT_EQ(hasText(kNovel, id), c.delivered) << id;
    }
    // Only the package that arrived was charged: three chapters of 5 coins.
    Value offer;
    // A charge for one of the failed rounds as well would leave 70.
    downloads().chapterPurchaseInfo(
        chapter, [&](const Value& reply) { offer = reply; }, false, nullptr);
    ASSERT_TRUE(waitFor([&] { return !offer.is_null(); }));
    EXPECT_EQ(offer.value("currency", -1), 85);
}

TEST_F(ReadingDownloadManagerTest, batchOfferCountsFreeAndBoughtChapters)
{
    auto first = open(kNovel, BookType::OnlineNovel, 2);
    bool bought = false;
    // Bought beforehand, so that the offer has one chapter it must not charge for again.
    downloads().downloadChapterContent(
        RCChapterInfoManager::getChapterInfoByChapterID(std::string("3000105"), std::string(kNovel)),
        [&](const Value&) { bought = true; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return bought; }));
    Value offer;
    downloads().batchChapterInfo(
        first, 10, [&](const Value& reply) { offer = reply; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return !offer.is_null(); }));
    const Value& data = offer["data"];
    EXPECT_EQ(data.value("total", -1), 10);
    // Of the 10 chapters one is free and one bought, so 8 remain at 5 coins: 40. The 95 coins left
    // after the purchase less 40 give 55 in over.
    EXPECT_EQ(data.value("isFree", -1), 1);
    EXPECT_EQ(data.value("hasBuy", -1), 1);
    EXPECT_EQ(data.value("currency", -1), 40);
    EXPECT_EQ(data.value("money", -1), 95);
    EXPECT_EQ(data.value("over", -1), 55);
    EXPECT_EQ(data.value("chapter", ""), "第三章 旧账本");
    // Ten chapters from the third on reach the twelfth.
    EXPECT_EQ(data.value("latest_chapter", ""), "第十二章 远岸");
}

TEST_F(ReadingDownloadManagerTest, refusedBatchOfferPassesMessageAndReply)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 2);
    service().queueReply("book.downloadBatchChapters",
        ScriptedReply::json(Value { { "status", 0 }, { "message", "暂无可下载章节" } }));
    std::string message;
    Value reply;
    // The failure handler gets the message by itself and the whole reply beside it, so a caller
    // can look at other fields such as status.
    downloads().batchChapterInfo(chapter, 50, nullptr, [&](const std::string& text, const Value& whole) {
        message = text;
        reply = whole;
    });
    ASSERT_TRUE(waitFor([&] { return !message.empty(); }));
    EXPECT_EQ(message, "暂无可下载章节");
    EXPECT_EQ(reply.value("status", -1), 0);
}

TEST_F(ReadingDownloadManagerTest, packageLinksThatAreNotHttpAreNotFetched)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 3);
    const std::string secret = (home() / "secret.zip").string();
    // A file link, a link with another scheme and a bare path with none: each has to end in the
    // failure handler.
    for (const std::string& link :
        std::vector<std::string> { "file://" + secret, "ftp://127.0.0.1/a.zip", "/etc/passwd" }) {
        SCOPED_TRACE(link);
        std::optional<bool> outcome;
        downloads().downloadBatchChapter(
            chapter, 3, link, [&](const Value&) { outcome = true; },
            [&](const std::string&, const Value&) { outcome = false; });
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
        EXPECT_FALSE(*outcome);
    }
}

TEST_F(ReadingDownloadManagerTest, packageLargerThanTheLimitIsRefused)
{
    setenv(
        foundation::Settings::environmentName(DUVONetworkAPIClient::kDownloadLimitSetting).c_str(), "1", 1);
    auto chapter = open(kNovel, BookType::OnlineNovel, 3);
    service().queueReply(
        "book.getBatchChapterDownload", ScriptedReply::text(std::string(3 << 20, 'z'), "application/zip"));
    std::optional<bool> outcome;
    downloads().downloadBatchChapter(
        chapter, 3, std::nullopt, [&](const Value&) { outcome = true; },
        [&](const std::string&, const Value&) { outcome = false; });
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    // The environment is shared by the whole process, so the limit would otherwise hold for later
    // tests too.
    unsetenv(foundation::Settings::environmentName(DUVONetworkAPIClient::kDownloadLimitSetting).c_str());
    EXPECT_FALSE(*outcome);
    // A refused package must not leave its beginning behind as a zip file.
    EXPECT_FALSE(std::filesystem::exists(
        DUVOWorkingFolderManager::defaultManager().bookZipFilePathWithBookID(kNovel)));
}

TEST_F(ReadingDownloadManagerTest, wholePrintedBookIsBoughtAndUnpacked)
{
    auto chapter = open(kPrinted, BookType::PrintedBook, 1);
    testsupport::ShownMessages shown;
    bool done = false;
    downloads().purchaseTushuWithBookID(
        kPrinted, [&](const Value&) { done = true; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The whole book costs 60 of the 100 coins.
    EXPECT_EQ(balance(), 40);
    EXPECT_EQ(shown.texts(), (std::vector<std::string> { "加载中...", "全本已下载完毕" }));
    auto whole = books.getNoChaptersTushuBookTextWithBookID(kPrinted);
    ASSERT_TRUE(whole);
    EXPECT_NE(whole->find("墨是烧出来的烟"), std::string::npos);
    // The unpacked book also answers for a single chapter, here index 1.
    EXPECT_TRUE(hasText(kPrinted, "4000102"));
}

TEST_F(ReadingDownloadManagerTest, refusedPrintedBookPurchaseReportsTheServiceMessage)
{
    // 10 coins do not cover the 60 of the book; the app's own amount stays at 100.
    setBalance(10);
    open(kPrinted, BookType::PrintedBook, 1);
    std::optional<std::string> failure;
    downloads().purchaseTushuWithBookID(
        kPrinted, [](const Value&) { ADD_FAILURE() << "bought"; },
        [&](const std::string& message, const Value&) { failure = message; });
    ASSERT_TRUE(waitFor([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, "您的阅读币余额不足，请先充值");
    EXPECT_EQ(balance(), 100);
    EXPECT_FALSE(books.getNoChaptersTushuBookTextWithBookID(kPrinted));
}

TEST_F(ReadingDownloadManagerTest, addingToTheShelfStoresTheBookOrFails)
{
    struct Case {
        const char* name;
        std::optional<ScriptedReply> reply;
        bool added;
    };
    const Case cases[] = {
        { "added", std::nullopt, true },
        { "refused", ScriptedReply::json(Value { { "status", 0 }, { "message", "书籍已下架" } }), false },
        { "failed", ScriptedReply::statusCode(500), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without the book, or the record of the first would make a failed one
        // look added.
        RCBookInfoManager::deleteBookByIDs({ kNovel });
        waitForWriters();
        if (c.reply)
            service().queueReply("book.getInfo", *c.reply);
        PostedNotifications posted({ ReadingDownloadManager::kAddedToShelfNotification });
        testsupport::ShownMessages shown;
        std::optional<bool> outcome;
        downloads().getBookInfo(
            kNovel, true, 0, [&](const Value&) { outcome = true; },
            [&](const std::string&, const Value&) { outcome = false; });
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
        waitForWriters();
        EXPECT_EQ(*outcome, c.added);
        EXPECT_EQ(shown.texts().back(), c.added ? "添加成功" : "添加失败");
        EXPECT_EQ(RCBookInfoManager::getBookInfoByBookID(std::string(kNovel)) != nullptr, c.added);
        // An ASSERT, because the check below reads the first post. A failed request must not
        // announce anything.
        ASSERT_EQ(posted.posted.size(), c.added ? 1u : 0u);
        if (c.added) {
            EXPECT_EQ(posted.posted[0].object.value("bookId", ""), kNovel);
        }
    }
}

} // namespace
