/*
 * Checks the shared list of chapters being downloaded and the catalogue state that notifications
 * set. The list is a plain queue of ids compared with ChapterManager's current chapter, so both
 * singletons are reset around each test.
 */
#include "reader/ReaderStateManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/ChapterManager.h"
#include "tests/bookdata/BookStoreTest.h"

#include <gtest/gtest.h>

namespace {

class ReaderStateManagerTest : public BookStoreTest {
protected:
    ReaderStateManager& state = ReaderStateManager::sharedReaderStateManager();
    ChapterManager& chapters = ChapterManager::shareChapterManager();
    void SetUp() override
    {
        BookStoreTest::SetUp();
        // Closing the book leaves no current chapter, which the first checks of the download list
        // depend on.
        chapters.closeBook();
        state.removeAllChapters();
    }
    void TearDown() override
    {
        chapters.closeBook();
        state.removeAllChapters();
        BookStoreTest::TearDown();
    }
};

TEST_F(ReaderStateManagerTest, downloadListFollowsTheCurrentChapter)
{
    // Without a current chapter nothing is added and nothing counts as downloading.
    state.addCurrentDownloadChapter();
    EXPECT_TRUE(state.downloadChapterQueue().empty());
    state.downloadChapterQueue().push_back("c1");
    EXPECT_FALSE(state.isCurrentChapterDownloading());

    chapters.setChapterId(std::string("c1"));
    // The id pushed by hand matches as soon as its chapter becomes current.
    EXPECT_TRUE(state.isCurrentChapterDownloading());
    state.addCurrentDownloadChapter();
    state.addCurrentDownloadChapter();
    // Duplicates are kept: one entry pushed by hand and two added make 3, and a missing id removes
    // none.
    EXPECT_EQ(state.downloadChapterQueue().size(), 3u);
    state.removeDownloadChapter(std::nullopt);
    EXPECT_EQ(state.downloadChapterQueue().size(), 3u);
    // Every entry of the id goes at once.
    state.removeDownloadChapter(std::string("c1"));
    EXPECT_TRUE(state.downloadChapterQueue().empty());
    EXPECT_FALSE(state.isCurrentChapterDownloading());
}

TEST_F(ReaderStateManagerTest, catalogueNotificationsSetTheObservedStateEveryTime)
{
    std::vector<std::uint32_t> seen;
    auto observation = state.observeCatalogDownloadState([&](std::uint32_t value) { seen.push_back(value); });
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.post(ReaderStateManager::kCatalogWillDownloadNotification);
    center.post(ReaderStateManager::kCatalogFailedNotification);
    center.post(ReaderStateManager::kCatalogFailedNotification);
    center.post(ReaderStateManager::kCatalogSuccessNotification);
    // 1 is announced, 3 failed and 2 succeeded; the second 3 shows that an unchanged state is
    // reported again.
    EXPECT_EQ(seen, (std::vector<std::uint32_t> { 1, 3, 3, 2 }));
}

} // namespace
