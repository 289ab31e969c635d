#include "tools/guard/Guard.h"

#include "platform/foundation/RunLoop.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>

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

double scaledSeconds(double seconds)
{
    if (auto scale = configuredScale())
        return seconds * *scale;
    return seconds * machineSlowness();
}

Deadline::Deadline(double seconds)
    : Deadline(seconds, configuredScale(), now, machineSlowness)
{
}

Deadline::Deadline(
    double seconds, std::optional<int> scale, std::function<double()> clock, std::function<double()> slowness)
    : m_budget(seconds)
    , m_scale(scale)
    , m_clock(std::move(clock))
    , m_slowness(std::move(slowness))
    , m_start(m_clock())
    , m_last(m_start)
{
}

bool Deadline::passed()
{
    const double moment = m_clock();
    if (m_scale)
        return moment - m_start >= m_budget * *m_scale;
    // Each stretch counts at the slowness seen at its end: a wait that began
    // quiet and turned busy is stretched from the moment it is seen busy.
    m_used += (moment - m_last) / std::max(1.0, m_slowness());
    m_last = moment;
    return m_used >= m_budget;
}

double Deadline::elapsed() const { return m_clock() - m_start; }

bool waitFor(const std::function<bool()>& done, double seconds)
{
    Deadline deadline(seconds);
    while (!done()) {
        if (deadline.passed())
            return false;
        foundation::RunLoop::runUntil(done, kSlice);
    }
    return true;
}

} // namespace guard
