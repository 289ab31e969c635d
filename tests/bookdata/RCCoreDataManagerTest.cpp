/*
 * Covers the record store beneath the managers: how a save climbs from a temporary context through
 * the main one to the root and the file, how failed saves are reported, how fetches are sorted,
 * and what happens when the store file is damaged or was written by a newer model. The fixture
 * collects error lines and counts book-added notifications while a test runs. openOtherHome()
 * fills a separate home before the store opens there, and TearDown goes back to the usual one.
 * Writers finish on a queue, so tests wait for them before they look at records, logs or counters.
 */
#include "tests/bookdata/BookStoreTest.h"

#include "bookdata/Model.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCChapterInfoManager.h"

#include "bookdata/RecordAccess.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <mutex>

using foundation::Value;

namespace {

class RCCoreDataManagerTest : public BookStoreTest {
protected:
    void SetUp() override
    {
        // The observers registered next hold the shared collectors and not the fixture, so a line
        // or post that arrives late from another thread never touches a destroyed test object.
        BookStoreTest::SetUp();
        // Saves fail and are logged on the writer queue.
        m_sink = foundation::Log::addSink(
            [lines = m_lines](foundation::Log::Level level, const std::string& text) {
                // Lower levels are dropped, so an empty collector means that no error was logged,
                // whatever else was.
                if (level == foundation::Log::Level::Error)
                    lines->add(text);
            });
        m_observation = foundation::NotificationCenter::defaultCenter().addObserver(
            RCBookInfoManager::kAddNewBookSuccessedNotification,
            [posted = m_posted](const foundation::Notification&) { ++*posted; });
    }
    void TearDown() override
    {
        // Queued writes still use the current store, so they must finish before the home under it
        // is changed.
        waitForWriters();
        if (m_ownHome) {
            // Leave the other home before it is removed.
            foundation::AppHome::setRoot(home());
            // Asking for the manager after the root has changed lets it move to the store under
            // home(), so the folder deleted on the next line is no longer the one in use.
            RCCoreDataManager::defaultManager();
            m_ownHome.reset();
        }
        BookStoreTest::TearDown();
    }

    // Lines arrive on the writer queue while the test reads on its own thread, so each access
    // takes the mutex. get() returns a copy, which can be compared without holding the lock.
    struct Lines {
        void add(std::string line)
        {
            std::lock_guard lock(mutex);
            lines.push_back(std::move(line));
        }
        std::vector<std::string> get()
        {
            std::lock_guard lock(mutex);
            return lines;
        }
        void clear()
        {
            std::lock_guard lock(mutex);
            lines.clear();
        }
        std::size_t starting(const std::string& prefix)
        {
            std::lock_guard lock(mutex);
            // rfind with start position 0 can match at the very beginning and nowhere else, so
            // this counts lines that start with the prefix, not lines that merely contain it.
            return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
        }
        std::mutex mutex;
        std::vector<std::string> lines;
    };

    // A home of its own whose Documents folder `prepare` fills before the
    // store opens there.
    void openOtherHome(const std::function<void(const std::filesystem::path& documents)>& prepare)
    {
        m_ownHome = std::make_unique<testsupport::TempDir>();
        auto documents = m_ownHome->path() / "Documents";
        // Created first so that `prepare` can write store files straight into it.
        std::filesystem::create_directories(documents);
        prepare(documents);
        // Cleared just before the switch, so lines logged while the new store opens are kept and
        // older ones are not counted.
        m_lines->clear();
        foundation::AppHome::setRoot(m_ownHome->path());
        // This call opens the store under the new root, so `prepare` must have run by now.
        RCCoreDataManager::defaultManager();
    }
    static std::string contents(const std::filesystem::path& file)
    {
        // A missing file gives an empty string, the same as an empty one.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeFile(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    // A store file written by a model newer than the app's.
    static void writeNewerStore(const std::filesystem::path& documents)
    {
        auto newer = std::make_shared<store::Model>();
        // One above the app's own model version is enough for the store to count as newer.
        newer->setVersion(Model::kVersion + 1);
        newer->addEntity(store::Entity(Model::kBookInfo, { { "bookID" }, { "shelfColour" } }));
        // The coordinator is not kept, so the helper leaves a file behind and no open store. A
        // failed ASSERT returns from this helper only.
        ASSERT_TRUE(store::Coordinator::open(documents / RCCoreDataManager::kStoreFileName, newer));
    }

    std::shared_ptr<Lines> m_lines = std::make_shared<Lines>();
    std::shared_ptr<std::atomic<int>> m_posted = std::make_shared<std::atomic<int>>(0);
    foundation::Observation m_sink;
    foundation::Observation m_observation;
    std::unique_ptr<testsupport::TempDir> m_ownHome;
};

TEST_F(RCCoreDataManagerTest, aSavedTemporaryContextReachesMainAtOnceAndTheFileThroughTheCascade)
{
    auto& manager = RCCoreDataManager::defaultManager();
    struct stat info { };
    ASSERT_EQ(::stat((documents() / "Model.sqlite").c_str(), &info), 0);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The root saves on its own queue, so its notification may reach this
    // observer while the main context's is still being delivered.
    std::mutex mutex;
    std::vector<const void*> savers;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        store::Context::didSaveNotification, [&](const foundation::Notification& n) {
            std::lock_guard lock(mutex);
            // Keeps just the sender's address, which is compared for identity below and never
            // dereferenced.
            savers.push_back(n.sender);
        });
    auto child = RCCoreDataManager::temporaryChildContext();
    // A context's objects belong to its queue, so the insert and the save both run there. The wait
    // makes sure the save is done before the fetch below.
    child->performBlockAndWait([&] {
        child->insertObject(Model::kSearchHistory)->setValue("title", "word");
        EXPECT_TRUE(child->save());
    });
    // The main context already has the record although nothing here has waited for the file: the
    // child's save passes its changes to the parent directly.
    auto found = manager.getDataWithEntityName(Model::kSearchHistory, std::nullopt, nullptr, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 1u);

    auto saved = [&] {
        std::lock_guard lock(mutex);
        return savers;
    };
    // One save each from the child, the main context and the root makes three.
    ASSERT_TRUE(testsupport::waitFor([&] { return saved().size() == 3; }));
    auto order = saved();
    EXPECT_EQ(order[0], child.get());
    // The child is surely first, but the other two may arrive in either order. Sorting both lists
    // by address makes the comparison independent of that order.
    std::sort(order.begin() + 1, order.end());
    std::vector<const void*> parents
        = { manager.managedObjectContext().get(), manager.privateObjectContext().get() };
    std::sort(parents.begin(), parents.end());
    EXPECT_EQ(std::vector<const void*>(order.begin() + 1, order.end()), parents);
    // Nothing is left pending at either level, so the whole change was passed on.
    EXPECT_FALSE(manager.managedObjectContext()->hasChanges());
    EXPECT_FALSE(manager.privateObjectContext()->hasChanges());

    // A second coordinator on the same file shares no context with the app's, so a count of 1
    // proves that the record reached the disk.
    auto other = store::Coordinator::open(manager.storeURL(), Model::shared());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->count(store::FetchRequest(Model::kSearchHistory)), 1u);
}

TEST_F(RCCoreDataManagerTest, savesOfAnotherStoreOrOfAContextWithoutParentCauseNoSave)
{
    auto coordinator = store::Coordinator::open(documents() / "Other.sqlite", Model::shared());
    ASSERT_TRUE(coordinator);
    // A root and main pair like the app's own, but on a different store file. Its main context
    // saves into its root, and the app's cascade must leave it at that.
    auto otherRoot = store::Context::make(store::ConcurrencyType::PrivateQueue, coordinator);
    auto otherMain = store::Context::make(store::ConcurrencyType::MainQueue, otherRoot);
    otherMain->insertObject(Model::kSearchHistory);
    ASSERT_TRUE(otherMain->save());
    // Lets work waiting on the main run loop run, so a wrongly triggered save would have happened
    // before the check.
    foundation::RunLoop::drain();
    EXPECT_TRUE(otherRoot->hasChanges()); // nobody carried it on

    // Sits directly on the app's coordinator with no parent. Its save goes straight to the store,
    // and the app's main context must not be left with changes because of it.
    auto loneRoot = store::Context::make(
        store::ConcurrencyType::MainQueue, RCCoreDataManager::defaultManager().persistentStoreCoordinator());
    loneRoot->insertObject(Model::kSearchHistory);
    ASSERT_TRUE(loneRoot->save());
    foundation::RunLoop::drain();
    EXPECT_FALSE(RCCoreDataManager::defaultManager().managedObjectContext()->hasChanges());
}

TEST_F(RCCoreDataManagerTest, validationErrorsAreReportedWithTheirTexts)
{
    const std::string close = " , Please double-tap the home button and close this application by swiping "
                              "the application screenshot upwards";
    // Builds an error that fails on `title` of SearchHistory unless another key is given; several
    // of the expected texts quote that key.
    auto error = [](long code, std::string key = "title") {
        return store::Error { store::Error::cocoaDomain, code, "failed", "SearchHistory", key, {} };
    };
    struct Case {
        store::Error error;
        std::string text;
    };
    // Code 1560 bundles other errors. Their texts are joined with nothing between them, here the
    // one for 'a' directly followed by the one for 'b', and the closing advice comes once at the
    // end. An empty bundle still logs a line, with no text in the middle.
    const std::vector<Case> cases = {
        { error(1550), "generated validation error (Code 1550)" },
        { error(1570), "the 'title' property is missing (Code 1570)." },
        { error(1580), "the 'title' relationship count is too small (Code 1580)." },
        { error(1590), "the 'title' relationship count is too large (Code 1590)." },
        { error(1600, "folder"),
            "SearchHistory delete was denied because there are associated folder\n(Error Code "
            "\u27A51600)\n\n" },
        { error(1610), "the 'title' number is too large (Code 1610)." },
        { error(1620), "the 'title' number is too small (Code 1620)." },
        { error(1630), "the 'title' date is too late (Code 1630)." },
        { error(1640), "the 'title' date is too soon (Code 1640)." },
        { error(1650), "the 'title' date is invalid (Code 1650)." },
        { error(1660), "the 'title' text is too long (Code 1660)." },
        { error(1670), "the 'title' text is too short (Code 1670)." },
        { error(1680), "the 'title' text doesn't match the specified pattern (Code 1680)." },
        { error(1700), "Unhandled error code 1700 in showValidationError method" },
        { store::Error {
              store::Error::cocoaDomain, 1560, "", "", "", { error(1570, "a"), error(1660, "b") } },
            "the 'a' property is missing (Code 1570).the 'b' text is too long (Code 1660)." },
        { store::Error { store::Error::cocoaDomain, 1560, "", "", "", {} }, "" },
    };
    for (const auto& c : cases) {
        m_lines->clear();
        RCCoreDataManager::showValidationError(&c.error);
        // Comparing the whole list also shows that exactly one line is logged per call, even for a
        // bundle.
        EXPECT_EQ(m_lines->get(), std::vector<std::string> { "Core Data Save  Error : " + c.text + close })
            << c.error.code;
    }

    m_lines->clear();
    RCCoreDataManager::showValidationError(nullptr);
    auto foreign = error(1570);
    // The code 1570 is known, but in another domain it means something else, so nothing is logged.
    // The same holds for a null error.
    foreign.domain = store::Error::sqliteDomain;
    RCCoreDataManager::showValidationError(&foreign);
    EXPECT_TRUE(m_lines->get().empty());
}

TEST_F(RCCoreDataManagerTest, getDataSortsByTheKeyAndDirectionOfTheSortDictionary)
{
    auto& manager = RCCoreDataManager::defaultManager();
    // Inserted as b, c, a, which is neither ascending nor descending, so insertion order cannot
    // pass for a sorted result.
    for (const char* title : { "b", "c", "a" })
        manager.newObjectByEntityName(Model::kSearchHistory)->setValue("title", title);
    ASSERT_TRUE(manager.managedObjectContext()->save());

    auto titles = [&](const Value& sort, unsigned limit) {
        std::string result;
        auto objects = manager.getDataWithEntityName(Model::kSearchHistory, std::nullopt, sort, limit);
        for (const auto& object : objects.value())
            result += object->stringValue("title").value_or("?");
        return result;
    };
    // A limit of 0 means no limit: all three titles come back.
    EXPECT_EQ(titles({ { "key", "title" }, { "sort", "desc" } }, 0), "cba");
    // The direction is matched by case: "DESC" is not "desc" and sorts ascending, as does a
    // dictionary with no direction at all.
    EXPECT_EQ(titles({ { "key", "title" }, { "sort", "DESC" } }, 0), "abc");
    // The limit applies after sorting; taking the first two inserted would have given b and c.
    EXPECT_EQ(titles({ { "key", "title" } }, 2), "ab");
    // A name that is not a string gives an empty list, while a string that names no entity gives
    // nullopt.
    EXPECT_EQ(manager.getDataWithEntityName(42, std::nullopt, nullptr, 0)->size(), 0u);
    EXPECT_FALSE(manager.getDataWithEntityName("Nothing", std::nullopt, nullptr, 0));
    EXPECT_EQ(manager.newObjectByEntityName(nullptr), nullptr);
}

TEST_F(RCCoreDataManagerTest, aDamagedStoreFileIsMovedAsideAndAFreshStoreStarts)
{
    const std::string damaged = "not a database, but long enough to be read as a header of one";
    openOtherHome(
        [&](const std::filesystem::path& documents) { writeFile(documents / "Model.sqlite", damaged); });
    auto& manager = RCCoreDataManager::defaultManager();
    ASSERT_TRUE(manager.persistentStoreCoordinator());

    // The name of the moved file contains the time of the move in UTC, so the test rebuilds it
    // from the same clock the app uses and not from the system's.
    auto seconds = static_cast<std::time_t>(foundation::Date::now().timeIntervalSince1970);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    // The pattern yields 8 digits, a dash and 6 digits, 15 characters and a terminator, well
    // within 32.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    auto aside = manager.storeURL().parent_path() / (std::string("Model-damaged-") + stamp + ".sqlite");
    // The old file is renamed with its bytes unchanged, so its content can still be looked at.
    EXPECT_EQ(contents(aside), damaged);
    EXPECT_EQ(m_lines->starting("addPersistentStore Error : "), 1u);
    EXPECT_EQ(m_lines->starting("Damaged store moved to " + aside.string()), 1u);

    // The fresh store keeps what is written to it, and carries the model version.
    RCBookInfoManager::createBookInfoWithParams({ { "id", 1 } });
    waitForWriters();
    EXPECT_EQ(RCBookInfoManager::getAllBooksCount(), 1);
    sqlite3* db = nullptr;
    // Read-only, so the check can neither create the file nor alter it.
    ASSERT_EQ(sqlite3_open_v2(manager.storeURL().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* version = nullptr;
    // user_version is an integer that SQLite keeps in the database header for the application's
    // use.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(version, 0), Model::kVersion);
    // The statement has to be finalized first, because sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(version);
    sqlite3_close(db);
}

TEST_F(RCCoreDataManagerTest, aStoreFileOfANewerModelIsLoggedAndLeftUntouched)
{
    std::string before;
    openOtherHome([&](const std::filesystem::path& documents) {
        writeNewerStore(documents);
        // Read after the newer store has been written and let go, so this is the file exactly as
        // the app finds it.
        before = contents(documents / "Model.sqlite");
    });
    auto& manager = RCCoreDataManager::defaultManager();
    // Unlike a damaged file, a newer one is not replaced by a fresh store: the manager exists but
    // has no coordinator.
    EXPECT_EQ(manager.persistentStoreCoordinator(), nullptr);
    EXPECT_EQ(m_lines->starting("addPersistentStore Error : "), 1u);
    // A write is still attempted, to show that it cannot change the file either.
    RCBookInfoManager::createBooksWithParams(Value::array({ { { "id", 1 } } }));
    waitForWriters();
    EXPECT_EQ(contents(manager.storeURL()), before);
}

TEST_F(RCCoreDataManagerTest, withoutAStoreEveryWriterStillCompletesAndLogsItsFailedSave)
{
    openOtherHome(writeNewerStore);
    ASSERT_EQ(RCCoreDataManager::defaultManager().persistentStoreCoordinator(), nullptr);
    // Drops the error logged when opening failed, so that just the failed saves are counted below.
    m_lines->clear();

    auto calls = std::make_shared<std::atomic<int>>(0);
    auto saves = std::make_shared<std::vector<bool>>();
    RCBookInfoManager::createBooksWithParams(Value::array({ { { "id", 1 } } }));
    RCBookInfoManager::createBookInfoWithParams({ { "id", 2 } });
    RCBookInfoManager::createTushuInfoWithParams({ { "id", 3 } });
    RCBookInfoManager::createWifiTranformTxtBookWithBookName(std::string("a.txt"));
    RCChapterInfoManager::createChapterInfoWithCatalogs(
        Value::array({ { { "id", 1 } } }), 0, std::string("1"), [calls] { ++*calls; });
    RCChapterInfoManager::updateReadingTimeByBookId(
        std::string("1"), std::string("1"), 5, [calls] { ++*calls; });
    records::write([](store::Context& context) { context.insertObject(Model::kSearchHistory); },
        [saves](bool saved) { saves->push_back(saved); });
    waitForWriters();

    // The four book writers post their notification even though their saves fail.
    EXPECT_EQ(m_posted->load(), 4);
    // One call from the catalogue writer and one from the position writer.
    EXPECT_EQ(calls->load(), 2);
    EXPECT_EQ(*saves, std::vector<bool> { false });
    // Four book writers, the catalogue, the position and the direct write make seven saves, and
    // each logs one line of both kinds.
    EXPECT_EQ(m_lines->starting("Error saving context "), 7u);
    EXPECT_EQ(m_lines->starting("Core Data Save  Error : "), 7u);
    // Without a store the list is nullopt rather than empty and the count is -1 rather than 0, so
    // callers can tell "could not read" from "nothing there".
    EXPECT_FALSE(RCBookInfoManager::getAllBooks());
    EXPECT_EQ(RCChapterInfoManager::getAllChapterCountByBookID(std::string("1")), -1);
}

TEST_F(RCCoreDataManagerTest, aWriteHandsBackItsSaveResult)
{
    auto saves = std::make_shared<std::vector<bool>>();
    auto record = [saves](bool saved) { saves->push_back(saved); };
    records::write([](store::Context& context) { context.insertObject(Model::kSearchHistory); }, record);
    // A block that changes nothing also counts as a successful save.
    records::write([](store::Context&) {}, record);
    waitForWriters();
    EXPECT_EQ(*saves, (std::vector<bool> { true, true }));
    EXPECT_TRUE(m_lines->get().empty());
}

TEST_F(RCCoreDataManagerTest, defaultDataImportedIsReadFromTheStoreMetadata)
{
    auto& manager = RCCoreDataManager::defaultManager();
    // A fresh store has no such key in its metadata, which reads as not imported.
    EXPECT_FALSE(manager.isDefaultDataAlreadyImportedForStoreWithURL(
        manager.storeURL(), RCCoreDataManager::kStoreType));
    ASSERT_TRUE(
        manager.persistentStoreCoordinator()->setMetadata(RCCoreDataManager::kDefaultDataImportedKey, true));
    EXPECT_TRUE(manager.isDefaultDataAlreadyImportedForStoreWithURL(
        manager.storeURL(), RCCoreDataManager::kStoreType));
    // For a file that does not exist the answer is true, not false.
    EXPECT_TRUE(
        manager.isDefaultDataAlreadyImportedForStoreWithURL(documents() / "missing.sqlite", "SQLite"));
}

} // namespace
