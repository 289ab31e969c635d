#include "tools/guard/Guard.h"

#include "platform/foundation/RunLoop.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

namespace guard {

namespace {

    double now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    int usableCores()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            return CPU_COUNT(&set);
        return 1;
    }

    // A wait samples the machine this often at most, so a change of load is
    // seen within a moment while the run loop stays free for the awaited work.
    constexpr double kSlice = 0.25;

    // The share of a test's limit its guards may use; the rest is left to
    // the failure's report, the teardown and the sanitizers' checks at exit.
    constexpr double kShareOfTheLimit = 0.9;

    // Seconds since the kernel started this process, as CTest counts a test's
    // time (the start-up before main included): /proc/self/stat's start time
    // against the boot clock it is counted by; 0 when it cannot be read.
    double processAge()
    {
        std::ifstream file("/proc/self/stat");
        std::string line;
        if (!std::getline(file, line))
            return 0;
        // The program's name, in parentheses, may hold anything; the state
        // (the third field) follows the last parenthesis, the start the 22nd.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            return 0;
        std::istringstream fields(line.substr(close + 1));
        std::string skipped;
        for (int field = 3; field < 22; ++field)
            fields >> skipped;
        unsigned long long ticks = 0;
        const long perSecond = sysconf(_SC_CLK_TCK);
        timespec boot {};
        if (!(fields >> ticks) || perSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
            return 0;
        const double age = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9
            - static_cast<double>(ticks) / static_cast<double>(perSecond);
        return std::max(0.0, age);
    }

} // namespace

std::optional<int> configuredScale()
{
    static const std::optional<int> scale = []() -> std::optional<int> {
        const char* text = std::getenv("TEST_TIME_SCALE");
        if (!text || !*text)
            return std::nullopt;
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

double slownessOf(const std::string& loadavg, int cores)
{
    // "0.52 0.58 0.59 3/467 12345": the minute's average, then the tasks
    // running or ready now (the reader among them) over all tasks.
    std::istringstream text(loadavg);
    text.imbue(std::locale::classic());
    double minute = 0;
    double five = 0;
    double fifteen = 0;
    long running = 0;
    char slash = 0;
    if (!(text >> minute >> five >> fifteen >> running >> slash) || slash != '/' || cores < 1
        || !std::isfinite(minute) || minute < 0)
        return 1;
    const double ready = std::max(minute, static_cast<double>(running - 1));
    return std::max(1.0, ready / cores);
}

double machineSlowness()
{
    std::ifstream file("/proc/loadavg");
    std::string line;
    if (!std::getline(file, line))
        return 1;
    return slownessOf(line, usableCores());
}

std::optional<double> testLimit()
{
    static const std::optional<double> limit = []() -> std::optional<double> {
        const char* text = std::getenv("READER_TEST_LIMIT");
        if (!text || text[0] < '1' || text[0] > '9' || std::strlen(text) > 9
            || std::string_view(text).find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        return std::stod(text);
    }();
    return limit;
}

std::optional<double> testEnd()
{
    static const std::optional<double> end = []() -> std::optional<double> {
        if (auto limit = testLimit())
            return now() - processAge() + *limit * kShareOfTheLimit;
        return std::nullopt;
    }();
    return end;
}

double scaledSeconds(double seconds)
{
    const auto scale = configuredScale();
    const double scaled = seconds * (scale ? *scale : machineSlowness());
    if (auto end = testEnd())
        return std::min(scaled, std::max(0.0, *end - now()));
    return scaled;
}

Deadline::Deadline(double seconds)
    : Deadline(seconds, configuredScale(), now, machineSlowness, testEnd())
{
}

Deadline::Deadline(double seconds, std::optional<int> scale, std::function<double()> clock,
    std::function<double()> slowness, std::optional<double> end)
    : m_budget(seconds)
    , m_scale(scale)
    , m_clock(std::move(clock))
    , m_slowness(std::move(slowness))
    , m_end(end)
    , m_start(m_clock())
    , m_last(m_start)
{
}

bool Deadline::passed()
{
    const double moment = m_clock();
    bool spent = false;
    if (m_scale) {
        spent = moment - m_start >= m_budget * *m_scale;
    } else {
        // Each stretch counts at the slowness seen at its end: a wait that began
        // quiet and turned busy is stretched from the moment it is seen busy.
        m_used += (moment - m_last) / std::max(1.0, m_slowness());
        m_last = moment;
        spent = m_used >= m_budget;
    }
    if (!spent && m_end && moment >= *m_end)
        m_cut = true;
    return spent || m_cut;
}

double Deadline::elapsed() const { return m_clock() - m_start; }

bool waitFor(const std::function<bool()>& done, double seconds)
{
    Deadline deadline(seconds);
    return waitFor(done, deadline);
}

bool waitFor(const std::function<bool()>& done, Deadline& deadline)
{
    while (!done()) {
        if (deadline.passed())
            return false;
        foundation::RunLoop::runUntil(done, kSlice);
    }
    return true;
}

} // namespace guard
