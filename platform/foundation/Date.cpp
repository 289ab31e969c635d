/*
 * Turns the run loop's clock into calendar time: the wall time read at an anchor plus the clock's
 * progress since then. The anchor is shared by all threads under one mutex.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/RunLoop.h"

#include <chrono>
#include <mutex>

namespace foundation {

Date Date::now()
{
    static std::mutex mutex;
    static const Clock* anchoredClock = nullptr;
    static double wallAnchor = 0;
    static double clockAnchor = 0;

    Clock& clock = RunLoop::clock();
    double clockNow = clock.now();
    std::lock_guard lock(mutex);
    if (anchoredClock != &clock) {
        anchoredClock = &clock;
        auto wall = std::chrono::system_clock::now().time_since_epoch();
        wallAnchor = std::chrono::duration<double>(wall).count();
        clockAnchor = clockNow;
    }
    // With wallAnchor 1000 and clockAnchor 5, a clock reading of 8 gives 1003.
    return Date { wallAnchor + (clockNow - clockAnchor) };
}

} // namespace foundation
