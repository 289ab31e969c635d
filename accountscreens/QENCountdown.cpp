/*
 * Keeps each run in its own State, which the repeating timer sees only weakly, so replacing or
 * dropping m_state ends the run.
 */
#include "accountscreens/QENCountdown.h"

#include "platform/foundation/Timer.h"

QENCountdown::~QENCountdown() { stop(); }

void QENCountdown::start(int from, bool tickNow, Tick tick)
{
    stop();
    m_state = std::make_shared<State>();
    m_state->count = from;
    m_state->tick = std::move(tick);
    std::weak_ptr<State> weak = m_state;
    m_state->timer = foundation::Timer::scheduled(1.0, true, [weak](foundation::Timer&) {
        if (auto state = weak.lock())
            QENCountdown::tick(state);
    });
    if (tickNow)
        QENCountdown::tick(m_state);
}

void QENCountdown::tick(const std::shared_ptr<State>& state)
{
    // start(60, true, ...) hands on 59 at once and 0 after 59 seconds.
    --state->count;
    // The timer goes before the callback runs, so isRunning() is already false during the last
    // tick.
    if (state->count < 1 && state->timer) {
        state->timer->invalidate();
        state->timer = nullptr;
    }
    if (state->tick) {
        auto tick = state->tick; // the tick may start the countdown again
        tick(state->count);
    }
}

void QENCountdown::stop()
{
    if (m_state && m_state->timer)
        m_state->timer->invalidate();
    m_state = nullptr;
}

bool QENCountdown::isRunning() const { return m_state && m_state->timer && m_state->timer->isValid(); }
