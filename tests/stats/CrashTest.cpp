// A client killed with SIGKILL at random moments while it counts clicks must
// leave every record file readable, holding every count that had returned.
// The writer is this test program itself, started again with a filter.
#include "tests/stats/StatsFixture.h"
#include "tests/support/KilledWriter.h"

#include "platform/foundation/AppHome.h"
#include "stats/RCKeyedArchive.h"

#include <gtest/gtest.h>

#include <random>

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
    const int fd = testsupport::killedWriterPipe(kPipeVariable);
    if (!home || fd < 0)
        GTEST_SKIP() << "started by killedWhileCountingLeavesReadableFiles";
    foundation::AppHome::setRoot(home);
    foundation::UserDefaults::standard().setString(VOZivEruva::kEncryptDecodeKey, statstest::kAppKey);
    for (int i = 0; i < kEvents; ++i) {
        VOZivEruva::event(kIds[i % 5]);
        if (!testsupport::reportCount(fd, i + 1))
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
        const auto run = testsupport::runAndKillWriter("StatsCrashWriter.countsUntilKilled",
            { { kHomeVariable, home().string() } }, kPipeVariable, killAt);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.killed) << "the writer stopped by itself after " << run.reported << " counts";
        const long reported = run.reported;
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
        for (const auto& entry : std::filesystem::directory_iterator(documents()))
            EXPECT_EQ(entry.path().filename().string().find(RCCommon::kUnreadableSuffix), std::string::npos)
                << entry.path();
    }
}
