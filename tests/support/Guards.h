// The real-time bounds of the tests (guards). A guard only ends a test that
// would otherwise hang; it never decides a result, and a check's own bound is
// not a guard. Every guard comes from here (tools/guard): multiplied by
// TEST_TIME_SCALE when it is set, else stretched by how busy the machine is
// while the test waits, and under CTest ended within the test's limit
// (tests/README.md, "Guards").
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// How long an awaited event may take at scale 1 before the test counts as
// hung: generous, as the slowest sanitized step on a loaded machine is long.
constexpr double kGuardSeconds = 60;

// Checks TEST_TIME_SCALE once: a value it does not accept ends the program
// with a message naming it rather than running with a guard nobody chose.
void checkTimeScale();
// The guard's scale for messages: "TEST_TIME_SCALE=3", or the machine's
// slowness measured now when it is unset.
std::string describeScale();
// A guard of `seconds` at scale 1, scaled now.
double guardSeconds(double seconds = kGuardSeconds);
std::chrono::steady_clock::time_point guardDeadline(double seconds = kGuardSeconds);

// Spins the run loop until `done` answers true, for work that finishes on
// other threads (HTTP, the store's writer, web pages, a process's exit).
// Answers whether `done` did before the guard ran out; unset, the guard
// stretches with the machine's load all the while it waits.
bool waitFor(const std::function<bool()>& done, double seconds = kGuardSeconds);
// The same for an awaited event by name: an expired guard fails naming it,
// and says so when the test's limit cut it short.
::testing::AssertionResult waitFor(
    const std::function<bool()>& done, const std::string& event, double seconds = kGuardSeconds);

} // namespace testsupport
