/*
 * Compares the touch's window position with where it began, so a view moving under a still finger
 * does not count as movement.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace ui {

void TapGestureRecognizer::touchesBegan(const Touches& touches)
{
    GestureRecognizer::touchesBegan(touches);
    m_start = m_touch->windowLocation;
}

void TapGestureRecognizer::touchesMoved(const Touches&)
{
    Point p = m_touch->windowLocation;
    // The distance is a straight line: 6 across and 8 down make exactly 10, which still passes.
    if (state() == GestureState::Possible
        && std::hypot(p.x - m_start.x, p.y - m_start.y) > kAllowableMovement)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touches&)
{
    if (state() == GestureState::Possible)
        setState(GestureState::Ended);
}

} // namespace ui
