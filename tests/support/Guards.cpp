#include "tests/support/Guards.h"

#include "platform/foundation/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

int timeScale()
{
    // The rule is in tests/README.md ("Guards"); cmake/TestTimeScale.cmake reads it alike.
    static const int scale = [] {
        const char* text = std::getenv("TEST_TIME_SCALE");
        if (!text || !*text)
            return 1;
        const std::string value = text;
        const bool accepted = value.size() <= 5 && value[0] >= '1' && value[0] <= '9'
            && value.find_first_not_of("0123456789") == std::string::npos;
        if (accepted)
            return std::stoi(value);
        std::fprintf(stderr, "TEST_TIME_SCALE=%s: a whole number from 1 to 99999 is needed\n", text);
        std::exit(2);
    }();
    return scale;
}

double guardSeconds(double seconds) { return seconds * timeScale(); }

std::chrono::steady_clock::time_point guardDeadline(double seconds)
{
    return std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(guardSeconds(seconds)));
}

bool waitFor(const std::function<bool()>& done, double seconds)
{
    return foundation::RunLoop::runUntil(done, guardSeconds(seconds));
}

::testing::AssertionResult waitFor(
    const std::function<bool()>& done, const std::string& event, double seconds)
{
    if (waitFor(done, seconds))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "the guard of " << guardSeconds(seconds) << " s (TEST_TIME_SCALE=" << timeScale()
        << ") ran out waiting for " << event;
}

} // namespace testsupport
