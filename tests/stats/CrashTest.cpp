// A client killed with SIGKILL at random moments while it counts clicks must
// leave every record file readable, holding every count that had returned.
// The writer is this test program itself, started again with a filter.
#include "tests/stats/StatsFixture.h"

#include "platform/foundation/AppHome.h"
#include "stats/RCKeyedArchive.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kHomeVariable = "STATS_CRASH_TEST_HOME";
constexpr const char* kPipeVariable = "STATS_CRASH_TEST_PIPE";
constexpr int kEvents = 500;
constexpr const char* kIds[] = { "read_back", "read_list", "read_more", "shelf_edit", "bottom_shelf" };

} // namespace

// Runs only as the child of the test below: counts, reporting each count.
TEST(StatsCrashWriter, countsUntilKilled)
{
    const char* home = std::getenv(kHomeVariable);
    const char* pipe = std::getenv(kPipeVariable);
    if (!home || !pipe)
        GTEST_SKIP() << "started by killedWhileCountingLeavesReadableFiles";
    const int fd = std::atoi(pipe);
    foundation::AppHome::setRoot(home);
    foundation::UserDefaults::standard().setString(VOZivEruva::kEncryptDecodeKey, statstest::kAppKey);
    for (int i = 0; i < kEvents; ++i) {
        VOZivEruva::event(kIds[i % 5]);
        const std::string line = std::to_string(i + 1) + "\n";
        if (::write(fd, line.data(), line.size()) < 0)
            return;
    }
}

class StatsCrashTest : public testsupport::TestHome { };

TEST_F(StatsCrashTest, killedWhileCountingLeavesReadableFiles)
{
    std::mt19937 random(std::random_device {}());
    long total = 0;
    for (int round = 0; round < 2; ++round) {
        const long killAt = std::uniform_int_distribution<long>(1, kEvents - 1)(random);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            ::setenv(kHomeVariable, home().c_str(), 1);
            ::setenv(kPipeVariable, std::to_string(fds[1]).c_str(), 1);
            const char* args[]
                = { "/proc/self/exe", "--gtest_filter=StatsCrashWriter.countsUntilKilled", nullptr };
            ::execv(args[0], const_cast<char* const*>(args));
            ::_exit(127);
        }
        ::close(fds[1]);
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
            if (!killed && reported >= killAt) {
                ::kill(child, SIGKILL);
                killed = true;
            }
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(killed) << "the writer stopped by itself after " << reported << " counts";
        total += reported;

        // Every record file in the folder is a readable archive of readable text.
        for (const auto& entry : std::filesystem::directory_iterator(documents())) {
            const std::string name = entry.path().filename().string();
            if (name.size() < 9 || name.substr(name.size() - 9) != ".archiver")
                continue;
            EXPECT_TRUE(RCKeyedArchive::unarchiveRootString(entry.path())) << name;
        }
        foundation::AppHome::setRoot(home());
        const auto counts = RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName);
        long counted = 0;
        for (const auto& [id, count] : counts.items())
            counted += std::stol(count.get<std::string>());
        // Every count that returned is there; the one being written when the
        // kill came may be there too.
        EXPECT_GE(counted, total) << "round " << round;
        EXPECT_LE(counted, total + 1) << "round " << round;
        total = counted;
        EXPECT_FALSE(std::filesystem::exists(
            documents() / (std::string(RCCommon::kActionNewFileName) + RCCommon::kUnreadableSuffix)));
    }
}
