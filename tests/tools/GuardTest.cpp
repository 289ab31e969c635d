#include "tools/guard/Guard.h"

#include "tests/support/ChildEnvironment.h"
#include "tests/support/Guards.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kHangVariable = "READER_GUARD_TEST_HANG";

TEST(GuardTest, slownessIsTheReadyTasksPerCoreAndAnUnreadableLoadIsIdle)
{
    struct Case {
        const char* loadavg;
        int cores;
        double slowness;
    };
    const Case cases[] = {
        { "0.52 0.58 0.59 3/467 12345\n", 8, 1 }, // idle: never below 1
        { "64.00 60.10 40.00 9/900 12345\n", 8, 8 }, // the minute's average
        { "2.00 1.00 1.00 33/900 12345\n", 8, 4 }, // a sudden load before the average sees it
        { "64.00 60.10 40.00 9/900 12345\n", 2, 32 }, // fewer cores usable
        { "", 8, 1 },
        { "busy", 8, 1 },
        { "nan 1 1 3/4 5", 8, 1 },
        { "-5 1 1 3/4 5", 8, 1 },
        { "64.00 60.10 40.00 9/900 12345\n", 0, 1 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(guard::slownessOf(c.loadavg, c.cores), c.slowness)
            << '"' << c.loadavg << "\" " << c.cores;
}

// Unset, a guard of 10 s on a machine four times slower than idle lasts 40 s,
// and a load that starts half-way stretches only what follows it.
TEST(GuardTest, anUnsetScaleStretchesTheGuardWithTheLoadWhileItWaits)
{
    double clock = 100;
    double slowness = 4;
    guard::Deadline busy(
        10, std::nullopt, [&] { return clock; }, [&] { return slowness; });
    for (int second = 1; second < 40; ++second) {
        clock += 1;
        ASSERT_FALSE(busy.passed()) << second;
    }
    clock += 1;
    EXPECT_TRUE(busy.passed());

    clock = 0;
    slowness = 1;
    guard::Deadline turning(
        10, std::nullopt, [&] { return clock; }, [&] { return slowness; });
    clock = 5;
    EXPECT_FALSE(turning.passed());
    slowness = 2;
    clock = 14;
    EXPECT_FALSE(turning.passed()); // 5 s idle and 9 s at half speed: 9.5 s of the 10
    clock = 15;
    EXPECT_TRUE(turning.passed());
}

TEST(GuardTest, aSetScaleMultipliesTheGuardWhateverTheLoad)
{
    double clock = 0;
    guard::Deadline deadline(
        10, 3, [&] { return clock; }, [] { return 50.0; });
    clock = 29.5;
    EXPECT_FALSE(deadline.passed());
    clock = 30;
    EXPECT_TRUE(deadline.passed());
}

// A guard reads the machine: three threads busy on the one core this process
// may use make it at least three times slower than idle.
TEST(GuardTest, threeThreadsBusyOnTheOneUsableCoreMakeTheMachineThreeTimesSlower)
{
    cpu_set_t usable;
    ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
    int core = 0;
    while (!CPU_ISSET(core, &usable))
        ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<int> started = 0;
    std::atomic<bool> stop = false;
    std::vector<std::thread> busy;
    for (int i = 0; i < 3; ++i)
        busy.emplace_back([&] {
            ++started;
            while (!stop) { }
        });
    // From its start to the stop each thread runs or is ready to.
    EXPECT_TRUE(testsupport::waitFor([&] { return started == 3; }, "the busy threads' start"));
    const double slowness = guard::machineSlowness();
    stop = true;
    for (auto& thread : busy)
        thread.join();
    sched_setaffinity(0, sizeof usable, &usable);
    EXPECT_GE(slowness, 3);
}

// CTest fixes a test's limit when it lists the tests; a guard stretched by
// load or multiplied by the scale beyond it would leave CTest to end a hung
// test with no word of what it waited for.
TEST(GuardTest, aGuardEndsByItsTestsLimitHoweverTheLoadOrTheScaleStretchIt)
{
    for (const std::optional<int> scale : { std::optional<int>(), std::optional<int>(3) }) {
        SCOPED_TRACE(scale ? "scale 3" : "load 50");
        double clock = 0;
        guard::Deadline deadline(
            60, scale, [&] { return clock; }, [] { return 50.0; }, 100.0);
        clock = 99.5;
        EXPECT_FALSE(deadline.passed());
        clock = 100;
        EXPECT_TRUE(deadline.passed());
        EXPECT_TRUE(deadline.cut());
    }
    double clock = 0;
    guard::Deadline own(
        10, 1, [&] { return clock; }, [] { return 1.0; }, 100.0);
    clock = 10;
    EXPECT_TRUE(own.passed());
    EXPECT_FALSE(own.cut()) << "its own seconds ran out first";
}

// Run alone by the test below, in a program of its own.
TEST(GuardTest, waitsForAnEventThatNeverComes)
{
    if (!std::getenv(kHangVariable))
        GTEST_SKIP() << "started by aHungTestEndsWithTheGuardsWordsWithinItsLimit";
    EXPECT_TRUE(testsupport::waitFor([] { return false; }, "an event that never comes"));
    // A bound of a tool's run is cut alike.
    for (const auto end = testsupport::guardDeadline(); std::chrono::steady_clock::now() < end;)
        usleep(10'000);
}

// The program as CTest runs it, told a limit of 2 s, at a scale that makes a
// guard of a minute last for months: the hang ends with the guard's words,
// and the bound of a tool's run that follows ends too.
TEST(GuardTest, aHungTestEndsWithTheGuardsWordsWithinItsLimit)
{
    const auto output = std::filesystem::temp_directory_path() / ("guard-test-" + std::to_string(getpid()));
    const testsupport::ChildEnvironment environment(
        { "READER_TEST_LIMIT=2", "TEST_TIME_SCALE=99999", std::string(kHangVariable) + "=1" });
    const char* args[]
        = { "/proc/self/exe", "--gtest_filter=GuardTest.waitsForAnEventThatNeverComes", nullptr };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 1);
        dup2(file, 2);
        execve(args[0], const_cast<char* const*>(args), environment.get());
        _exit(127);
    }
    // Its end comes soon after its limit; three times that is generous.
    int status = 0;
    bool exited = false;
    const auto ended
        = testsupport::waitFor([&] { return exited || (exited = waitpid(child, &status, WNOHANG) == child); },
            "the hung program's end", 6);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    std::filesystem::remove(output);
    ASSERT_TRUE(ended) << text.str();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << text.str();
    EXPECT_NE(
        text.str().find("(TEST_TIME_SCALE=99999), cut short to end within the test's limit of 2 s, waiting "
                        "for an event that never comes"),
        std::string::npos)
        << text.str();
}

} // namespace
