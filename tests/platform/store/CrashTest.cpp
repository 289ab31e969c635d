// A writer killed with SIGKILL in the middle of its saves must leave a file
// that is sound and holds every save that had returned. The writer is this
// test program itself, started again with a filter and an environment variable.
#include "tests/platform/store/StoreFixture.h"
#include "tests/support/KilledWriter.h"

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

using namespace storetest;

namespace {

constexpr const char* kFileVariable = "STORE_CRASH_TEST_FILE";
constexpr const char* kPipeVariable = "STORE_CRASH_TEST_PIPE";
constexpr int kRowsPerSave = 3;

} // namespace

// Runs only as the child of the test below: saves forever, reporting each save.
TEST(StoreCrashWriter, savesUntilKilled)
{
    const char* path = std::getenv(kFileVariable);
    const int fd = testsupport::killedWriterPipe(kPipeVariable);
    if (!path || fd < 0)
        GTEST_SKIP() << "started by writerKilledMidSaveLeavesASoundFile";
    auto coordinator = store::Coordinator::open(path, itemModel());
    ASSERT_TRUE(coordinator);
    auto root = store::Context::make(store::ConcurrencyType::PrivateQueue, coordinator);
    auto main = store::Context::make(store::ConcurrencyType::MainQueue, root);
    for (int saves = 1;; ++saves) {
        auto child = store::Context::make(store::ConcurrencyType::PrivateQueue, main);
        bool saved = false;
        child->performBlockAndWait([&] {
            for (int i = 0; i < kRowsPerSave; ++i) {
                auto item = child->insertObject("Item");
                item->setValue("name", std::string(200, 'x'));
                item->setValue("rank", saves);
            }
            saved = child->save();
        });
        ASSERT_TRUE(saved);
        if (!testsupport::reportCount(fd, saves))
            return;
    }
}

TEST_F(StoreTest, writerKilledMidSaveLeavesASoundFile)
{
    m_main.reset();
    m_root.reset();
    m_coordinator.reset();
    // Let the writer get well into its loop, then kill it without warning.
    const auto run = testsupport::runAndKillWriter(
        "StoreCrashWriter.savesUntilKilled", { { kFileVariable, file().string() } }, kPipeVariable, 400);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.killed) << "the writer stopped by itself after " << run.reported << " saves";
    ASSERT_TRUE(WIFSIGNALED(run.status));
    const long reported = run.reported;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    auto single = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return result;
    };
    EXPECT_EQ(single("PRAGMA integrity_check"), "ok");
    long rows = std::stol(single("SELECT COUNT(*) FROM Item"));
    sqlite3_close(db);
    EXPECT_GE(rows, reported * kRowsPerSave);
    EXPECT_EQ(rows % kRowsPerSave, 0) << "a save reached the file only in part";
}
