/*
 * Tests the reading history from the local store up to the page that lists it. Records enter
 * either through an upload to the fixture's service or through the local store, and are read back
 * through the page, a manager or the store's helper. The flag syncOn, which the manager asks for
 * through a provider, chooses between the service's history and the local one. Local writes end in
 * the background, so tests wait for the store's writers before they read what they stored.
 */
#include "readinghistory/RecentReadDataHelper.h"
#include "readinghistory/RecentReadManager.h"
#include "shelf/DUVORecentReadVCtrl.h"
#include "shellui/PageHelpers.h"
#include "tests/shelf/ShelfFixture.h"

#include <tuple>

class RecentReadTest : public ShelfFixture {
protected:
    void SetUp() override
    {
        ShelfFixture::SetUp();
        // The lambda reads the member at each call, so a test can flip syncOn midway. It holds
        // this, which is why TearDown takes the provider away again.
        RecentReadManager::setSyncSwitchProvider([this] { return syncOn; });
    }
    void TearDown() override
    {
        page.reset();
        RecentReadManager::setSyncSwitchProvider(nullptr);
        ShelfFixture::TearDown();
    }
    // `count` books read on the service's side, oldest first.
    void uploadHistory(int count)
    {
        // Entries are book, chapter and read time joined by dashes, with a bar between entries: a
        // count of 2 gives "500-c1-1700000000|501-c1-1700000001". The highest id is therefore the
        // one read last.
        std::string history;
        for (int i = 0; i < count; ++i)
            history += (i ? "|" : "") + std::to_string(500 + i) + "-c1-" + std::to_string(1700000000 + i);
        bool done = false;
        RecentReadManager::uploadRecentReadHistory(history, [&](bool ok) { done = ok; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    void openPage()
    {
        page = std::make_shared<DUVORecentReadVCtrl>();
        auto navigation = DUVOBaseNavCtrl::make(page);
        window->setRootViewController(navigation);
        host.advance(0);
        // The page number moves past 1 once the first load is answered. The result is not asserted
        // here, so a test has to check the rows or the tip itself.
        waitFor([&] { return page->page() > 1; });
        settle();
    }
    void pullMore()
    {
        // Taken before the refresh starts, so the wait ends only when this load has moved the
        // number on. The footer must still exist: it is gone after the last page.
        long before = page->page();
        ASSERT_TRUE(page->footer());
        page->footer()->beginRefreshing();
        ASSERT_TRUE(waitFor([&] { return page->page() > before; }));
        settle();
    }
    int rows() { return page->tableView()->numberOfRows(0); }
    // A missing label and a hidden one both read as an empty text.
    std::string tip()
    {
        auto label = PageHelpers::kTipsLable(*page);
        return label && !label->isHidden() ? label->text() : "";
    }

    bool syncOn = true;
    std::shared_ptr<DUVORecentReadVCtrl> page;
};

TEST_F(RecentReadTest, serverHistoryPagesWithTheLoadMoreFooterUntilTheLastPage)
{
    uploadHistory(45); // three pages of 20
    openPage();
    EXPECT_EQ(rows(), 20);
    // The 45 uploads are books 500 to 544 with rising times, so 544 leads.
    EXPECT_EQ(page->recentReadManager().recentReadList().front().bookID, std::optional<std::string>("544"))
        << "newest first";
    // The list ends at the screen's foot, not a bar's height below it.
    auto table = page->tableView();
    EXPECT_EQ(table->convertRectTo(table->bounds(), nullptr).maxY(), 667);
    ASSERT_TRUE(page->footer());
    pullMore();
    EXPECT_EQ(rows(), 40);
    EXPECT_TRUE(page->footer());
    // The third page holds the remaining 5 of the 45 books, and with it the footer goes.
    pullMore();
    EXPECT_EQ(rows(), 45);
    EXPECT_FALSE(page->footer()) << "no more pages after the last";
}

// Records arrive in whatever order the app's store keeps its pending ones.
TEST_F(RecentReadTest, serverHistoryIsListedNewestReadFirstWhateverTheUploadOrder)
{
    bool done = false;
    RecentReadManager::uploadRecentReadHistory(
        "601-c1-1700000300|602-c1-1700000100|603-c1-1700000200", [&](bool ok) { done = ok; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // Without this reset the second wait would end at once on the first upload's answer.
    done = false;
    RecentReadManager::uploadRecentReadHistory("604-c1-1700000050", [&](bool ok) { done = ok; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    openPage();
    std::vector<std::string> order;
    for (const auto& record : page->recentReadManager().recentReadList())
        order.push_back(record.bookID.value_or(""));
    // By read time, 300, 200, 100 and 50 past the same base: neither the order inside an upload
    // nor that of the two uploads counts.
    EXPECT_EQ(order, (std::vector<std::string> { "601", "603", "602", "604" }));
}

TEST_F(RecentReadTest, anEmptyHistoryShowsTheTipAndTheLocalHistoryComesAtOnce)
{
    syncOn = false;
    openPage();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(tip(), "暂无阅读记录");
    EXPECT_FALSE(page->footer());
    // Drops the empty page, so that the next openPage() loads a new one after the records are
    // stored.
    page.reset();

    // The last argument is the read time: 200 for the second book puts it ahead of this one.
    RecentReadManager::storeRecentReadRecordWithBookID("1", "c1", "601", "雾港来信", 100);
    RecentReadManager::storeRecentReadRecordWithBookID("2", "c9", "602", "长夜行舟", 200);
    waitForStoreWriters();
    openPage();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(page->recentReadManager().recentReadList()[0].bookName, std::optional<std::string>("长夜行舟"));
    EXPECT_FALSE(page->footer());
}

// A page the service does not answer, the first or a later one, lists the
// whole local history after the rows shown and reports it as a server page
// without a count.
TEST_F(RecentReadTest, aTransportFailureListsTheWholeLocalHistoryAfterTheRowsShown)
{
    RecentReadManager::storeRecentReadRecordWithBookID("1", "c1", "601", "本地书", 100);
    RecentReadManager::storeRecentReadRecordWithBookID("2", "c1", "602", "本地新书", 200);
    waitForStoreWriters();
    uploadHistory(25);
    RecentReadManager manager;
    // Loads one page and returns what the callback was given. For an unanswered page it queues a
    // reply cut off in the middle of its JSON; otherwise the service answers from the uploaded
    // history.
    auto load = [&](long page, bool answered) {
        if (!answered)
            service().queueReply("history.download", bookservice::ScriptedReply::truncated("{\"status\":1"));
        std::optional<std::tuple<bool, long, bool>> answer;
        manager.getListWithPage(page, [&](bool success, long count, bool fromLocal) {
            answer = std::make_tuple(success, count, fromLocal);
        });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
        // If no answer came, this returns a tuple that matches none of the expected ones, so the
        // comparison fails instead of the access throwing.
        return answer.value_or(std::make_tuple(false, -1L, true));
    };
    auto names = [&](std::size_t from) {
        std::vector<std::string> shown;
        for (std::size_t i = from; i < manager.recentReadList().size(); ++i)
            shown.push_back(manager.recentReadList()[i].bookName.value_or(""));
        return shown;
    };
    const std::vector<std::string> local { "本地新书", "本地书" };

    EXPECT_EQ(load(1, false), std::make_tuple(true, 0L, false)) << "page 1";
    EXPECT_EQ(names(0), local);
    // Empties the list of the local rows, so the 20 rows counted below are the server's first page
    // alone.
    manager.clearRecentReadList();
    // 25 uploaded books at 20 a page make 2 pages.
    EXPECT_EQ(load(1, true), std::make_tuple(true, 2L, false));
    ASSERT_EQ(manager.recentReadList().size(), 20u);
    EXPECT_EQ(load(2, false), std::make_tuple(true, 0L, false)) << "a later page";
    // The two local books stand at indexes 20 and 21, in place of the 5 server books page 2 would
    // have held.
    EXPECT_EQ(names(20), local) << "after the rows shown";
}

// The page count is a number's whole part; a text, even "3", a boolean, null
// and a number beyond the range (1e20 cast from a double was undefined and
// stopped the sanitized build) count as absent.
TEST_F(RecentReadTest, thePageCountIsTheWholePartOfANumber)
{
    struct Case {
        // Spliced into the reply as raw JSON, so the quotes in "3" are part of the value and null
        // without quotes is a JSON null.
        const char* totalPage; // the member as sent; nullptr: not sent
        long pages;
    };
    // Fractions are cut, 3.5 to 3, and a negative number stays as it is. The last case is 2 to the
    // power 63, one more than a signed 64-bit number holds.
    const Case cases[] = { { "3", 3 }, { "0", 0 }, { "3.0", 3 }, { "3.5", 3 }, { "-2", -2 }, { R"("3")", 0 },
        { R"("3abc")", 0 }, { nullptr, 0 }, { "null", 0 }, { "true", 0 }, { "[3]", 0 }, { "1e20", 0 },
        { "9223372036854775808", 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.totalPage ? c.totalPage : "not sent");
        // Left without its closing brace, so the count can be added as a last member; the brace
        // follows when the reply is queued.
        std::string reply = R"({"status":1,"data":[{"b":"500","c":"c1","m":1700000000,"title":"书"}])";
        if (c.totalPage)
            reply += std::string(R"(,"totalPage":)") + c.totalPage;
        service().queueReply(
            "history.download", bookservice::ScriptedReply::text(reply + "}", "application/json"));
        RecentReadManager manager;
        std::optional<std::tuple<bool, long, bool>> answer;
        manager.getListWithPage(1, [&](bool success, long count, bool fromLocal) {
            answer = std::make_tuple(success, count, fromLocal);
        });
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, std::make_tuple(true, c.pages, false));
        // The one record is listed whatever the count was: a bad count does not spoil the page's
        // data.
        EXPECT_EQ(manager.recentReadList().size(), 1u);
    }
}

// A record stored again while a batch upload was on its way stays pending.
TEST_F(RecentReadTest, aRecordRewrittenDuringABatchUploadStaysPending)
{
    // With the switch off both records are only stored, which leaves them pending for the batch
    // below.
    syncOn = false;
    RecentReadManager::storeRecentReadRecordWithBookID("1", "c1", "601", "雾港来信", 100);
    RecentReadManager::storeRecentReadRecordWithBookID("2", "c1", "602", "长夜行舟", 100);
    waitForStoreWriters();
    syncOn = true;
    // The reply is held back for 0.3 seconds, so the second store of book 2 falls between the
    // batch's request and its answer.
    service().queueReply(
        "history.upload", bookservice::ScriptedReply::json(foundation::Value { { "status", 1 } }).after(0.3));
    RecentReadManager::uploadLastReadRecord();
    RecentReadManager::storeRecentReadRecordWithBookID(
        "2", "c5", "602", "长夜行舟", 300); // read on meanwhile
    waitForStoreWriters();
    // Book 1 marked as uploaded shows that the batch's answer has been worked in; before that,
    // book 2 still pending would prove nothing.
    ASSERT_TRUE(waitFor([&] {
        waitForStoreWriters();
        auto one = RecentReadDataHelper::fetchRecentReadListWithBookID("1");
        return one && one->integerValue("upload").value_or(0) == 1;
    }));
    auto two = RecentReadDataHelper::fetchRecentReadListWithBookID("2");
    ASSERT_TRUE(two);
    // The fallback of -1 makes a missing flag fail, where 0 would pass for pending.
    EXPECT_EQ(two->integerValue("upload").value_or(-1), 0);
    EXPECT_EQ(two->stringValue("chapterID"), std::optional<std::string>("c5"));
}

TEST_F(RecentReadTest, theServerRecordOfAnEmptyBookIdAnswersFailure)
{
    std::optional<bool> answer;
    RecentReadManager::getCurrentServeReadLocationWithBookID("", [&](bool ok, auto) { answer = ok; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    syncOn = false;
    // Cleared so the earlier failure cannot stand in for the second answer, which is checked
    // without waiting.
    answer.reset();
    RecentReadManager::getCurrentServeReadLocationWithBookID("", [&](bool ok, auto) { answer = ok; });
    EXPECT_EQ(answer, std::optional<bool>(true)) << "switch off: at once, without a request";
}

TEST_F(RecentReadTest, theStoreKeepsOneRecordPerBookAndAtMost201)
{
    for (int i = 0; i < 202; ++i)
        RecentReadDataHelper::insertRecentReadRecordWithBookID(
            std::to_string(i), "c1", "1", "书", false, 1000 + i);
    // Book 201 already has a record, so this replaces its chapter and time instead of adding one.
    // The 202 inserts left 201 records, and the trim at this update leaves 200.
    RecentReadDataHelper::insertRecentReadRecordWithBookID("201", "c2", "1", "书", false, 5000);
    waitForStoreWriters();
    auto all = RecentReadDataHelper::fetchAllRecentReadRecordList();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 200u) << "two oldest went: one at the 202nd book, one at the update after it";
    EXPECT_EQ(all->front()->stringValue("chapterID"), std::optional<std::string>("c2"));
    // Book 0 had the oldest time, 1000, so it was the first to go.
    EXPECT_FALSE(RecentReadDataHelper::fetchRecentReadListWithBookID("0"));
}
