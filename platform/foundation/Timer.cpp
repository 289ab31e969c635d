#include "platform/foundation/Timer.h"

#include <algorithm>
#include <utility>

namespace foundation {

Timer::Timer(double interval, bool repeats, Block block)
    : m_interval(interval)
    , m_repeats(repeats)
    , m_block(std::move(block))
{
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Block block)
{
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(block)));
    double period = repeats ? std::max(interval, 1e-3) : 0;
    // The run loop's entry holds the timer strongly until it is invalidated.
    timer->m_id = RunLoop::addTimer(RunLoop::now() + std::max(0.0, interval), period, [timer] {
        if (!timer->m_repeats)
            timer->m_id = 0; // the run loop has already dropped a one-shot entry
        if (timer->m_block)
            timer->m_block(*timer);
    });
    return timer;
}

Timer::~Timer() { invalidate(); }

void Timer::invalidate()
{
    if (auto id = std::exchange(m_id, 0))
        RunLoop::removeTimer(id);
}

void Timer::fire()
{
    if (m_block)
        m_block(*this);
}

} // namespace foundation
