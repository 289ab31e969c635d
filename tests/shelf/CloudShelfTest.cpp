/*
 * Drives the cloud book page in the fixture's window against the fixture's service and checks both
 * what the rows show and which requests were sent. Each test starts with openPage(), which waits
 * for the list to load; row() then hands out the cells to tap or read. Reachability is forced on
 * around each test, so the page works as if online whatever the machine's network is.
 */
#include "platform/net/Reachability.h"
#include "platform/ui/AlertController.h"
#include "shelf/DUVOCloudBookManagerViewController.h"
#include "tools/bookservice/BookData.h"

#include "tests/shelf/ShelfFixture.h"
#include <algorithm>

class CloudShelfTest : public ShelfFixture {
protected:
    void SetUp() override
    {
        ShelfFixture::SetUp();
        net::Reachability::setOverride(true);
    }
    void TearDown() override
    {
        // The page goes first, while the reachability override and the window it was shown in are
        // still there.
        page.reset();
        net::Reachability::reset();
        ShelfFixture::TearDown();
    }
    void openPage()
    {
        page = std::make_shared<DUVOCloudBookManagerViewController>();
        window->setRootViewController(DUVOBaseNavCtrl::make(page));
        host.advance(0);
        // The list arrives after the page is shown, and the tests index its first and last book
        // directly, so an empty list must not get past here.
        ASSERT_TRUE(waitFor([&] { return !page->booksArray().empty(); }));
        settle();
    }
    // Null when the table has no cell of this type at the index. Callers dereference the result,
    // so the row has to be on screen.
    std::shared_ptr<CloudBookManagerCell> row(int index)
    {
        page->tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<CloudBookManagerCell>(page->tableView()->cellForRow({ 0, index }));
    }
    std::shared_ptr<DUVOCloudBookManagerViewController> page;
};

TEST_F(CloudShelfTest, importingABookMarksItImported)
{
    // The shelf's own import: the download manager asks the service for the
    // book and stores it.
    ShelfLinks::shared().importCloudBook = ShelfLinks::defaults().importCloudBook;
    // Book 10002 is stored before the page opens, so row 1 starts as imported while row 0, book
    // 10001, can still be imported.
    storeBooks(foundation::Value::array({ book(10002, "夜航") }));
    openPage();
    ASSERT_GE(page->booksArray().size(), 3u);
    ASSERT_EQ(page->booksArray()[0].bookId, std::optional<std::string>("10001"));
    EXPECT_EQ(row(0)->importButton()->currentTitle(), "导入");
    EXPECT_EQ(row(1)->importButton()->currentTitle(), "已导入") << "already on the device";
    EXPECT_TRUE(page->booksArray().back().isTushu) << "printed books come after the novels";
    ASSERT_FALSE(RCBookInfoManager::getBookInfoByBookID(std::string("10001")));

    host.tap(*row(0)->importButton());
    // The store is written in the background, so each poll lets the writers finish and then
    // fetches the row anew.
    ASSERT_TRUE(waitFor([&] {
        waitForStoreWriters();
        return row(0)->importButton()->currentTitle() == "已导入";
    }));
    EXPECT_FALSE(row(0)->importButton()->isEnabled());
    EXPECT_TRUE(RCBookInfoManager::getBookInfoByBookID(std::string("10001")));
    auto sent = service().requests();
    auto asked
        = std::find_if(sent.begin(), sent.end(), [](auto& r) { return r.c == "book" && r.a == "getInfo"; });
    ASSERT_NE(asked, sent.end());
    EXPECT_EQ(bookservice::BookData::paramText(*asked, "book_id"), "10001");
}

TEST_F(CloudShelfTest, theListsLastRowsHungBelowTheScreen)
{
    openPage();
    auto table = page->tableView();
    // The table's bottom edge, in window coordinates, meets the foot of the 667-point screen.
    EXPECT_EQ(table->convertRectTo(table->bounds(), nullptr).maxY(), 667);
}

TEST_F(CloudShelfTest, deletingSendsNovelsByUrlIdAndPrintedBooksById)
{
    openPage();
    std::size_t before = page->booksArray().size();
    // Copied now, because after the deletion front() and back() are other books.
    std::string novel = *page->booksArray().front().url_id, printed = *page->booksArray().back().bookId;
    // The first call starts the selection, with the button disabled until a row is chosen; the
    // second, with rows chosen, asks for confirmation.
    page->edit();
    EXPECT_FALSE(page->editButton()->isEnabled());
    host.tap(*row(0));
    // The last row is below the fold: bring it up first.
    const int last = static_cast<int>(before) - 1;
    page->tableView()->scrollToRow({ 0, last }, ui::TableViewScrollPosition::Bottom, false);
    settle();
    host.tap(*row(last));
    EXPECT_TRUE(page->editButton()->isEnabled());
    page->edit(); // "删除"
    settle(0.5);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "删除所选2本作品");
    ASSERT_TRUE(alert->chooseAction("删除"));
    ASSERT_TRUE(waitFor([&] {
        host.advance(0.05); // the alert leaves first
        return page->booksArray().size() == before - 2;
    }));
    auto sent = service().requests();
    // Both ids are looked up in this one request: a mixed selection goes out together, each kind
    // under its own parameter.
    auto it = std::find_if(sent.begin(), sent.end(), [](auto& r) { return r.a == "delete"; });
    ASSERT_NE(it, sent.end());
    EXPECT_EQ(bookservice::BookData::paramText(*it, "url_id"), novel);
    EXPECT_EQ(bookservice::BookData::paramText(*it, "tushu_id"), printed);
}
