/*
 * Recognises a press by a timer: touchesBegan() schedules a check on the main queue, and
 * touchesMoved() fails the gesture if the touch strays before the check runs. Each touch gets its
 * own flag, so a timer left from an earlier touch cannot begin a later one.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include "platform/foundation/Queue.h"

#include <cmath>

namespace ui {

void LongPressGestureRecognizer::touchesBegan(const Touches& touches)
{
    GestureRecognizer::touchesBegan(touches);
    m_start = m_touch->windowLocation;
    m_waiting = std::make_shared<bool>(true);
    std::weak_ptr<GestureRecognizer> weak = shared_from_this();
    // Held weakly, so once reset() lets go of the flag the pending check finds nothing and does
    // nothing.
    std::weak_ptr<bool> waiting = m_waiting;
    foundation::dispatchAfter(minimumPressDuration, foundation::Queue::main(), [weak, waiting] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        auto flag = waiting.lock();
        if (self && flag && *flag && self->state() == GestureState::Possible)
            self->setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const Touches&)
{
    Point p = m_touch->windowLocation;
    if (state() == GestureState::Possible) {
        // Measured from the start, not from the last move: 6 across and 8 down is exactly 10 and
        // still allowed.
        if (std::hypot(p.x - m_start.x, p.y - m_start.y) > allowableMovement)
            setState(GestureState::Failed);
    } else if (isRecognized()) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const Touches&) { finishContinuous(); }

void LongPressGestureRecognizer::reset()
{
    if (m_waiting)
        *m_waiting = false;
    m_waiting.reset();
    GestureRecognizer::reset();
}

} // namespace ui
