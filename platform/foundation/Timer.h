// Timer calls its block on the main thread after an interval of the run loop's
// clock, once or repeatedly. The run loop keeps a scheduled timer alive until
// it is invalidated (a one-shot timer invalidates itself after firing).
#pragma once

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>

namespace foundation {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Block block);
    ~Timer();

    void invalidate();
    bool isValid() const { return m_id != 0; }
    // Calls the block now, without changing the schedule.
    void fire();
    double interval() const { return m_interval; }

private:
    Timer(double interval, bool repeats, Block block);
    double m_interval;
    bool m_repeats;
    Block m_block;
    RunLoop::TimerId m_id = 0;
    std::shared_ptr<Timer> m_selfWhileScheduled; // the run loop's strong reference
};

} // namespace foundation
