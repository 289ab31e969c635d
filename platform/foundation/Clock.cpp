/*
 * Reads the steady clock as fractional seconds and hands a manual clock's advance to the run loop.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/RunLoop.h"

#include <chrono>

namespace foundation {

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ManualClock::advance(double seconds) { RunLoop::advance(seconds); }

} // namespace foundation
