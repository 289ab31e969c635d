// The one clock that everything waiting on time reads: timers, delays,
// animations, countdowns. The run loop owns it; tests swap in a ManualClock
// and move time forward with RunLoop::advance instead of sleeping.
#pragma once

#include <atomic>

namespace foundation {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic scale; only differences mean anything.
    virtual double now() const = 0;
};

class SystemClock final : public Clock {
public:
    double now() const override;
};

// Time stands still until advance() moves it. Use RunLoop::advance (or
// ManualClock::advance, which forwards to it) so due timers fire in order.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0)
        : m_now(start)
    {
    }
    double now() const override { return m_now.load(); }
    // Moves time forward, firing every timer that falls due on the way.
    void advance(double seconds);
    void set(double now) { m_now.store(now); }

private:
    std::atomic<double> m_now;
};

} // namespace foundation
