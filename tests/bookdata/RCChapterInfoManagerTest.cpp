/*
 * Checks the chapter records of a book: how a new catalogue is merged with or replaces the stored
 * one, how reading positions and times are kept, which chapter counts as the one being read, and
 * how chapters are deleted. The writers put their work on a queue and return, so a test can issue
 * several in a row and must call waitForWriters(), directly or through a helper, before it reads.
 * Some tests block that queue with a promise to separate the moment a write is asked for from the
 * moment it runs; they must release it before they read, or the wait would not end.
 */
#include "tests/bookdata/BookStoreTest.h"

#include "bookdata/RCChapterInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/Date.h"

#include <future>

#include <future>

using foundation::Value;

namespace {

const std::string kBook = "77";

// The id is a Value so that a test can give it as a number, a string or null. Stored ids come back
// as text: chapter(1, "one") is later found as "1".
Value chapter(Value id, const char* title, int isVip = 0)
{
    return { { "id", std::move(id) }, { "title", title }, { "is_vip", isVip }, { "words", 1000 },
        { "price", 0.5 }, { "buy", 1 }, { "update_time", 1700000000 } };
}

class RCChapterInfoManagerTest : public BookStoreTest {
protected:
    // Writers return at once; the tests wait only before they read.
    void writeCatalogue(const Value& list, int beginIndex)
    {
        RCChapterInfoManager::createChapterInfoWithCatalogs(list, beginIndex, kBook);
    }
    // A plain integer selects the overload that stores an offset; page numbers go through the
    // PageNumber wrapper instead.
    void storePosition(const char* chapterId, std::int64_t offset)
    {
        RCChapterInfoManager::updateReadingTimeByBookId(kBook, std::string(chapterId), offset);
    }
    // Waits first, so it sees the writes asked for so far. The result is null when the book has no
    // such chapter.
    std::shared_ptr<ChapterInfo> chapterById(const char* chapterId)
    {
        waitForWriters();
        return RCChapterInfoManager::getChapterInfoByChapterID(std::string(chapterId), kBook);
    }
    // "id@index" for each chapter in catalogue order.
    std::string catalogue()
    {
        waitForWriters();
        std::string text;
        for (const auto& chapter : RCChapterInfoManager::getAllChapterInfosByBookID(kBook))
            text += (text.empty() ? "" : " ") + chapter->chapterID().value_or("?") + "@"
                + std::to_string(chapter->index_id().value_or(-1));
        return text;
    }
};

TEST_F(RCChapterInfoManagerTest, mergingKeepsStoredChaptersAndNumbersFromTheBeginIndex)
{
    writeCatalogue(Value::array({ chapter(1, "one"), chapter(2, "two"), chapter(3, "three") }), 0);
    EXPECT_EQ(catalogue(), "1@0 2@1 3@2");
    storePosition("3", 420);
    auto before = chapterById("3")->read_time();
    ASSERT_TRUE(before);

    // With begin index 2 the first element gets index 2 and the second 3, and chapters 1 and 2
    // stay in front. The element for chapter 3 carries just an id and `buy`: `buy` goes from 1 to
    // 0, while the title, offset and reading time keep their stored values.
    writeCatalogue(Value::array({ { { "id", "3" }, { "buy", 0 } }, chapter(4, "four") }), 2);
    EXPECT_EQ(catalogue(), "1@0 2@1 3@2 4@3");
    auto merged = chapterById("3");
    EXPECT_EQ(merged->offset(), 420);
    EXPECT_EQ(merged->read_time(), before);
    EXPECT_EQ(merged->chapterTitle(), "three");
    EXPECT_EQ(merged->buy(), 0);
    // Gives chapter 4, which has the highest index, and not chapter 3, the one that was read.
    EXPECT_EQ(RCChapterInfoManager::getChapterInfoByBookID(kBook)->chapterID(), "4");
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(kBook), 4);
}

TEST_F(RCChapterInfoManagerTest, replacingACatalogueKeepsPositionsOfChaptersStillInIt)
{
    writeCatalogue(Value::array({ chapter(1, "one"), chapter(2, "two"), chapter(3, "three") }), 0);
    storePosition("2", 99);
    storePosition("3", 55);
    // Begin index 0 replaces the whole catalogue: chapters 1 and 3 go, and chapter 2 moves from
    // index 1 to 0 with its offset of 99. Its id is text here and was a number before, yet both
    // name the same record.
    writeCatalogue(Value::array({ chapter("2", "two"), chapter(4, "four") }), 0);
    EXPECT_EQ(catalogue(), "2@0 4@1");
    auto kept = chapterById("2");
    EXPECT_EQ(kept->offset(), 99);
    EXPECT_TRUE(kept->read_time());
    // Chapter 3 had the later position write, but it left the catalogue, so the reading chapter
    // falls back to 2.
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook)->chapterID(), "2");
    EXPECT_EQ(chapterById("3"), nullptr);
}

TEST_F(RCChapterInfoManagerTest, positionWritesLandInTheOrderTheyWereMade)
{
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        Value::array({ chapter(1, "one"), chapter(2, "two") }), 0, kBook);
    // Pages of two chapters, interleaved, with no wait in between.
    for (std::int64_t page = 0; page < 1000; ++page)
        RCChapterInfoManager::updateReadingTimeByBookId(kBook, std::string(page % 2 ? "2" : "1"), page);
    // Comes last and must set the page number alone: the offset of chapter 1 is still 998
    // afterwards.
    RCChapterInfoManager::updateReadingTimeByBookId(
        kBook, std::string("1"), RCChapterInfoManager::PageNumber { 7 });
    waitForWriters();
    EXPECT_EQ(chapterById("1")->offset(), 998);
    EXPECT_EQ(chapterById("2")->offset(), 999);
    EXPECT_EQ(chapterById("1")->pageNumber(), 7);
}

// The reading time was taken when the writer queue ran the write: a queue
// held up by other writes stamped an earlier read with a later read's time,
// and the reading chapter came out of a tie.
TEST_F(RCChapterInfoManagerTest, readTimeIsWhenTheReadWasAskedForNotWhenItIsWritten)
{
    writeCatalogue(Value::array({ chapter(1, "one"), chapter(2, "two") }), 0);
    waitForWriters();
    std::promise<void> release;
    // Holds up the writer queue until the promise is fulfilled. A shared future can be copied
    // along with the lambda; a plain one can only be moved.
    RCCoreDataManager::defaultManager().writerQueue().async(
        [held = release.get_future().share()] { held.wait(); });
    // Both positions now queue behind the blocked job and are asked for five seconds apart by the
    // tests' clock.
    storePosition("1", 10);
    advance(5);
    storePosition("2", 20);
    // Has to come before chapterById, which waits for the very queue that is being held.
    release.set_value();
    auto first = chapterById("1")->read_time();
    auto second = chapterById("2")->read_time();
    ASSERT_TRUE(first && second);
    // Times taken when the writes ran would lie almost no time apart; taken at the call, they
    // differ by 5.
    EXPECT_NEAR(second->timeIntervalSince1970 - first->timeIntervalSince1970, 5, 0.001);
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook)->chapterID(), "2");
}

TEST_F(RCChapterInfoManagerTest, theReadingChapterIsTheOneReadLast)
{
    // Without any chapters there is no reading chapter.
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook), nullptr);
    Value list = Value::array();
    for (int id = 1; id <= 6; ++id)
        list.push_back(chapter(id, "c"));
    writeCatalogue(list, 0);
    waitForWriters();
    // None of the six has been read yet, so the first of the catalogue stands in.
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook)->chapterID(), "1");
    // The chapter with the higher index is read first, so picking the last index instead of the
    // latest time would give 5, not 2.
    storePosition("5", 10);
    advance(1);
    storePosition("2", 20);
    waitForWriters();
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook)->chapterID(), "2");
}

// Under load the writer queue may run both writes after the clock moved on;
// each must still carry the moment it was asked for.
TEST_F(RCChapterInfoManagerTest, readTimeStampedInsideTheWriterMadeTwoLateWritesTie)
{
    writeCatalogue(Value::array({ chapter(1, "one"), chapter(2, "two") }), 0);
    waitForWriters();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    RCCoreDataManager::defaultManager().writerQueue().async([released] { released.wait(); });
    // Chapter 1 is asked for at `first` and chapter 2 at first + 1, but the queue is released at
    // first + 2. Stamping at write time would give both the same late time.
    const double first = foundation::Date::now().timeIntervalSince1970;
    storePosition("1", 10);
    advance(1);
    storePosition("2", 20);
    advance(1);
    release.set_value();
    // A chapter without a reading time yields 0.0, so the comparison fails with a number and no
    // empty optional is dereferenced.
    auto readAt = [&](const char* id) {
        auto time = chapterById(id)->read_time();
        return time ? time->timeIntervalSince1970 : 0.0;
    };
    EXPECT_NEAR(readAt("1"), first, 1e-6);
    EXPECT_NEAR(readAt("2"), first + 1, 1e-6);
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook)->chapterID(), "2");
}

TEST_F(RCChapterInfoManagerTest, catalogueInputEdges)
{
    auto completions = std::make_shared<std::atomic<int>>(0);
    auto complete = [completions] { ++*completions; };
    // Neither an empty list nor null counts as a catalogue: nothing is written and the completion
    // does not run.
    RCChapterInfoManager::createChapterInfoWithCatalogs(Value::array(), 0, kBook, complete);
    RCChapterInfoManager::createChapterInfoWithCatalogs(nullptr, 0, kBook, complete);
    waitForWriters();
    EXPECT_EQ(completions->load(), 0);
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(kBook), 0);

    // Unusable elements are skipped; the rest is written and numbered by position.
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        Value::array({ chapter(1001, "a"), { { "title", "no id" } }, chapter(nullptr, "null id"),
            chapter("1002", "b"), chapter("x' OR 1=1 --", "c", 1) }),
        0, kBook, complete);
    waitForWriters();
    EXPECT_EQ(completions->load(), 1);
    // The five elements have positions 0 to 4. Those at 1 and 2, without an id and with a null
    // one, are skipped but still use up their positions, so "1002" gets 3. The quote in the last
    // id is stored as plain text and does not act as part of a query.
    EXPECT_EQ(catalogue(), "1001@0 1002@3 x' OR 1=1 --@4");
    EXPECT_EQ(chapterById("1002")->chapterTitle(), "b");
    // True because of the last element, the one with is_vip set to 1.
    EXPECT_TRUE(RCChapterInfoManager::hasVipChapter(kBook));
    EXPECT_FALSE(RCChapterInfoManager::hasVipChapter(std::string("other")));
}

TEST_F(RCChapterInfoManagerTest, positionOfAMissingChapterChangesNothingAndStillCompletesOnMain)
{
    writeCatalogue(Value::array({ chapter(1, "one") }), 0);
    struct Completion {
        bool called = false;
        bool onMain = false;
    };
    auto completion = std::make_shared<Completion>();
    // Chapter 404 is not in the catalogue. No record is made for it, yet the caller still gets its
    // completion.
    RCChapterInfoManager::updateReadingTimeByBookId(kBook, std::string("404"), 5, [completion] {
        completion->called = true;
        completion->onMain = foundation::RunLoop::isMainThread();
    });
    RCChapterInfoManager::updateReadingTimeByBookId(kBook, std::nullopt, 5);
    waitForWriters();
    EXPECT_TRUE(completion->called);
    EXPECT_TRUE(completion->onMain);
    // The failed position write must not fall on the chapter that does exist.
    EXPECT_FALSE(chapterById("1")->read_time());

    RCChapterInfoManager::updateReadingTimeByBookId(
        kBook, std::string("1"), RCChapterInfoManager::PageNumber { 3 });
    waitForWriters();
    EXPECT_EQ(chapterById("1")->pageNumber(), 3);
}

TEST_F(RCChapterInfoManagerTest, chapterDictionaryHoldsOnlySetAttributesAndNeverTheOffset)
{
    writeCatalogue(Value::array({ chapter(1, "one") }), 0);
    auto record = chapterById("1");
    // The price leaves as the text "0.5" although it came in as a number. The reading time has not
    // been set yet, and its key is absent rather than null.
    EXPECT_EQ(RCChapterInfoManager::parseChapterEntityToDictionary(record),
        (Value { { "id", "1" }, { "bookId", kBook }, { "chapter_title", "one" }, { "is_vip", 0 },
            { "update_time", 1700000000 }, { "words", 1000 }, { "price", "0.5" }, { "buy", 1 },
            { "index_id", 0 } }));
    storePosition("1", 12);
    waitForWriters();
    // Storing a position sets both a reading time and an offset, but only the time appears in the
    // dictionary.
    auto read = RCChapterInfoManager::parseChapterEntityToDictionary(chapterById("1"));
    EXPECT_TRUE(read.contains("read_time"));
    EXPECT_FALSE(read.contains("offset"));
}

TEST_F(RCChapterInfoManagerTest, deletingByBookLeavesOtherBooks)
{
    writeCatalogue(Value::array({ chapter(1, "one"), chapter(2, "two") }), 0);
    // Chapter id 1 occurs in both books, so the deletion must go by book and not by chapter id.
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        Value::array({ chapter(1, "one") }), 0, std::string("other"));
    RCChapterInfoManager::deleteChaptersWithBookIDs({ kBook });
    waitForWriters();
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(kBook), 0);
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(std::string("other")), 1);
    RCChapterInfoManager::deleteAllChapters();
    waitForWriters();
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(std::string("other")), 0);
}

} // namespace
