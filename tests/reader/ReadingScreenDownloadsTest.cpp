// The reading screen's side of chapter downloads and of leaving a book: what
// a chapter's text arriving changes on screen, and the history a book leaves
// behind whichever way out of the add-to-shelf alert the user takes.
#include "tests/reader/ReadingScreenFixture.h"

#include "bookdata/DUVOWorkingFolderManager.h"
#include "platform/ui/AlertController.h"
#include "reader/ChapterDownloading.h"
#include "reader/ReadingDownloadManager.h"
#include "readinghistory/RecentReadManager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Holds the reader's chapter requests until the test answers them.
class HeldDownloads : public ChapterDownloading {
public:
    struct Request {
        std::shared_ptr<ChapterInfo> chapter;
        Handler handler;
    };
    std::vector<Request> requests;

    void downloadBookCatalog(const std::string&, Handler, Fail fail, bool) override
    {
        if (fail)
            fail("", foundation::Value());
    }
    void chapterContent(const std::shared_ptr<ChapterInfo>& chapter, Handler hander, Fail) override
    {
        requests.push_back({ chapter, std::move(hander) });
    }
    void getBookInfo(const std::string&, Handler, Fail fail) override
    {
        if (fail)
            fail("", foundation::Value());
    }
};

class ReadingScreenDownloadsTest : public ReadingScreenFixture {
protected:
    void SetUp() override
    {
        ReadingScreenFixture::SetUp();
        // The real manager registers itself when first used (the prefetch);
        // made now, the held requests stand in for it from here on.
        ReadingDownloadManager::shareReaderContentManager();
        ChapterDownloading::setShared(&held);
    }
    void TearDown() override
    {
        ReadingScreenFixture::TearDown();
        ChapterDownloading::setShared(nullptr);
    }
    static void removeText(const std::string& bookId, const std::string& chapter)
    {
        std::filesystem::remove(
            DUVOWorkingFolderManager::defaultManager().bookChapterPathWithBookID(bookId, chapter));
    }
    // The last held request's chapter text arrives: its file, then the answer.
    void deliver(std::size_t request, int chapter)
    {
        auto& asked = held.requests.at(request);
        const std::string text = chapterText(chapter, 40);
        ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID(
            "7", asked.chapter->chapterID().value_or(""), text));
        asked.handler(foundation::Value(text));
        foundation::RunLoop::drain();
    }

    HeldDownloads held;
};

// A chapter's text that arrived after the user had moved to another chapter
// laid out the chapter shown at its first page and stored that page as the
// reading position, a page the user never turned to.
TEST_F(ReadingScreenDownloadsTest, lateChapterReplyResetThePageShownAndItsStoredPosition)
{
    storeNovel(3, 40);
    removeText("7", chapterId(0));
    removeText("7", chapterId(1));
    openNovel7(2, 1);
    ASSERT_EQ(shown(), "c1:0");
    ASSERT_EQ(held.requests.size(), 1u);
    EXPECT_FALSE(page()->activityView()->isHidden()) << "the page waits for its text";

    screen->gotoNextChapter();
    tap(kTopRight);
    ASSERT_EQ(shown(), "c2:1");
    const auto position = storedOffset(chapterId(2));
    ASSERT_GT(position, 0);

    deliver(0, 1);
    EXPECT_EQ(shown(), "c2:1");
    EXPECT_EQ(storedOffset(chapterId(2)), position);
    EXPECT_EQ(readingChapter(), chapterId(2));

    // The chapter shown when its text arrives is filled in place.
    screen->gotoPreviousChapter();
    screen->gotoPreviousChapter();
    ASSERT_EQ(shown(), "c0:0");
    ASSERT_EQ(held.requests.size(), 2u);
    deliver(1, 0);
    EXPECT_EQ(shown(), "c0:0");
    EXPECT_GT(pageCount(), 1u);
    EXPECT_NE(page()->textContent().find(u"第1章第1段"), std::u16string::npos);
    EXPECT_TRUE(page()->activityView()->isHidden());
    EXPECT_EQ(storedOffset(chapterId(0)), 0);
}

// Leaving a book that is not on the shelf cleared the book before the
// history was written, so neither answer to the add-to-shelf alert left a
// record in the recent reads.
TEST_F(ReadingScreenDownloadsTest, leavingThroughTheAddToShelfAlertRecordedNoHistory)
{
    // Anonymous: the record stays on the device and no shelf upload is sent.
    DUVOApplication::sharedApplication().user()->is_auto_register = 1;
    for (const char* button : { "不添加", "添加到书架" }) {
        SCOPED_TRACE(button);
        storeNovel(2, 10);
        RCBookInfoManager::deleteBookByIDs({ "7" }); // read from a store page, not shelved
        waitForWriters();
        chapters().setBookType(ChapterManager::OnlineNovel);
        chapters().setBookEnterType(ChapterManager::BookStore);
        chapters().bookStoreBookName = "渡口";
        chapters().bookStoreBookURlID = "607";
        chapters().setBookId("7");
        chapters().changeCurrentChapterIDWithIndex(1);
        auto root = std::make_shared<ui::ViewController>();
        navigation = DUVOBaseNavCtrl::make(root);
        window->setRootViewController(navigation);
        host::settle(host);
        screen = DUVOFolivo::initWithHideTabbar();
        navigation->pushViewController(screen, true);
        host::settle(host);

        screen->goBack();
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
        ASSERT_TRUE(alert);
        // Without a network the shelf addition fails at once, and still leaves.
        net::Reachability::setOverride(std::string(button) == "不添加");
        ASSERT_TRUE(alert->chooseAction(button));
        host::settle(host);
        net::Reachability::setOverride(true);
        EXPECT_EQ(navigation->topViewController(), root);

        waitForWriters();
        auto record = RecentReadManager::getCurrentLocalReadLocationWithBookID("7");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->chapterID, chapterId(1));
        EXPECT_EQ(record->bookName, "渡口");
        EXPECT_EQ(record->url_id, "607");
        bool cleared = false;
        RecentReadManager::deleteRecentReadRecord([&](bool) { cleared = true; });
        ASSERT_TRUE(testsupport::waitFor([&] { return cleared; }));
        screen.reset();
    }
}

} // namespace
