// How long a wait of the tests and tools may take before the run counts as
// hung. A guard only ends a wait that would otherwise never end; it decides no
// result. Set, TEST_TIME_SCALE multiplies every guard by itself; unset, a
// guard stretches with how busy the machine is while the wait runs, so a
// loaded machine makes a run slower, not red.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace guard {

// TEST_TIME_SCALE: a whole number from 1 to 99999 in plain digits. Unset or
// empty is nothing; any other value ends the program with status 2, naming it,
// rather than running with a guard nobody chose.
std::optional<int> configuredScale();

// How many times slower than an idle machine this one runs now: the tasks
// ready to run per core this process may use (the larger of the minute's
// average and the moment's count), at least 1.
double machineSlowness();
// The same from the text of /proc/loadavg and a count of cores; text it
// cannot read counts as an idle machine.
double slownessOf(const std::string& loadavg, int cores);

// The running test's CTest limit in seconds, READER_TEST_LIMIT (whole seconds,
// which each test's properties set with its TIMEOUT); nothing outside CTest or
// for any other text.
std::optional<double> testLimit();
// The moment (steady clock, seconds) by which every guard of this program
// ends: nine tenths of the limit after the program started, the last tenth
// left to the failure's report and the teardown. Nothing without a limit. A
// program that a test starts counts from its own start.
std::optional<double> testEnd();

// `seconds` of an idle machine as a guard now: multiplied by the configured
// scale, or else by the machine's slowness at this moment; never past testEnd.
double scaledSeconds(double seconds);

// A guard that runs while a wait goes on. With a configured scale it ends
// after `seconds` times the scale; without, each moment counts as much less
// as the machine is slower then, sampled whenever `passed` is asked. Either
// way it ends at testEnd at the latest.
class Deadline {
public:
    explicit Deadline(double seconds);
    // With the clock (seconds), the slowness and the latest end (a moment of
    // that clock) read from elsewhere.
    Deadline(double seconds, std::optional<int> scale, std::function<double()> clock,
        std::function<double()> slowness, std::optional<double> end = std::nullopt);
    bool passed();
    // Whether it passed at the latest end before its own seconds ran out.
    bool cut() const { return m_cut; }
    // Real seconds since the start.
    double elapsed() const;

private:
    double m_budget;
    std::optional<int> m_scale;
    std::function<double()> m_clock;
    std::function<double()> m_slowness;
    std::optional<double> m_end;
    double m_used = 0;
    double m_start;
    double m_last;
    bool m_cut = false;
};

// Turns the main run loop until `done` answers true or the guard of `seconds`
// passes; answers whether `done` did.
bool waitFor(const std::function<bool()>& done, double seconds);
// The same with a guard the caller holds, to tell afterwards how it ended.
bool waitFor(const std::function<bool()>& done, Deadline& deadline);

} // namespace guard
