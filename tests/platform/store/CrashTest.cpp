// A writer killed with SIGKILL in the middle of its saves must leave a file
// that is sound and holds every save that had returned. The writer is this
// test program itself, started again with a filter and an environment variable.
#include "tests/platform/store/StoreFixture.h"

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
    const char* pipe = std::getenv(kPipeVariable);
    if (!path || !pipe)
        GTEST_SKIP() << "started by writerKilledMidSaveLeavesASoundFile";
    int fd = std::atoi(pipe);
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
        std::string line = std::to_string(saves) + "\n";
        if (::write(fd, line.data(), line.size()) < 0)
            return;
    }
}

TEST_F(StoreTest, writerKilledMidSaveLeavesASoundFile)
{
    m_main.reset();
    m_root.reset();
    m_coordinator.reset();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        ::setenv(kFileVariable, file().c_str(), 1);
        ::setenv(kPipeVariable, std::to_string(fds[1]).c_str(), 1);
        const char* args[]
            = { "/proc/self/exe", "--gtest_filter=StoreCrashWriter.savesUntilKilled", nullptr };
        ::execv(args[0], const_cast<char* const*>(args));
        ::_exit(127);
    }
    ::close(fds[1]);

    // Let the writer get well into its loop, then kill it without warning.
    long reported = 0;
    std::string pending;
    char buffer[4096];
    bool killed = false;
    for (;;) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            reported = std::stol(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        if (!killed && reported >= 400) {
            ::kill(child, SIGKILL);
            killed = true;
        }
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(killed) << "the writer stopped by itself after " << reported << " saves";
    ASSERT_TRUE(WIFSIGNALED(status));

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
