#include "tests/bookdata/BookStoreTest.h"

#include "bookdata/RCChapterInfoManager.h"

using foundation::Value;

namespace {

const std::string kBook = "77";

Value chapter(Value id, const char* title, int isVip = 0)
{
    return { { "id", std::move(id) }, { "title", title }, { "is_vip", isVip }, { "words", 1000 },
        { "price", 0.5 }, { "buy", 1 }, { "update_time", 1700000000 } };
}

class RCChapterInfoManagerTest : public BookStoreTest {
protected:
    void writeCatalogue(const Value& list, int beginIndex)
    {
        RCChapterInfoManager::createChapterInfoWithCatalogs(list, beginIndex, kBook);
        waitForWriters();
    }
    void storePosition(const char* chapterId, std::int64_t offset)
    {
        RCChapterInfoManager::updateReadingTimeByBookId(kBook, std::string(chapterId), offset);
        waitForWriters();
    }
    // "id@index" for each chapter in catalogue order.
    std::string catalogue()
    {
        std::string text;
        for (const auto& chapter : RCChapterInfoManager::getAllChapterInfosByBookID(kBook))
            text += (text.empty() ? "" : " ") + chapter->chapterID().value_or("?") + "@"
                + std::to_string(chapter->index_id().value_or(-1));
        return text;
    }
};

} // namespace

TEST_F(RCChapterInfoManagerTest, mergingKeepsStoredChaptersAndNumbersFromTheBeginIndex)
{
    writeCatalogue(Value::array({ chapter(1, "one"), chapter(2, "two"), chapter(3, "three") }), 0);
    EXPECT_EQ(catalogue(), "1@0 2@1 3@2");
    storePosition("3", 420);
    auto before = RCChapterInfoManager::getChapterInfoByChapterID(std::string("3"), kBook)->read_time();
    ASSERT_TRUE(before);

    writeCatalogue(Value::array({ { { "id", "3" }, { "buy", 0 } }, chapter(4, "four") }), 2);
    EXPECT_EQ(catalogue(), "1@0 2@1 3@2 4@3");
    auto merged = RCChapterInfoManager::getChapterInfoByChapterID(std::string("3"), kBook);
    EXPECT_EQ(merged->offset(), 420);
    EXPECT_EQ(merged->read_time(), before);
    EXPECT_EQ(merged->chapterTitle(), "three");
    EXPECT_EQ(merged->buy(), 0);
    EXPECT_EQ(RCChapterInfoManager::getChapterInfoByBookID(kBook)->chapterID(), "4");
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(kBook), 4);
}

TEST_F(RCChapterInfoManagerTest, replacingACatalogueKeepsPositionsOfChaptersStillInIt)
{
    writeCatalogue(Value::array({ chapter(1, "one"), chapter(2, "two"), chapter(3, "three") }), 0);
    storePosition("2", 99);
    storePosition("3", 55);
    writeCatalogue(Value::array({ chapter("2", "two"), chapter(4, "four") }), 0);
    EXPECT_EQ(catalogue(), "2@0 4@1");
    auto kept = RCChapterInfoManager::getChapterInfoByChapterID(std::string("2"), kBook);
    EXPECT_EQ(kept->offset(), 99);
    EXPECT_TRUE(kept->read_time());
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook)->chapterID(), "2");
    EXPECT_EQ(RCChapterInfoManager::getChapterInfoByChapterID(std::string("3"), kBook), nullptr);
}

TEST_F(RCChapterInfoManagerTest, theReadingChapterIsTheOneReadLast)
{
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook), nullptr);
    Value list = Value::array();
    for (int id = 1; id <= 6; ++id)
        list.push_back(chapter(id, "c"));
    writeCatalogue(list, 0);
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook)->chapterID(), "1");
    storePosition("5", 10);
    advance(1);
    storePosition("2", 20);
    EXPECT_EQ(RCChapterInfoManager::getReadingChapterInfoByBookID(kBook)->chapterID(), "2");
}

TEST_F(RCChapterInfoManagerTest, catalogueInputEdges)
{
    std::atomic<int> completions { 0 };
    RCChapterInfoManager::createChapterInfoWithCatalogs(Value::array(), 0, kBook, [&] { ++completions; });
    RCChapterInfoManager::createChapterInfoWithCatalogs(nullptr, 0, kBook, [&] { ++completions; });
    waitForWriters();
    EXPECT_EQ(completions.load(), 0);
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(kBook), 0);

    // Unusable elements are skipped; the rest is written and numbered by position.
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        Value::array({ chapter(1001, "a"), { { "title", "no id" } }, chapter(nullptr, "null id"),
            chapter("1002", "b"), chapter("x' OR 1=1 --", "c", 1) }),
        0, kBook, [&] { ++completions; });
    waitForWriters();
    EXPECT_EQ(completions.load(), 1);
    EXPECT_EQ(catalogue(), "1001@0 1002@3 x' OR 1=1 --@4");
    EXPECT_EQ(
        RCChapterInfoManager::getChapterInfoByChapterID(std::string("1002"), kBook)->chapterTitle(), "b");
    EXPECT_TRUE(RCChapterInfoManager::hasVipChapter(kBook));
    EXPECT_FALSE(RCChapterInfoManager::hasVipChapter(std::string("other")));
}

TEST_F(RCChapterInfoManagerTest, positionOfAMissingChapterChangesNothingAndStillCompletesOnMain)
{
    writeCatalogue(Value::array({ chapter(1, "one") }), 0);
    bool called = false;
    bool onMain = false;
    RCChapterInfoManager::updateReadingTimeByBookId(kBook, std::string("404"), 5, [&] {
        called = true;
        onMain = foundation::RunLoop::isMainThread();
    });
    RCChapterInfoManager::updateReadingTimeByBookId(kBook, std::nullopt, 5);
    waitForWriters();
    EXPECT_TRUE(called);
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(RCChapterInfoManager::getChapterInfoByChapterID(std::string("1"), kBook)->read_time());

    RCChapterInfoManager::updateReadingTimeByBookId(
        kBook, std::string("1"), RCChapterInfoManager::PageNumber { 3 });
    waitForWriters();
    EXPECT_EQ(RCChapterInfoManager::getChapterInfoByChapterID(std::string("1"), kBook)->pageNumber(), 3);
}

TEST_F(RCChapterInfoManagerTest, chapterDictionaryHoldsOnlySetAttributesAndNeverTheOffset)
{
    writeCatalogue(Value::array({ chapter(1, "one") }), 0);
    auto record = RCChapterInfoManager::getChapterInfoByChapterID(std::string("1"), kBook);
    EXPECT_EQ(RCChapterInfoManager::parseChapterEntityToDictionary(record),
        (Value { { "id", "1" }, { "bookId", kBook }, { "chapter_title", "one" }, { "is_vip", 0 },
            { "update_time", 1700000000 }, { "words", 1000 }, { "price", "0.5" }, { "buy", 1 },
            { "index_id", 0 } }));
    storePosition("1", 12);
    auto read = RCChapterInfoManager::parseChapterEntityToDictionary(
        RCChapterInfoManager::getChapterInfoByChapterID(std::string("1"), kBook));
    EXPECT_TRUE(read.contains("read_time"));
    EXPECT_FALSE(read.contains("offset"));
}

TEST_F(RCChapterInfoManagerTest, deletingByBookLeavesOtherBooks)
{
    writeCatalogue(Value::array({ chapter(1, "one"), chapter(2, "two") }), 0);
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        Value::array({ chapter(1, "one") }), 0, std::string("other"));
    waitForWriters();
    RCChapterInfoManager::deleteChaptersWithBookIDs({ kBook });
    waitForWriters();
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(kBook), 0);
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(std::string("other")), 1);
    RCChapterInfoManager::deleteAllChapters();
    waitForWriters();
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(std::string("other")), 0);
}
