#include "platform/ui/GestureRecognizer.h"

#include "platform/foundation/Queue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ui {

GestureRecognizer::GestureRecognizer(Action action)
{
    if (action)
        m_actions.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled && isRecognized())
        setState(GestureState::Cancelled);
}

Point GestureRecognizer::locationIn(const View* inView) const
{
    return m_touch ? m_touch->locationIn(inView) : Point {};
}

void GestureRecognizer::touchesBegan(const Touches& touches)
{
    if (!touches.empty())
        m_touch = touches.front();
}

void GestureRecognizer::touchesMoved(const Touches&) { }

void GestureRecognizer::touchesEnded(const Touches&) { }

void GestureRecognizer::touchesCancelled(const Touches&)
{
    if (isRecognized())
        setState(GestureState::Cancelled);
    else if (m_state == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::reset()
{
    m_state = GestureState::Possible;
    m_arena.reset();
}

void GestureRecognizer::setState(GestureState state)
{
    if (m_state == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended)) {
        auto d = delegate();
        auto arena = m_arena.lock();
        View* hit = arena ? arena->hitView.get() : nullptr;
        bool allowed = (!d || d->gestureRecognizerShouldBegin(*this)) && (!m_view || m_view->gestureRecognizerShouldBegin(*this))
            && (!hit || hit == m_view || hit->gestureRecognizerShouldBegin(*this));
        if (!allowed) {
            m_state = GestureState::Failed;
            return;
        }
        m_state = state;
        if (auto arena = m_arena.lock())
            arena->recognized(*this);
        if (m_state != state)
            return; // the arena let another recogniser win
    } else {
        m_state = state;
    }
    if (state == GestureState::Failed)
        return;
    auto keep = shared_from_this();
    for (auto& action : std::vector(m_actions))
        action(*this);
}

// MARK: tap

void TapGestureRecognizer::touchesBegan(const Touches& touches)
{
    GestureRecognizer::touchesBegan(touches);
    m_start = m_touch->windowLocation;
}

void TapGestureRecognizer::touchesMoved(const Touches&)
{
    Point p = m_touch->windowLocation;
    if (state() == GestureState::Possible && std::hypot(p.x - m_start.x, p.y - m_start.y) > kAllowableMovement)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touches&)
{
    if (state() == GestureState::Possible)
        setState(GestureState::Ended);
}

// MARK: long press

void LongPressGestureRecognizer::touchesBegan(const Touches& touches)
{
    GestureRecognizer::touchesBegan(touches);
    m_start = m_touch->windowLocation;
    m_waiting = std::make_shared<bool>(true);
    std::weak_ptr<GestureRecognizer> weak = shared_from_this();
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
        if (std::hypot(p.x - m_start.x, p.y - m_start.y) > allowableMovement)
            setState(GestureState::Failed);
    } else if (isRecognized()) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const Touches&)
{
    if (isRecognized())
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void LongPressGestureRecognizer::reset()
{
    if (m_waiting)
        *m_waiting = false;
    m_waiting.reset();
    GestureRecognizer::reset();
}

// MARK: pan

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
    if (dt > 0)
        m_velocityWindow = { (p.x - m_lastWindow.x) / dt, (p.y - m_lastWindow.y) / dt };
    m_lastWindow = p;
    m_lastTime = m_touch->timestamp;
    if (state() == GestureState::Possible) {
        if (std::hypot(p.x - m_startWindow.x, p.y - m_startWindow.y) >= kMinimumMovement)
            setState(GestureState::Began);
    } else if (isRecognized()) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touches&)
{
    if (isRecognized())
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

Point PanGestureRecognizer::translationIn(const View* inView) const
{
    Point now = inView ? inView->convertPointFrom(m_lastWindow, nullptr) : m_lastWindow;
    Point start = inView ? inView->convertPointFrom(m_startWindow, nullptr) : m_startWindow;
    return { now.x - start.x, now.y - start.y };
}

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
    Point a = inView->convertPointFrom({ 0, 0 }, nullptr);
    Point b = inView->convertPointFrom(m_velocityWindow, nullptr);
    return { b.x - a.x, b.y - a.y };
}

// MARK: swipe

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
    if (m_touch->timestamp - m_startTime > kMaximumDuration) {
        setState(GestureState::Failed);
        return;
    }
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

// MARK: arena

void GestureArena::recognized(GestureRecognizer& winner)
{
    for (auto& other : recognizers) {
        if (other.get() == &winner || other->isFinished())
            continue;
        auto d1 = winner.delegate();
        auto d2 = other->delegate();
        bool together = (d1 && d1->gestureRecognizerShouldRecognizeSimultaneously(winner, *other))
            || (d2 && d2->gestureRecognizerShouldRecognizeSimultaneously(*other, winner));
        if (together)
            continue;
        if (other->isRecognized())
            other->setState(GestureState::Cancelled);
        else
            other->m_state = GestureState::Failed;
    }
    if (winner.cancelsTouchesInView() && !viewCancelled && hitView) {
        viewCancelled = true;
        hitView->touchesCancelled(touches);
    }
}

} // namespace ui
