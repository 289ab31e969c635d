// A save the store's file cannot take during a session (a full disk, a
// folder made read-only while the app runs) is shown to the user, once: the
// file, what failed, what to do. The writes fail in a SQLite file system of
// the test's own over the real one, as they would on a full disk.
#include "app/SaveFailureAlert.h"
#include "bookdata/RCCoreDataManager.h"
#include "bookdata/RecordAccess.h"
#include "platform/foundation/AppHome.h"
#include "platform/ui/AlertController.h"
#include "storepages/SearchHistoryManager.h"
#include "tests/app/AppFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>

namespace {

// The real file system's files, each wrapped so that its writes can be made
// to fail. Installed as SQLite's default for the connections opened after.
class FailingWrites {
public:
    // The first call builds the wrapper, and each call registers it as the default. SQLite accepts
    // the same file system again, so a later test gets it back after an uninstall().
    static FailingWrites& installAsDefault()
    {
        // Static because SQLite keeps pointers to m_vfs and, in open files, to m_methods; both
        // must outlive the test that installed them.
        static FailingWrites writes;
        sqlite3_vfs_register(&writes.m_vfs, 1);
        return writes;
    }
    ~FailingWrites() = default;
    void setFailing(bool failing) { m_failing = failing; }
    // The real file system is the default again; open files stay wrapped.
    void uninstall() { sqlite3_vfs_register(m_real, 1); }

private:
    // One allocation by SQLite holds this struct and, right after it, the real file system's own
    // file structure. base must stay the first member, since SQLite passes a sqlite3_file* that is
    // cast back to File*.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool store;
    };

    FailingWrites()
        : m_real(sqlite3_vfs_find(nullptr))
    {
        // Starting from a copy keeps the real functions for whatever is not replaced below, such
        // as deleting files.
        m_vfs = *m_real;
        m_vfs.zName = "reader-test-failing-writes";
        m_vfs.pNext = nullptr;
        // SQLite allocates this many bytes per file, so the size must cover both structures.
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
        m_vfs.pAppData = this;
        m_vfs.xOpen = open;
        // Version 3 lets SQLite use the shared-memory calls and the xFetch pair, so those entries
        // must be filled in too.
        m_methods.iVersion = 3;
        m_methods.xClose = [](sqlite3_file* f) {
            auto* file = reinterpret_cast<File*>(f);
            return file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
        };
        m_methods.xRead = [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
            return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
        };
        // Only writes to the store's files fail, and only while the switch is on. Reads, locks and
        // syncs still go through, so the store stays readable while its saves fail.
        m_methods.xWrite = [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
            auto* file = reinterpret_cast<File*>(f);
            if (file->store && self().m_failing)
                return SQLITE_FULL;
            return file->real->pMethods->xWrite(file->real, buffer, amount, offset);
        };
        m_methods.xTruncate
            = [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); };
        m_methods.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
        m_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        m_methods.xLock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); };
        m_methods.xUnlock
            = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); };
        m_methods.xCheckReservedLock
            = [](sqlite3_file* f, int* held) { return real(f)->pMethods->xCheckReservedLock(real(f), held); };
        m_methods.xFileControl = [](sqlite3_file* f, int op, void* argument) {
            return real(f)->pMethods->xFileControl(real(f), op, argument);
        };
        m_methods.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        m_methods.xDeviceCharacteristics
            = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
        m_methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** memory) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, memory);
        };
        m_methods.xShmLock = [](sqlite3_file* f, int offset, int count, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, count, flags);
        };
        m_methods.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
        m_methods.xShmUnmap
            = [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); };
        m_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** pages) {
            return real(f)->pMethods->xFetch(real(f), offset, amount, pages);
        };
        m_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* pages) {
            return real(f)->pMethods->xUnfetch(real(f), offset, pages);
        };
    }
    static FailingWrites& self() { return installAsDefault(); }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* writes = static_cast<FailingWrites*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        // name is null for a temporary file, hence the check before the string is built. Searching
        // for the store's name within the path also catches the journal or write-ahead log beside
        // it, whose names are the store's with a suffix.
        file->store = name && std::string(name).find(RCCoreDataManager::kStoreFileName) != std::string::npos;
        const int rc = writes->m_real->xOpen(writes->m_real, name, file->real, flags, outFlags);
        // SQLite closes a file whose pMethods is set even if opening it failed, so the wrapper
        // follows the real file: methods when that has some, null when there is nothing to close.
        file->base.pMethods = file->real->pMethods ? &writes->m_methods : nullptr;
        return rc;
    }

    sqlite3_vfs* m_real;
    sqlite3_vfs m_vfs {};
    sqlite3_io_methods m_methods {};
    // Atomic because the test may switch it while the store is writing on another thread.
    std::atomic<bool> m_failing { false };
};

class SaveFailureAlertTest : public testsupport::AppFixture {
protected:
    // The wrapper has to be the default before setRoot(), because a connection takes its file
    // system when it is opened.
    void SetUp() override
    {
        AppFixture::SetUp();
        m_writes = &FailingWrites::installAsDefault();
        foundation::AppHome::setRoot(home()); // the store opens again, through the test's file system
    }
    // The wrapper outlives the test, so a switch left on would make the next test's writes fail.
    void TearDown() override
    {
        m_writes->setFailing(false);
        m_writes->uninstall();
        AppFixture::TearDown();
    }
    // Keeps a search word, as the search page does, and waits for its save.
    void searchFor(const std::string& word)
    {
        SearchHistoryManager::createSearchHistoryWithTitle(word);
        std::atomic<bool> saved { false };
        // The read does no work of its own: it is a marker behind the save, and its block running
        // ends the wait whether the save was kept or not.
        records::read([&](store::Context&) { saved = true; });
        ASSERT_TRUE(waitFor([&] { return saved.load(); }, "the search word's save"));
        settle();
    }
    std::shared_ptr<ui::AlertController> alertOnShow() { return top<ui::AlertController>(); }

    FailingWrites* m_writes = nullptr;
};

TEST_F(SaveFailureAlertTest, aSaveTheStoreCannotTakeIsShownToTheUserOnceNotOnlyLogged)
{
    auto delegate = launch();
    ASSERT_TRUE(delegate);
    searchFor("三体");
    ASSERT_FALSE(alertOnShow()) << "a save that was kept is shown";

    m_writes->setFailing(true);
    searchFor("球状闪电");
    auto alert = alertOnShow();
    ASSERT_TRUE(alert) << "the failed save was not shown";
    EXPECT_EQ(alert->title(), SaveFailureAlert::kTitle);
    const auto file = (documents() / RCCoreDataManager::kStoreFileName).string();
    EXPECT_NE(alert->message().find(file), std::string::npos) << alert->message();
    // SQLite's own text for SQLITE_FULL, the code xWrite returns above.
    EXPECT_NE(alert->message().find("database or disk is full"), std::string::npos) << alert->message();
    EXPECT_NE(alert->message().find(SaveFailureAlert::kAdvice), std::string::npos) << alert->message();
    // The alert has to be closed here, or the last check would find this one still on top. The
    // writes keep failing, so the third search is a second failed save.
    ASSERT_TRUE(alert->chooseAction(SaveFailureAlert::kButton));
    settle();

    searchFor("三体");
    EXPECT_FALSE(alertOnShow()) << "shown again for the next failed save";
}

} // namespace
