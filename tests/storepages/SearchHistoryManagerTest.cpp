/*
 * Checks the stored list of recent searches: recording a title, listing the newest ones, finding
 * one by title and clearing them all. Store writes finish later, so the tests wait for the writers
 * before they read. Each recording then moves the clock, because the list is ordered by date and a
 * repeated title only gets a new date.
 */
#include "storepages/SearchHistoryManager.h"
#include "tests/storepages/StoreFixture.h"

#include "bookdata/RecordAccess.h"
#include "platform/foundation/Date.h"

#include <algorithm>

#include <atomic>

namespace {

class SearchHistoryManagerTest : public StoreFixture {
protected:
    void record(const std::string& title)
    {
        SearchHistoryManager::createSearchHistoryWithTitle(title);
        waitForStoreWriters();
        advance(1); // each recording a second later, so the order is plain
    }
    static std::vector<std::string> listed()
    {
        std::vector<std::string> titles;
        for (const auto& record : SearchHistoryManager::getAllSearchHistory())
            titles.push_back(SearchHistoryManager::titleOf(*record));
        return titles;
    }
    // Counts the stored rows themselves, including those beyond the twenty the manager lists; a
    // failed fetch counts as 0.
    static std::size_t storedCount()
    {
        auto all = records::mainContext().fetch(store::FetchRequest(SearchHistoryManager::kEntityName));
        return all ? all->size() : 0;
    }
};

TEST_F(SearchHistoryManagerTest, keepsTheNewestTwentyTitlesOneRowPerTitle)
{
    for (int i = 1; i <= 25; ++i)
        record("词" + std::to_string(i));
    record("词3"); // searched again: the newest, still one row

    // 词3 comes first, then 词25 down to 词7: 1 + 19 = 20 titles, while 词1, 词2 and 词4 to 词6 drop off
    // the list.
    const auto titles = listed();
    ASSERT_EQ(titles.size(), 20u);
    EXPECT_EQ(titles.front(), "词3");
    EXPECT_EQ(titles[1], "词25");
    EXPECT_EQ(titles.back(), "词7");
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "词3"), 1);
    // The older ones stay stored until the history is cleared.
    EXPECT_EQ(storedCount(), 25u);
    ASSERT_TRUE(SearchHistoryManager::getSearchHistoryByTitle("词1"));
    EXPECT_FALSE(SearchHistoryManager::getSearchHistoryByTitle("词26"));
}

TEST_F(SearchHistoryManagerTest, recordingAWordAgainRedatesItsOneRecord)
{
    struct Case {
        const char* first;
        const char* second;
        std::size_t rows;
    } cases[] = {
        { "雾港来信", "雾港来信", 1 }, { "Book", "book", 2 }, // exact and case-sensitive
        { " 雾港", "雾港", 2 }, // surrounding spaces make another word
        { "", "", 1 }, // emptyTitleKeepsOneRecord: a blank row never piles up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second);
        record(c.first);
        record(c.second);
        EXPECT_EQ(storedCount(), c.rows);
        EXPECT_EQ(listed().front(), c.second);
        auto again = SearchHistoryManager::getSearchHistoryByTitle(c.first);
        ASSERT_TRUE(again);
        // The first word's record carries the second recording's date when they are one.
        if (c.rows == 1) {
            // record() moved the clock one second after the write, so the second recording's date
            // is now minus 1; the first one's would be now minus 2.
            EXPECT_DOUBLE_EQ(*again->doubleValue(SearchHistoryManager::kCreateDate),
                foundation::Date::now().timeIntervalSince1970 - 1);
        }

        // Clearing ends each row, so the next one starts from an empty store. The flag is shared
        // and atomic so that the completion may set it from another thread.
        auto cleared = std::make_shared<std::atomic<bool>>(false);
        SearchHistoryManager::deleteAllSearchHistoryComplete([cleared] { *cleared = true; });
        waitForStoreWriters();
        EXPECT_TRUE(*cleared);
        EXPECT_EQ(storedCount(), 0u);
    }
}

TEST_F(SearchHistoryManagerTest, clearingAnEmptyHistoryReportsNothing)
{
    auto called = std::make_shared<std::atomic<bool>>(false);
    SearchHistoryManager::deleteAllSearchHistoryComplete([called] { *called = true; });
    waitForStoreWriters();
    // The writers are done by now, so a completion would have been seen; with nothing to delete it
    // is not called.
    EXPECT_FALSE(*called);
    EXPECT_TRUE(SearchHistoryManager::getAllSearchHistory().empty());
}

} // namespace
