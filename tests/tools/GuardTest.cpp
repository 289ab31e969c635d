#include "tools/guard/Guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

} // namespace
