// The timing every benchmark here reports: the median of several runs, so one
// run slowed by the machine does not move the ratio.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace benchsupport {

// Median of `runs` timings in milliseconds.
inline double medianMilliseconds(const std::function<void()>& job, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        job();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace benchsupport
