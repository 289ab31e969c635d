/*
 * Writes novels, printed books and local text files through RCBookInfoManager and checks the
 * stored records, the shelf dictionaries and the notifications that follow. Writes are queued and
 * run one after another, so a test may issue several in a row but must wait for the writers before
 * it reads. The fixture collects each "new book" notification with the thread it arrived on.
 * Several tests move the clock between writes, because the shelf is ordered by open time.
 */
#include "tests/bookdata/BookStoreTest.h"

#include "bookdata/RCBookInfoManager.h"

#include "platform/foundation/RunLoop.h"

#include <mutex>

using foundation::Value;

namespace {

class RCBookInfoManagerTest : public BookStoreTest {
protected:
    void SetUp() override
    {
        BookStoreTest::SetUp();
        m_observation = foundation::NotificationCenter::defaultCenter().addObserver(
            RCBookInfoManager::kAddNewBookSuccessedNotification, [this](const foundation::Notification& n) {
                // The handler runs on a thread other than the main one, while the test reads the
                // list from its own.
                std::lock_guard lock(m_mutex);
                m_posted.push_back({ n.object, foundation::RunLoop::isMainThread() });
            });
    }
    struct Posted {
        Value object;
        bool onMainThread;
    };
    // Returns a copy taken under the lock, so a test can go through it while further notifications
    // arrive.
    std::vector<Posted> posted()
    {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }

    std::mutex m_mutex;
    std::vector<Posted> m_posted;
    // Declared last, so it is destroyed before the list and the mutex that its handler uses.
    foundation::Observation m_observation;
};

TEST_F(RCBookInfoManagerTest, idsSentAsNumberOrTextUpdateOneRecord)
{
    // No wait between the writes: each one finds what the one before wrote.
    RCBookInfoManager::createBooksWithParams(
        Value::array({ { { "id", 1024 }, { "title", "A" }, { "vip", "1" } } }));
    RCBookInfoManager::createBookInfoWithParams({ { "id", "1024" }, { "title", "B" }, { "word", nullptr } });
    // An update changes existing records but adds none: id 7 is unknown, so the count below stays
    // at 1.
    RCBookInfoManager::updateBookInfoWithParams(
        Value::array({ { { "id", 1024 }, { "author", "C" } }, { { "id", 7 } } }));
    waitForWriters();

    auto books = RCBookInfoManager::getAllBooks();
    ASSERT_TRUE(books);
    ASSERT_EQ(books->size(), 1u);
    const auto& book = books->front();
    EXPECT_EQ(book->bookID(), "1024");
    EXPECT_EQ(book->bookName(), "B");
    EXPECT_EQ(book->bookAuthor(), "C");
    // The vip flag was sent as the text "1" and reads back as a number; autoBuy was not sent and
    // reads as 0.
    EXPECT_EQ(book->vip(), 1);
    EXPECT_EQ(book->autoBuy(), 0);
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), 1);
    // One notification per call, the update included, however many books a call names.
    EXPECT_EQ(posted().size(), 3u);
}

TEST_F(RCBookInfoManagerTest, twoUpsertsOfOneIdLeaveOneRecord)
{
    for (int round = 0; round < 20; ++round) {
        // Over the rounds this names the ids 0 to 19, with id 1 in every round and twice in the
        // array of round 1. That leaves 20 records, and four calls in each of 20 rounds make the
        // 80 notifications.
        RCBookInfoManager::createBooksWithParams(Value::array({ { { "id", 1 } }, { { "id", round } } }));
        RCBookInfoManager::createBooksWithParams(Value::array({ { { "id", "1" } } }));
        RCBookInfoManager::createBookInfoWithParams({ { "id", 1 }, { "title", "last" } });
        RCBookInfoManager::createTushuInfoWithParams({ { "id", 1 } });
    }
    waitForWriters();
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), 20);
    // The printed-book write that comes last in each round has no title and must leave the name as
    // it was.
    EXPECT_EQ(RCBookInfoManager::getBookInfoByBookID(std::string("1"))->bookName(), "last");
    EXPECT_EQ(posted().size(), 80u);
}

TEST_F(RCBookInfoManagerTest, theNewBookNotificationCarriesTheTagOnlyForASingleTaggedNovel)
{
    // Without an id this call stores nothing and posts nothing; the final count of 3 covers only
    // ids 5, 6 and 8.
    RCBookInfoManager::createBookInfoWithParams({ { "title", "no id" }, { "ptag", "12" } });
    RCBookInfoManager::createBookInfoWithParams(nullptr);
    waitForWriters();
    EXPECT_TRUE(posted().empty());

    // The notifications come in the order of the writes.
    RCBookInfoManager::createBookInfoWithParams({ { "id", 5 }, { "title", "untagged" } });
    RCBookInfoManager::createBookInfoWithParams({ { "id", 6 }, { "ptag", "12,34" } });
    RCBookInfoManager::createBooksWithParams(Value::array({ { { "id", 8 }, { "ptag", "7" } } }));
    // An empty list stores no book and is announced all the same, as the fourth notification.
    RCBookInfoManager::createBooksWithParams(Value::array());
    waitForWriters();

    auto notes = posted();
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_TRUE(notes[0].object.is_null());
    // The id was sent as the number 6 and arrives as text. Book 8 has a tag too, but it came in a
    // list, so its notification carries no object.
    EXPECT_EQ(notes[1].object, (Value { { "newbookid", "6" }, { "ptag", "12,34" } }));
    EXPECT_TRUE(notes[2].object.is_null());
    EXPECT_TRUE(notes[3].object.is_null());
    for (const auto& note : notes)
        EXPECT_FALSE(note.onMainThread);
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), 3);
}

TEST_F(RCBookInfoManagerTest, localTextBooksAreKeyedByTheirFileNameWhateverItHolds)
{
    // Quotes and percent signs could be taken for syntax if a name were pasted into a query or a
    // format text. The last name would then even match other records.
    const std::vector<std::string> names = { "it's.txt", "100%.txt", "a\"b\".txt", "x' OR '1'='1.txt" };
    for (int upload = 0; upload < 2; ++upload) {
        for (const auto& name : names)
            RCBookInfoManager::createWifiTranformTxtBookWithBookName(name);
    }
    waitForWriters();
    // Uploading a name again updates its record, so four names uploaded twice leave 4 records but
    // post 8 notifications.
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), static_cast<int>(names.size()));
    EXPECT_EQ(posted().size(), names.size() * 2);
    RCBookInfoManager::updateBookReadingLocation(4321, names[1]);
    waitForWriters();
    for (const auto& name : names)
        EXPECT_EQ(RCBookInfoManager::getBookInfoByBookName(name)->bookName(), name);
    EXPECT_EQ(RCBookInfoManager::getBookReadingLocationWithBookName(names[1]), 4321);
    // Names are compared whole, so "100" does not find "100%.txt"; an unknown name reads as
    // location 0.
    EXPECT_EQ(RCBookInfoManager::getBookReadingLocationWithBookName(std::string("100")), 0);

    auto shelf
        = RCBookInfoManager::parseEntityToDictionary({ RCBookInfoManager::getBookInfoByBookName(names[1]) });
    ASSERT_EQ(shelf.size(), 1u);
    // A local text file has no id. It still gets a dictionary, in which the key is left out and
    // the title identifies it.
    EXPECT_FALSE(shelf[0].contains("bookId"));
    EXPECT_EQ(shelf[0]["bookType"], 2);
    EXPECT_EQ(shelf[0]["sourceType"], 1);
    EXPECT_EQ(shelf[0]["readingLocation"], 4321);
    EXPECT_EQ(shelf[0]["title"], names[1]);

    RCBookInfoManager::deleteBookByNames({ names[0], names[3] });
    waitForWriters();
    // Removing the two names with single quotes must take exactly those two records.
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), 2);
    EXPECT_EQ(RCBookInfoManager::getBookInfoByBookName(names[3]), nullptr);
}

TEST_F(RCBookInfoManagerTest, shelfDictionariesLeaveOutBooksWithoutIdAndFillZeros)
{
    // Through the list call a book without an id is stored, so the count is 2, but the shelf has
    // no entry for it.
    RCBookInfoManager::createBooksWithParams(Value::array({ { { "title", "no id" } },
        { { "id", 3 }, { "title", "Novel" }, { "url_id", 30 }, { "ptag", "1" } } }));
    waitForWriters();
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), 2);
    auto shelf = RCBookInfoManager::parseEntityToDictionary(RCBookInfoManager::getAllBooks().value());
    ASSERT_EQ(shelf.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& item : shelf[0].items())
        keys.push_back(item.key());
    // The order of the keys is part of the check. Numbers that were never sent, such as autoBuy
    // and readingLocation, are present, while texts that were not sent, such as the author, are
    // left out.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "bookId", "bookName", "url_id", "title", "bookAddTime", "bookOpenTime",
            "autoBuy", "is_new", "sourceType", "bookType", "readingLocation", "ptag" }));
    // The id of the URL was sent as the number 30 and is kept as text.
    EXPECT_EQ(shelf[0]["url_id"], "30");
    EXPECT_EQ(shelf[0]["bookType"], 0);
    EXPECT_EQ(shelf[0]["sourceType"], 0);
}

// The shelf reads its dictionaries straight from the rows; they must be the
// records' dictionaries exactly: the same books, order (ties in open time
// too), keys, key order and values, and the main context's unsaved changes
// laid over them.
TEST_F(RCBookInfoManagerTest, shelfRowsGiveTheRecordsDictionaries)
{
    // The reference to compare with: it fetches the records and converts them one by one. The
    // fallback is needed because getAllBooks gives no value, rather than an empty list, for an
    // empty store.
    auto records = [] {
        auto books = RCBookInfoManager::getAllBooks();
        return books ? RCBookInfoManager::parseEntityToDictionary(*books) : Value::array();
    };
    EXPECT_EQ(RCBookInfoManager::getAllShelfBooks(), Value::array());

    // One write: every book gets the same open time.
    RCBookInfoManager::createBooksWithParams(Value::array({
        { { "id", 1 }, { "url_id", 10 }, { "title", "雾港来信" }, { "author", "林秋白" }, { "word", "12000" },
            { "over", 1 }, { "vip", 1 }, { "category", "都市" }, { "image_link", "/pic/1.jpg" },
            { "comment", "好" }, { "tag", "t" }, { "autoBuy", 1 }, { "is_new", 1 }, { "ptag", "p" } },
        { { "title", "no id" } },
        { { "id", "2" }, { "title", nullptr }, { "word", nullptr } },
        { { "id", 3 } },
        { { "id", 4 }, { "title", "" }, { "is_new", 0 } },
    }));
    RCBookInfoManager::createTushuInfoWithParams({ { "url_id", 50 }, { "title", "printed, no id" } });
    RCBookInfoManager::createTushuInfoWithParams({ { "id", 5 }, { "title", "printed" }, { "price", 3.5 } });
    RCBookInfoManager::createWifiTranformTxtBookWithBookName(std::string("本地.txt"));
    waitForWriters();
    // Moves the clock on so that book 3 gets a later open time than the rest, which still tie with
    // one another.
    advance(10);
    RCBookInfoManager::updateBookOpenTimeWithBookID(std::string("3"));
    RCBookInfoManager::updateBookReadingLocation(77, std::string("本地.txt"));
    waitForWriters();

    Value shelf = RCBookInfoManager::getAllShelfBooks();
    // The books with ids 1 to 5 and the text file; the two entries without an id do not appear.
    EXPECT_EQ(shelf.size(), 6u);
    // Comparing the written-out text also catches a difference in key order.
    EXPECT_EQ(shelf.dump(), records().dump());
    EXPECT_EQ(shelf, records());

    // Unsaved changes of the main context: a changed title, a deleted book.
    store::Context& main = *RCCoreDataManager::defaultManager().managedObjectContext();
    auto renamed = RCBookInfoManager::getBookInfoByBookID(std::string("1"));
    auto deleted = RCBookInfoManager::getBookInfoByBookID(std::string("4"));
    ASSERT_TRUE(renamed && deleted);
    renamed->setValue(BookInfo::kBookName, "改名");
    main.deleteObject(deleted);
    shelf = RCBookInfoManager::getAllShelfBooks();
    EXPECT_EQ(shelf.size(), 5u);
    EXPECT_EQ(shelf.dump(), records().dump());
    EXPECT_NE(shelf.dump().find("改名"), std::string::npos);
    ASSERT_TRUE(main.save());
    // After the save the rows themselves hold the changes, and both ways of reading must still
    // agree.
    EXPECT_EQ(RCBookInfoManager::getAllShelfBooks().dump(), records().dump());
}

TEST_F(RCBookInfoManagerTest, emptyStoreAnswersNothingAndShelfFollowsOpenTime)
{
    EXPECT_FALSE(RCBookInfoManager::getAllBooks());
    EXPECT_FALSE(RCBookInfoManager::getAllPurchaseBooks());
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), 0);
    // A book that is not stored counts as having chapters; the answer is false only once a record
    // says so.
    EXPECT_TRUE(RCBookInfoManager::hasChaptersWithBookID(std::string("1")));
    EXPECT_FALSE(RCBookInfoManager::isExistBookInfoByBookID(std::nullopt));

    RCBookInfoManager::createBooksWithParams(
        Value::array({ { { "id", 1 } }, { { "id", 2 } }, { { "id", 3 } } }));
    waitForWriters();
    // Without this step all three books would share one open time, and opening book 2 would not
    // move it to the front.
    advance(10);
    RCBookInfoManager::updateBookOpenTimeWithBookID(std::string("2"));
    waitForWriters();
    auto books = RCBookInfoManager::getAllBooks().value();
    ASSERT_EQ(books.size(), 3u);
    EXPECT_EQ(books[0]->bookID(), "2");
    EXPECT_GT(
        books[0]->bookOpenTime()->timeIntervalSince1970, books[1]->bookOpenTime()->timeIntervalSince1970);
}

TEST_F(RCBookInfoManagerTest, autoPurchaseFollowsOnlyVipBooks)
{
    // Book 2 is not vip but already has autoBuy set, so that an ignored request can be seen by its
    // unchanged value.
    RCBookInfoManager::createBooksWithParams(
        Value::array({ { { "id", 1 }, { "vip", 1 } }, { { "id", 2 }, { "vip", 0 }, { "autoBuy", 1 } } }));
    auto completions = std::make_shared<std::atomic<int>>(0);
    RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(
        std::string("1"), true, [completions] { ++*completions; });
    RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(
        std::string("2"), false, [completions] { ++*completions; });
    waitForWriters();
    // Only the change to the vip book calls back. A caller that waits for the completion of the
    // other one would wait for ever.
    EXPECT_EQ(completions->load(), 1);
    EXPECT_EQ(RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(std::string("1")), 1);
    // The status getter answers 0 for a book that is not vip, although its record still holds
    // autoBuy 1, as the next line shows.
    EXPECT_EQ(RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(std::string("2")), 0);
    EXPECT_EQ(RCBookInfoManager::getBookInfoByBookID(std::string("2"))->autoBuy(), 1);
    auto purchases = RCBookInfoManager::getAllPurchaseBooks();
    ASSERT_TRUE(purchases);
    // Both books carry an auto-buy flag of 1, yet only one is listed, so the stored flag alone
    // does not make a purchase book.
    EXPECT_EQ(purchases->size(), 1u);
}

TEST_F(RCBookInfoManagerTest, printedBooksRewriteTheirAlwaysWrittenKeys)
{
    RCBookInfoManager::createTushuInfoWithParams({ { "id", 9 }, { "url_id", 90 }, { "isbn", "978" },
        { "price", 12.5 }, { "has_chapter", 0 }, { "ptag", "5" } });
    waitForWriters();
    auto book = RCBookInfoManager::getBookInfoByBookID(std::string("9"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->bookType(), 1);
    EXPECT_EQ(book->isbn(), "978");
    // The price is sent as a number and kept as text.
    EXPECT_EQ(book->price(), "12.5");
    // A printed book does not keep the tag it was sent with.
    EXPECT_FALSE(book->ptag());
    EXPECT_FALSE(RCBookInfoManager::hasChaptersWithBookID(std::string("9")));
    // The lookup also matches url_id: no book has the id 90.
    EXPECT_TRUE(RCBookInfoManager::isExistBookInfoByBookID(std::string("90")));

    // The second write leaves out both isbn and price. The isbn is written each time and so
    // becomes empty, while the price keeps its earlier value.
    RCBookInfoManager::createTushuInfoWithParams({ { "id", 9 }, { "title", "Printed" } });
    waitForWriters();
    book = RCBookInfoManager::getBookInfoByBookID(std::string("9"));
    EXPECT_FALSE(book->isbn());
    EXPECT_EQ(book->price(), "12.5");
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), 1);

    // An id that matches no record does not stop the others from being deleted.
    RCBookInfoManager::deleteBookByIDs({ "9", "nothing" });
    waitForWriters();
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), 0);
}

} // namespace
