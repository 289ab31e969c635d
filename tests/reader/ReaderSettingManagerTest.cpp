/*
 * Exercises the reader's settings row from its creation for a pass id to its write into the store
 * file, mostly through the shared ReaderSettingManager. The manager caches one row, so the fixture
 * clears that cache around each test, and a change of user shows only after refreshReadingTheme().
 * StoreLockHolder opens a second connection to the same file, which lets the lock tests block
 * writes and read what the file really holds. Those tests depend on order: take the lock, start
 * the write, check that nothing arrived, then release.
 */
#include "tests/bookdata/BookStoreTest.h"

#include "reader/controls/ReaderSettingManager.h"

#include "account/DUVOApplication.h"
#include "bookdata/Model.h"
#include "bookdata/RecordAccess.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <utility>

namespace {

// Holds the store file's write lock from a connection of its own, as another
// process using the file would, until the test lets it go.
class StoreLockHolder {
public:
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // statement that needs it. A failed open or a lock already taken leaves m_locked false, so a
    // test has to check isLocked() before it relies on the lock.
    explicit StoreLockHolder(const std::filesystem::path& file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            m_locked = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreLockHolder()
    {
        release();
        sqlite3_close(m_db);
    }
    bool isLocked() const { return m_locked; }
    void release()
    {
        // The flag is cleared as it is read, so the destructor's call after an explicit release()
        // sends no second ROLLBACK.
        if (std::exchange(m_locked, false))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // The font size the file holds for `passId`, as this connection reads it.
    std::optional<std::int64_t> fontsizeInFile(std::int64_t passId)
    {
        // Starts as null because sqlite3_finalize accepts null: a failed prepare then takes the
        // same way out and gives an empty result, as a missing row does.
        sqlite3_stmt* select = nullptr;
        std::optional<std::int64_t> found;
        if (sqlite3_prepare_v2(
                m_db, "SELECT fontsize FROM ReaderSetting WHERE passid = ?", -1, &select, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_int64(select, 1, passId);
            if (sqlite3_step(select) == SQLITE_ROW)
                found = sqlite3_column_int64(select, 0);
        }
        sqlite3_finalize(select);
        return found;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_locked = false;
};

class ReaderSettingManagerTest : public BookStoreTest {
protected:
    void SetUp() override
    {
        BookStoreTest::SetUp();
        logIn(7);
        // The manager is shared by the whole process; without this a row cached by an earlier test
        // would be handed out instead of one for pass id 7.
        ReaderSettingManager::shareUserDataManager().setReaderSetting(nullptr);
    }
    void TearDown() override
    {
        ReaderSettingManager::shareUserDataManager().setReaderSetting(nullptr);
        DUVOApplication::sharedApplication().setUser(nullptr);
        BookStoreTest::TearDown();
    }
    void logIn(std::int64_t passId)
    {
        auto user = std::make_shared<User>();
        user->passid = passId;
        DUVOApplication::sharedApplication().setUser(user);
    }
    std::size_t rowsFor(std::int64_t passId)
    {
        store::FetchRequest request(ReaderSetting::kEntityName);
        request.predicate = store::Predicate::format("passid = %@", { passId });
        // A failed count becomes 99, which no test expects, so it cannot pass for zero rows or
        // one.
        return RCCoreDataManager::defaultManager().persistentStoreCoordinator()->count(request).value_or(99);
    }
};

TEST_F(ReaderSettingManagerTest, eachPassIdGetsOneRowWithDefaultsInRange)
{
    auto& manager = ReaderSettingManager::shareUserDataManager();
    auto setting = manager.readerSetting();
    EXPECT_EQ(manager.readerSetting(), setting);
    EXPECT_EQ(setting->passid(), 7);
    EXPECT_EQ(rowsFor(7), 1u);
    EXPECT_GE(setting->fontsize(), ReaderSetting::kMinFontsize);
    EXPECT_LE(setting->fontsize(), ReaderSetting::kMaxFontsize);
    EXPECT_GE(setting->rowspace(), 0);
    EXPECT_LE(setting->rowspace(), 2);
    EXPECT_EQ(setting->theme(), ReaderSetting::Day);
    EXPECT_GE(setting->backgroundColor(), 0);
    EXPECT_LE(setting->backgroundColor(), 4);
    EXPECT_GE(setting->brightness(), 0.0);
    EXPECT_LE(setting->brightness(), ReaderSetting::kMaxBrightness);
    EXPECT_TRUE(
        setting->pagemode() == ReaderSetting::Curl || setting->pagemode() == ReaderSetting::NoAnimation);
    EXPECT_FALSE(setting->alwaysbright());

    setting->setFontsize(24);
    manager.persistentReaderSetting(setting);
    EXPECT_EQ(manager.contentFont().pointSize, 24.0);

    // A new user keeps the cached row until the refresh, then gets a row of its own.
    logIn(8);
    EXPECT_EQ(manager.readerSetting(), setting);
    manager.refreshReadingTheme();
    EXPECT_EQ(manager.readerSetting()->passid(), 8);
    // User 8 starts from the defaults and does not inherit the 24 saved for user 7; the check
    // needs a default other than 24.
    EXPECT_NE(manager.readerSetting()->fontsize(), 24);

    logIn(7);
    manager.refreshReadingTheme();
    EXPECT_EQ(manager.readerSetting()->fontsize(), 24);
    EXPECT_EQ(rowsFor(7), 1u);
    EXPECT_EQ(rowsFor(8), 1u);
}

TEST_F(ReaderSettingManagerTest, dayNightSwitchIsSavedAndAnnounced)
{
    auto& manager = ReaderSettingManager::shareUserDataManager();
    std::vector<foundation::Value> posted;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        ReaderSettingManager::kReadingModeChangedNotification,
        [&](const foundation::Notification& n) { posted.push_back(n.userInfo); });

    manager.changeReadingTheme();
    EXPECT_EQ(manager.readerSetting()->theme(), ReaderSetting::Night);
    // Both the writers and the main queue are emptied before the file is read, or the check could
    // run ahead of the save.
    waitForWriters();
    foundation::RunLoop::drain();
    // A second coordinator on the same file has none of the manager's objects in memory, so the 1
    // it finds for Night was really written.
    auto other = store::Coordinator::open(RCCoreDataManager::defaultManager().storeURL(), Model::shared());
    auto rows = other->fetchObjects(store::FetchRequest(ReaderSetting::kEntityName));
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->front()->integerValue(ReaderSetting::kTheme), 1);

    manager.changeReadingTheme();
    EXPECT_EQ(manager.readerSetting()->theme(), ReaderSetting::Day);
    const foundation::Value expected = { { "type", "readerSettingManager" } };
    // One post per switch, Day to Night and back, with the same user info both times: the payload
    // does not tell the new mode.
    EXPECT_EQ(posted, (std::vector<foundation::Value> { expected, expected }));
}

// Another process held the store's write lock and the settings save stopped the
// main thread for ten seconds. Here a wait on the main thread would last as
// long as the lock, which the test lets go only after the main thread's work
// returned: the test would hang instead of passing.
TEST_F(ReaderSettingManagerTest, settingsSaveBlockedTheMainThreadWhileTheStoreWasLockedElsewhere)
{
    auto& manager = ReaderSettingManager::shareUserDataManager();
    auto setting = manager.readerSetting(); // its row is in the file before the lock
    const int before = setting->fontsize();
    auto& stack = RCCoreDataManager::defaultManager();
    // Long enough that a save waiting for the lock would not time out and let the test pass by
    // accident.
    stack.persistentStoreCoordinator()->setWriteLockTimeout(3600);
    auto other = std::make_unique<StoreLockHolder>(stack.storeURL());
    ASSERT_TRUE(other->isLocked());

    const auto start = std::chrono::steady_clock::now();
    setting->setFontsize(before + 2);
    manager.persistentReaderSetting(setting);
    foundation::RunLoop::drain(); // the save's turn on the main queue
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    RecordProperty("mainThreadSaveMillisecondsWithTheStoreLocked", std::to_string(took.count()));
    EXPECT_EQ(manager.readerSetting()->fontsize(), before + 2) << "the reader shows the new size at once";
    EXPECT_EQ(other->fontsizeInFile(7), before);
    other->release();
    foundation::RunLoop::drain();
    EXPECT_EQ(other->fontsizeInFile(7), before) << "the next try waits for the clock";
    // Moving the clock on by the retry delay sets off the postponed save, which now finds the lock
    // free.
    advance(RCCoreDataManager::kLockedSaveRetrySeconds);
    EXPECT_EQ(other->fontsizeInFile(7), before + 2);

    // A write off the main thread waits for the lock without holding the
    // store's connection: the main thread still reads meanwhile.
    other = std::make_unique<StoreLockHolder>(stack.storeURL());
    // The old holder still existed while this one was built, so the new one gets the lock only
    // because the old one was released above.
    ASSERT_TRUE(other->isLocked());
    std::atomic<bool> writing { false };
    std::atomic<int> queued { -1 };
    records::write(
        [&writing](store::Context& context) {
            if (auto row = context.insertObject(Model::kSearchHistory))
                row->setValue("title", "排队");
            // Set inside the block, before the save that needs the lock, so the main thread can
            // tell that the writer has got this far.
            writing = true;
        },
        [&queued](bool saved) { queued = saved ? 1 : 0; });
    ASSERT_TRUE(testsupport::waitFor([&] { return writing.load(); }));
    auto rows = stack.managedObjectContext()->fetch(store::FetchRequest(ReaderSetting::kEntityName));
    EXPECT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(queued.load(), -1) << "nothing is written while the lock is held";
    other->release();
    ASSERT_TRUE(testsupport::waitFor([&] { return queued.load() != -1; }));
    EXPECT_EQ(queued.load(), 1) << "the waiting write went through once the lock was let go";
}

// A write that cannot get the lock in its time says so to its caller.
TEST_F(ReaderSettingManagerTest, aWriteThatCannotGetTheLockInItsTimeFails)
{
    auto& stack = RCCoreDataManager::defaultManager();
    stack.persistentStoreCoordinator()->setWriteLockTimeout(0);
    StoreLockHolder other(stack.storeURL());
    ASSERT_TRUE(other.isLocked());
    std::atomic<int> result { -1 };
    records::write(
        [](store::Context& context) {
            if (auto row = context.insertObject(Model::kSearchHistory))
                row->setValue("title", "不等");
        },
        [&result](bool saved) { result = saved ? 1 : 0; });
    // -1 stands for no answer yet, so a failure reported as 0 is told apart from a callback that
    // has not come.
    ASSERT_TRUE(testsupport::waitFor([&] { return result.load() != -1; }));
    EXPECT_EQ(result.load(), 0);

    store::Error error;
    auto main = stack.managedObjectContext();
    main->insertObject(Model::kSearchHistory)->setValue("title", "主线程");
    EXPECT_FALSE(main->save(&error));
    EXPECT_TRUE(error.isStoreLocked()) << error.description;
    EXPECT_TRUE(main->hasChanges()) << "kept for the next try";
    other.release();
    // The insert is not repeated: the pending change from the failed save is what gets written
    // here.
    EXPECT_TRUE(main->save(&error)) << error.description;
}

} // namespace
