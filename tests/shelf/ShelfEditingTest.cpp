/*
 * Drives the shelf's edit mode with simulated touches on the headless host and checks the result
 * on screen, in the store and on disk. The tests that show the shelf store their books first, then
 * open it, and let settle() run animations and queued work before they read the outcome. The edit
 * panel comes and goes with edit mode, so it is looked up anew at each use. The last test opens no
 * shelf and calls the static file removal methods directly.
 */
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/ui/AlertController.h"
#include "tests/shelf/ShelfFixture.h"

#include <fstream>

class ShelfEditingTest : public ShelfFixture {
protected:
    // Null outside edit mode. deleteTitle() and chooseAllTitle() dereference it, so call them only
    // while the panel shows.
    std::shared_ptr<EditShelfViewController> panel() { return shelf->editViewController(); }
    std::string deleteTitle() { return panel()->deleteButton()->currentTitle(); }
    std::string chooseAllTitle() { return panel()->seletedAllButton()->currentTitle(); }
};

TEST_F(ShelfEditingTest, editModeSelectsChoosesAllAndCancels)
{
    storeBooks(4);
    openShelf();
    shelf->edit();
    settle();
    ASSERT_TRUE(panel());
    EXPECT_EQ(deleteTitle(), "删除(0)");
    EXPECT_FALSE(panel()->deleteButton()->isEnabled());
    EXPECT_FALSE(shelf->tabBarIsVisible())
        << tabs->tabBar()->frame().y() << " " << shelf->view()->frame().maxY();
    // Four books fill items 0 to 3, so item 4 is the add cell.
    EXPECT_TRUE(cellAt(4)->isHidden()) << "the add cell hides in edit mode";

    host.tap(centerOfItem(1));
    host.tap(centerOfItem(3));
    settle();
    EXPECT_EQ(deleteTitle(), "删除(2)");
    EXPECT_TRUE(panel()->deleteButton()->isEnabled());
    EXPECT_TRUE(cellAt(1)->isChoosed());
    EXPECT_FALSE(cellAt(1)->maskView()->isHidden());

    // Two of the four books are already chosen, so this tap adds the other two. With nothing left
    // to choose, the button then offers to clear the choice.
    host.tap(*panel()->seletedAllButton()); // "全选"
    settle();
    EXPECT_EQ(deleteTitle(), "删除(4)");
    EXPECT_EQ(chooseAllTitle(), "取消");
    EXPECT_EQ(shelf->shelfView()->indexPathsForSelectedBooks().size(), 4u);

    host.tap(*panel()->seletedAllButton()); // "取消"
    settle();
    EXPECT_EQ(deleteTitle(), "删除(0)");
    EXPECT_EQ(chooseAllTitle(), "全选");

    shelf->complete();
    settle();
    EXPECT_FALSE(panel());
    EXPECT_TRUE(shelf->tabBarIsVisible());
    EXPECT_FALSE(shelf->shelfView()->enableMultipleSelection());
    EXPECT_FALSE(cellAt(4)->isHidden());
}

TEST_F(ShelfEditingTest, aLongPressOnABookEntersEditModeWithThatBookChosen)
{
    storeBooks(1);
    openShelf();
    ui::Point at = centerOfItem(0);
    host.touchDown(at);
    // The hold lasts 0.6 s on the manual clock, long enough to be recognised as a long press
    // before the finger lifts.
    host.advance(0.6);
    host.touchUp(at);
    settle();
    ASSERT_TRUE(panel());
    EXPECT_TRUE(shelf->shelfView()->enableMultipleSelection());
    EXPECT_EQ(deleteTitle(), "删除(1)");
    EXPECT_EQ(chooseAllTitle(), "取消") << "one book, and it is chosen";
    EXPECT_TRUE(cellAt(0)->isChoosed());

    // A long press in edit mode, or on the add cell, reports nothing more.
    shelf->complete();
    settle();
    host.touchDown(centerOfItem(1));
    host.advance(0.6);
    host.touchUp(centerOfItem(1));
    settle();
    EXPECT_FALSE(panel());
}

TEST_F(ShelfEditingTest, deletingThreeBooksRemovesTheirRecordsAndFilesAndAnimatesThemOut)
{
    // Four online books with chapter folders and a text file uploaded over Wi-Fi.
    storeBooks(4);
    RCBookInfoManager::createWifiTranformTxtBookWithBookName(std::string("路上.txt"));
    // storeBooks() waits for its own writes, but the text file's record is created directly and
    // needs this wait before the shelf reads the store.
    waitForStoreWriters();
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    for (int id = 1; id <= 4; ++id) {
        auto folder = folders.bookPathWithBookID(std::to_string(id));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "c1.txt") << "第一章";
    }
    std::filesystem::create_directories(folders.wifiBookFolderPath());
    std::ofstream(folders.bookPathWithBookName("路上.txt")) << "一段路。";
    openShelf();
    ASSERT_EQ(shelf->booksArray().size(), 5u);

    shelf->edit();
    settle();
    // Books are picked by content, so the test holds in whatever order the shelf lists them. The
    // text file is the entry without a bookId; of the online books, 2 and 4 are chosen.
    std::map<int, std::string> chosen;
    for (int item = 0; item < 5; ++item) {
        auto& entry = shelf->booksArray()[static_cast<std::size_t>(item)];
        bool text = !entry.contains("bookId");
        if (text || entry["bookId"] == "2" || entry["bookId"] == "4") {
            chosen[item] = text ? "" : entry["bookId"].get<std::string>();
            host.tap(centerOfItem(item));
        }
    }
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(deleteTitle(), "删除(3)");
    // The cells are fetched before the deletion, because afterwards the item numbers no longer
    // lead to them.
    std::vector<std::shared_ptr<BookShelfCell>> leaving;
    for (auto& [item, id] : chosen)
        leaving.push_back(cellAt(item));

    host.tap(*panel()->deleteButton());
    settle(0.5);
    auto sheet = std::dynamic_pointer_cast<ui::AlertController>(tabs->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "删除所选3本作品");
    ASSERT_TRUE(sheet->chooseAction("删除"));
    // Steps of 10 ms, for at most 1 s, stop as soon as the array drops from 5 books to 2. A plain
    // settle() would advance a whole second and could miss the animation checked below.
    for (int i = 0; i < 100 && shelf->booksArray().size() != 2; ++i)
        host.advance(0.01); // the sheet goes first
    host.advance(0.15);
    for (auto& cell : leaving) // shrinking and fading on the way out
        EXPECT_LT(cell->presentationAlpha(), 0.9);
    settle();
    waitForStoreWriters();
    settle();

    EXPECT_EQ(shelf->booksArray().size(), 2u);
    EXPECT_FALSE(shelf->shelfView()->enableMultipleSelection());
    EXPECT_FALSE(panel());
    EXPECT_TRUE(shelf->tabBarIsVisible());
    auto remaining = RCBookInfoManager::getAllBooks();
    ASSERT_TRUE(remaining);
    EXPECT_EQ(remaining->size(), 2u);
    // Books 2 and 4 were deleted, so just the odd ids keep a folder: 3 % 2 == 1 expects one, 4 % 2
    // == 0 expects none.
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(std::filesystem::exists(folders.bookPathWithBookID(std::to_string(id))), id % 2 == 1) << id;
    EXPECT_FALSE(std::filesystem::exists(folders.bookPathWithBookName("路上.txt")));
    EXPECT_FALSE(RCBookInfoManager::getBookInfoByBookName(std::string("路上.txt")));
}

// Removal follows no id or name out of the shelf's folders and never takes a
// folder or a link in place of an uploaded file.
TEST_F(ShelfEditingTest, deletionNeverReachesOutsideTheBookFolders)
{
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    auto outside = home() / "Documents" / "keep";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "precious.txt") << "x";
    std::filesystem::create_directories(folders.wifiBookFolderPath());
    std::filesystem::create_directories(folders.bookPathWithBookName("a folder.txt"));
    std::filesystem::create_symlink(outside / "precious.txt", folders.bookPathWithBookName("link.txt"));

    // Joined to a base path, an empty id or "." names the base itself and ".." its parent, while
    // "/" is absolute and replaces the base altogether.
    for (const char* id : { "..", "../keep", "", "/", "." })
        DUVOBookshelfViewController::removeBookFromLocalFileWithBookID(id);
    for (const char* name : { "../keep/precious.txt", "a folder.txt", "link.txt", ".." })
        DUVOBookshelfViewController::removeBookFromLocalFileWithBookName(name);

    EXPECT_TRUE(std::filesystem::exists(outside / "precious.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(folders.bookPathWithBookName("a folder.txt")));
    // is_symlink() looks at the link itself and does not follow it, so this shows that the link
    // survived; its target is checked separately above.
    EXPECT_TRUE(std::filesystem::is_symlink(folders.bookPathWithBookName("link.txt")));
}
