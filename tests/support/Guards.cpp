/*
 * Passes the tests' waits to tools/guard and turns an expired named wait into a gtest failure that
 * tells the scale, the time spent and the event.
 */
#include "tests/support/Guards.h"

#include "tools/guard/Guard.h"

#include <cstdio>
#include <string>

namespace testsupport {

void checkTimeScale() { guard::configuredScale(); }

std::string describeScale()
{
    if (auto scale = guard::configuredScale())
        return "TEST_TIME_SCALE=" + std::to_string(*scale);
    char text[96];
    std::snprintf(text, sizeof text, "TEST_TIME_SCALE unset, the machine %.1f times slower than idle now",
        guard::machineSlowness());
    return text;
}

double guardSeconds(double seconds) { return guard::scaledSeconds(seconds); }

// Scaled once, at the call: the end does not move afterwards. The cast is needed because
// fractional seconds do not convert implicitly to the clock's whole ticks.
std::chrono::steady_clock::time_point guardDeadline(double seconds)
{
    return std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(guardSeconds(seconds)));
}

bool waitFor(const std::function<bool()>& done, double seconds) { return guard::waitFor(done, seconds); }

::testing::AssertionResult waitFor(
    const std::function<bool()>& done, const std::string& event, double seconds)
{
    // Held here rather than inside guard::waitFor, so that elapsed() and cut() can still be asked
    // once the wait has failed.
    guard::Deadline deadline(seconds);
    if (guard::waitFor(done, deadline))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure()
        << "the guard of " << seconds << " s at scale 1 ran out after "
        << static_cast<int>(deadline.elapsed()) << " s (" << describeScale() << ")";
    if (deadline.cut())
        failure << ", cut short to end within the test's limit of " << guard::testLimit().value_or(0)
                << " s,";
    return failure << " waiting for " << event;
}

} // namespace testsupport
