/*
 * Drives a recogniser through its states and settles which of several recognisers wins a touch.
 * Leaving Possible for Began or Ended needs the consent of the delegate and the views; then the
 * arena stops the rivals, and finally the actions run. Changes that should reach the actions go
 * through setState, while direct writes to m_state are silent.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

namespace ui {

GestureRecognizer::GestureRecognizer(Action action)
{
    if (action)
        m_actions.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Actions that have seen the gesture start are told that it was cancelled.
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

void GestureRecognizer::finishContinuous()
{
    // A gesture already under way ends normally; one that never started fails, which calls no
    // action.
    if (isRecognized())
        setState(GestureState::Ended);
    else if (m_state == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::touchesCancelled(const Touches&)
{
    if (isRecognized())
        setState(GestureState::Cancelled);
    else if (m_state == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::reset()
{
    // Written directly so that returning to Possible does not call the actions.
    m_state = GestureState::Possible;
    m_arena.reset();
}

void GestureRecognizer::setState(GestureState state)
{
    if (m_state == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended)) {
        auto d = delegate();
        auto arena = m_arena.lock();
        // The hit view can differ from the recogniser's own view and is asked as well, which lets
        // a control refuse a parent's tap.
        View* hit = arena ? arena->hitView.get() : nullptr;
        bool allowed = (!d || d->gestureRecognizerShouldBegin(*this))
            && (!m_view || m_view->gestureRecognizerShouldBegin(*this))
            && (!hit || hit == m_view || hit->gestureRecognizerShouldBegin(*this));
        if (!allowed) {
            m_state = GestureState::Failed;
            return;
        }
        m_state = state;
        if (auto arena = m_arena.lock())
            arena->recognized(*this);
        // Stopping the rivals runs their actions and may cancel the hit view's touches, and that
        // code can change this recogniser's state in turn.
        if (m_state != state)
            return; // the arena let another recogniser win
    } else {
        m_state = state;
    }
    // A recogniser whose view died mid-touch still follows the touch to its
    // end, but calls nobody: actions belong to the view (or its page), and a
    // view's own actions point at it.
    if (state == GestureState::Failed || !m_view)
        return;
    // An action may release this recogniser or alter its actions, so it holds itself and walks a
    // copy.
    auto keep = shared_from_this();
    for (auto& action : std::vector(m_actions))
        action(*this);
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
        // A rival already under way must tell its actions it was cancelled; one still waiting has
        // told them nothing and just fails.
        if (other->isRecognized())
            other->setState(GestureState::Cancelled);
        else
            other->m_state = GestureState::Failed;
    }
    if (winner.cancelsTouchesInView() && !viewCancelled && hitView) {
        // Set before the call, so the view is cancelled once per arena even if another recogniser
        // wins later or during the call.
        viewCancelled = true;
        hitView->touchesCancelled(touches);
    }
}

} // namespace ui
