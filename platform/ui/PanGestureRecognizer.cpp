/*
 * Turns one touch into a pan's state, translation and speed. The touch handlers keep the start
 * point, last point and speed in window coordinates, and the getters convert them only when asked,
 * so a view that moves during the pan is read as it then stands.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/ui/View.h"

#include <cmath>

namespace ui {

void PanGestureRecognizer::touchesBegan(const Touches& touches)
{
    GestureRecognizer::touchesBegan(touches);
    m_startWindow = m_lastWindow = m_touch->windowLocation;
    m_velocityWindow = {};
    m_lastTime = m_touch->timestamp;
}

void PanGestureRecognizer::touchesMoved(const Touches&)
{
    Point p = m_touch->windowLocation;
    double dt = m_touch->timestamp - m_lastTime;
    // Two events with the same timestamp keep the earlier speed, which avoids a division by zero.
    if (dt > 0)
        m_velocityWindow = { (p.x - m_lastWindow.x) / dt, (p.y - m_lastWindow.y) / dt };
    m_lastWindow = p;
    m_lastTime = m_touch->timestamp;
    if (state() == GestureState::Possible) {
        // Straight-line distance: 6 across and 8 down make 10 and begin the pan.
        if (std::hypot(p.x - m_startWindow.x, p.y - m_startWindow.y) >= kMinimumMovement)
            setState(GestureState::Began);
    } else if (isRecognized()) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touches&)
{
    // A finger that rested before lifting has no speed left: its last move
    // is no fling.
    if (m_touch->timestamp - m_lastTime > kRestBeforeLift)
        m_velocityWindow = {};
    finishContinuous();
}

Point PanGestureRecognizer::translationIn(const View* inView) const
{
    Point now = inView ? inView->convertPointFrom(m_lastWindow, nullptr) : m_lastWindow;
    Point start = inView ? inView->convertPointFrom(m_startWindow, nullptr) : m_startWindow;
    return { now.x - start.x, now.y - start.y };
}

// Moves the start, not the finger: after setting zero, a further move of 5 points reads as 5.
void PanGestureRecognizer::setTranslation(Point translation, const View* inView)
{
    Point now = inView ? inView->convertPointFrom(m_lastWindow, nullptr) : m_lastWindow;
    Point start { now.x - translation.x, now.y - translation.y };
    m_startWindow = inView ? inView->convertPointTo(start, nullptr) : start;
}

Point PanGestureRecognizer::velocityIn(const View* inView) const
{
    if (!inView)
        return m_velocityWindow;
    // A speed has no position, so the converted origin is subtracted to cancel the view's own
    // offset.
    Point a = inView->convertPointFrom({ 0, 0 }, nullptr);
    Point b = inView->convertPointFrom(m_velocityWindow, nullptr);
    return { b.x - a.x, b.y - a.y };
}

} // namespace ui
