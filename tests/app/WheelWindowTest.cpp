// The mouse wheel in the real GTK window, at scale 1 and 2: turned over the
// catalogue of a long book it scrolls the chapter list, turned over the
// reading screen (its default page style) it turns the page, as a drag does
// on a phone.
#include "bookdata/BookType.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOFolivo.h"
#include "reader/DUVOReaderVCtrl.h"
#include "reader/ReadingDownloadManager.h"
#include "reader/controls/BookCatalogVCtrl.h"
#include "reader/controls/MenuBottomView.h"
#include "shelf/BookShelfView.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "tests/app/WindowFixture.h"
#include "tests/bookdata/BookStoreTest.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The stand-in's novel of 320 chapters.
constexpr const char* kLongBook = "10003";

class WheelWindowTest : public ScaledWindowFixture {
protected:
    bool startsWebEngine() const override { return false; }
    void SetUp() override
    {
        ScaledWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The reader's first-use guide would take the first wheel step.
        foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, true);
    }
    // Waits for `done`, moving the clock as it goes, but only while no
    // exchange is under way: a clock run ahead of a slow stand-in would end
    // the catalogue's download at its limit.
    bool until(const std::function<bool()>& done)
    {
        return waitFor(
            [&] {
                testsupport::settleExchanges();
                step(0.1);
                return done();
            },
            kGuardSeconds);
    }
    std::shared_ptr<DUVOBookshelfViewController> shelf() const
    {
        return std::dynamic_pointer_cast<DUVOBookshelfViewController>(
            delegate->bookViewController()->bookshelfViewController());
    }
    std::shared_ptr<DUVOFolivo> reader() const
    {
        return std::dynamic_pointer_cast<DUVOFolivo>(tabStack(0)->topViewController());
    }
    // The book put on the shelf as the store's 加入书架 does, then opened by a click on its cover.
    void openLongBook()
    {
        // The launch's shelf sync stores the service's books, each a reload
        // that can put another book where the long one was looked up: the
        // book is looked up once the shelf has no write left to show.
        ASSERT_TRUE(waitFor(
            [] {
                return foundation::UserDefaults::standard().integerForKey(
                           DUVOBookshelfViewController::kIsLoadbooksSuccessedKey)
                    == 1;
            },
            "the shelf's sync"));
        bool stored = false, failed = false;
        ReadingDownloadManager::shareReaderContentManager().getBookInfo(
            kLongBook, true, static_cast<unsigned>(BookType::OnlineNovel),
            [&](const foundation::Value&) { stored = true; },
            [&](const std::string&, const foundation::Value&) { failed = true; });
        ASSERT_TRUE(waitFor([&] { return stored || failed; }, kGuardSeconds));
        ASSERT_TRUE(stored);
        waitForStoreWriters();
        std::optional<int> item;
        ASSERT_TRUE(until([&] {
            const auto& books = shelf()->booksArray();
            for (std::size_t i = 0; i < books.size(); ++i)
                if (books[i].is_object() && books[i].value("bookId", std::string()) == kLongBook)
                    item = int(i);
            return item.has_value();
        })) << "the book is not on the shelf";
        auto grid = shelf()->shelfView()->collectionView();
        std::shared_ptr<ui::View> cover;
        until([&] {
            grid->layoutIfNeeded();
            return (cover = grid->cellForItem({ 0, *item })) != nullptr;
        });
        step(1);
        ASSERT_TRUE(cover) << "the book's cover is not on screen";
        click(*cover);
        ASSERT_TRUE(until([&] {
            auto screen = reader();
            auto page = screen ? screen->currentReaderPage() : nullptr;
            return page && !page->textContent().empty() && page->activityView()
                && page->activityView()->isHidden() && screen->view()->alpha() >= 1;
        })) << "the book's first page is not shown: reader "
            << bool(reader()) << " item " << *item << " stack " << tabStack(0)->viewControllers().size()
            << " page " << (reader() && reader()->currentReaderPage()) << " text "
            << (reader() && reader()->currentReaderPage()
                       ? reader()->currentReaderPage()->textContent().size()
                       : 0)
            << " alpha " << (reader() ? reader()->view()->alpha() : -1);
        step(1);
    }
};

TEST_P(WheelWindowTest, theWheelScrollsTheCatalogueAndTurnsTheReadersPages)
{
    openLongBook();
    if (HasFatalFailure())
        return;
    auto screen = reader();

    // The wheel over the page turns it, as a swipe does.
    auto page = screen->currentReaderPage();
    const auto before = std::make_pair(page->currentChapterId(), page->currentPage());
    wheel({ 187, 333 }, 2);
    EXPECT_TRUE(until([&] {
        auto shown = screen->currentReaderPage();
        return shown && std::make_pair(shown->currentChapterId(), shown->currentPage()) != before
            && !screen->pageViewController()->isTurning();
    })) << "the wheel did not turn the page";

    // The catalogue, from the bars' 目录, once the reader knows the whole
    // chapter list (the catalogue lists what it knew when it opened).
    ASSERT_TRUE(until([&] { return ChapterManager::shareChapterManager().allChapters().size() >= 320; }));
    click({ 187, 333 });
    ASSERT_TRUE(until([&] { return screen->showMenuState(); }));
    step(0.5);
    click(*screen->bottomView()->catalogButton());
    std::shared_ptr<BookCatalogVCtrl> catalogue;
    ASSERT_TRUE(until([&] {
        catalogue = std::dynamic_pointer_cast<BookCatalogVCtrl>(screen->presentedViewController());
        return catalogue && catalogue->tableView()->numberOfRows(0) >= 320;
    })) << "the catalogue of 320 chapters did not open: "
        << bool(screen->presentedViewController()) << " " << bool(catalogue) << " "
        << (catalogue ? catalogue->tableView()->numberOfRows(0) : -1) << " menu " << screen->showMenuState();
    step(1);
    auto list = catalogue->tableView();
    const double top = list->contentOffset().y;
    wheel(host::HeadlessHost::centerOf(*list), 3);
    EXPECT_TRUE(until([&] { return list->contentOffset().y > top + 40; }))
        << "the wheel did not scroll the chapter list: " << top << " to " << list->contentOffset().y;
}

INSTANTIATE_TEST_SUITE_P(AtScale, WheelWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
