/*
 * Recognises one discrete swipe, from either a touch or a wheel. A touch stores its start in
 * touchesBegan, is judged on each later move while the state is Possible, and fails if it lifts
 * undecided. The wheel path shares only the direction mask and the state with it: travel adds up
 * across calls, and one call then both ends the gesture and resets it.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

void SwipeGestureRecognizer::touchesBegan(const Touches& touches)
{
    GestureRecognizer::touchesBegan(touches);
    m_start = m_touch->windowLocation;
    m_startTime = m_touch->timestamp;
}

void SwipeGestureRecognizer::touchesMoved(const Touches&)
{
    if (state() != GestureState::Possible)
        return;
    Point p = m_touch->windowLocation;
    double dx = p.x - m_start.x, dy = p.y - m_start.y;
    // Time is checked before distance, so a late stroke fails however long it is.
    if (m_touch->timestamp - m_startTime > kMaximumDuration) {
        setState(GestureState::Failed);
        return;
    }
    // Twice the travel across is needed: 60 by 30 is horizontal, 60 by 31 is neither.
    bool horizontal = std::abs(dx) >= 2 * std::abs(dy), vertical = std::abs(dy) >= 2 * std::abs(dx);
    bool hit = ((direction & SwipeRight) && horizontal && dx >= kMinimumDistance)
        || ((direction & SwipeLeft) && horizontal && -dx >= kMinimumDistance)
        || ((direction & SwipeDown) && vertical && dy >= kMinimumDistance)
        || ((direction & SwipeUp) && vertical && -dy >= kMinimumDistance);
    if (hit)
        setState(GestureState::Ended);
}

void SwipeGestureRecognizer::touchesEnded(const Touches&)
{
    if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

bool SwipeGestureRecognizer::wheel(double dx, double dy)
{
    const double step = std::abs(dx) > std::abs(dy) ? dx : dy;
    if (step == 0 || !isEnabled() || !view() || state() != GestureState::Possible)
        return false;
    const unsigned standsFor = step > 0 ? (SwipeLeft | SwipeUp) : (SwipeRight | SwipeDown);
    if (!(direction & standsFor))
        return false;
    if ((m_wheelTravel > 0) != (step > 0))
        m_wheelTravel = 0;
    m_wheelTravel += step;
    // Steps of 15 give 15, 30, then 45, which passes 40 and fires.
    if (std::abs(m_wheelTravel) < kWheelDistance)
        return true;
    m_wheelTravel = 0;
    auto keep = shared_from_this(); // the action may take the view and its recognisers away
    setState(GestureState::Ended);
    reset();
    return true;
}

} // namespace ui
