/*
 * Checks how the shelf takes the service's book list into the local store, with requests to the
 * loopback service and waits until the answer is stored. A successful sync sets one flag in the
 * user defaults, and the sync that fills an empty shelf sets a second; after that, a later sync
 * adds nothing back. The shelf must be open before sync() is called, since the sync runs on its
 * controller.
 */
#include "platform/foundation/NotificationCenter.h"
#include "tests/shelf/ShelfFixture.h"

class ShelfSyncTest : public ShelfFixture {
protected:
    // Runs the shelf's sync and waits for the service's answer to be stored.
    void sync()
    {
        // Counted before the sync starts, so the wait below ends on a new request and not on an
        // earlier one.
        auto before = service().requests().size();
        shelf->initBookShelfData();
        ASSERT_TRUE(waitFor([&] { return service().requests().size() > before; }));
        ASSERT_TRUE(waitFor([] {
            return foundation::UserDefaults::standard().integerForKey(
                       DUVOBookshelfViewController::kIsLoadbooksSuccessedKey)
                == 1;
        }));
        waitForStoreWriters();
        settle();
    }
    // The free novels and the ones the shop sells.
    static int novelsOfTheService()
    {
        int count = 0;
        // A folder counts only if it holds an info.json, so the expected number follows the sample
        // data.
        for (const auto& folder : { sampleData() / "novels", sampleData() / "purchases" / "novels" })
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                count += std::filesystem::exists(entry.path() / "info.json");
        return count;
    }
    static bool firstTimeSynced()
    {
        return foundation::UserDefaults::standard().boolForKey(
            DUVOBookshelfViewController::kIsFirstTimeSyncKey);
    }
};

TEST_F(ShelfSyncTest, firstSyncFillsAnEmptyShelfOnceAndALaterSyncOnlyUpdates)
{
    openShelf();
    EXPECT_EQ(shelf->booksArray().size(), 0u);
    sync();
    EXPECT_TRUE(firstTimeSynced());
    EXPECT_EQ(static_cast<int>(shelf->booksArray().size()), novelsOfTheService());
    EXPECT_EQ(static_cast<int>(shelf->shelfView()->bookCount()), novelsOfTheService());

    // The user empties the shelf; the next start's sync adds nothing back.
    std::vector<std::string> ids;
    for (const auto& book : shelf->booksArray())
        ids.push_back(book["bookId"].get<std::string>());
    RCBookInfoManager::deleteBookByIDs(ids);
    waitForStoreWriters();
    // A new controller plays the next start. The store and the user defaults stay, so the first
    // sync is still on record.
    shelf.reset(), nav.reset(), tabs.reset();
    openShelf();
    sync();
    EXPECT_EQ(shelf->booksArray().size(), 0u);
}

TEST_F(ShelfSyncTest, aShelfWithBooksBeforeTheFirstSyncIsOnlyUpdated)
{
    storeBooks(foundation::Value::array({ book(10001, "旧名字") }));
    openShelf();
    sync();
    EXPECT_FALSE(firstTimeSynced());
    ASSERT_EQ(shelf->booksArray().size(), 1u);
    EXPECT_EQ(shelf->booksArray()[0]["bookName"], "雾港来信")
        << "the service's fields replace the stored ones";
}

TEST_F(ShelfSyncTest, aFailedSyncChangesNothing)
{
    // The success flag is not set after a 500, so sync() would wait for it in vain; this test
    // waits for the request alone.
    service().queueReply("bookShelf.sync", bookservice::ScriptedReply::statusCode(500));
    openShelf();
    auto before = service().requests().size();
    shelf->initBookShelfData();
    ASSERT_TRUE(waitFor([&] { return service().requests().size() > before; }));
    settle();
    EXPECT_FALSE(firstTimeSynced());
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey(
                  DUVOBookshelfViewController::kIsLoadbooksSuccessedKey),
        0);
    EXPECT_EQ(shelf->booksArray().size(), 0u);
}

TEST_F(ShelfSyncTest, aBookAddedElsewhereAppearsOnTheNotification)
{
    openShelf();
    // Nothing asks the shelf to reload here. The new books take items 0 and 1, which moves the add
    // cell to item 2.
    storeBooks(2);
    settle();
    ASSERT_EQ(shelf->booksArray().size(), 2u);
    EXPECT_TRUE(cellAt(1));
    EXPECT_EQ(cellAt(2)->type, BookShelfCell::AddCell);
}
