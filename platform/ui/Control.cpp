/*
 * Turns the touches a view receives into control events and calls the registered actions whose
 * mask matches. A touch runs from touchesBegan through touchesMoved to touchesEnded or
 * touchesCancelled, sharing m_tracking (whether the tracking hooks still follow it) and
 * m_touchInside (where it last was). The handlers update these and the highlight before sending,
 * so an action reads the new state.
 */
#include "platform/ui/Control.h"

#include "platform/ui/TapGestureRecognizer.h"

namespace ui {

int Control::addAction(Action action, unsigned events)
{
    int id = m_nextId++;
    m_actions.push_back({ id, events, std::move(action) });
    return id;
}

void Control::removeAction(int id)
{
    std::erase_if(m_actions, [id](const Entry& e) { return e.id == id; });
}

void Control::sendActionsForControlEvents(unsigned events)
{
    // An action may release the last reference to this control or change the list, so the control
    // is kept alive and a copy is walked. An entry removed by an earlier action still runs in this
    // pass.
    auto keep = shared_from_this();
    for (auto& entry : std::vector(m_actions))
        if (entry.events & events)
            entry.action(*this);
}

unsigned Control::allControlEvents() const
{
    unsigned all = 0;
    for (auto& e : m_actions)
        all |= e.events;
    return all;
}

void Control::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Cleared directly rather than through setHighlighted, so disabling a highlighted control
    // calls stateDidChange once, not twice.
    if (!enabled && m_highlighted)
        m_highlighted = false;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    stateDidChange();
}

unsigned Control::state() const
{
    unsigned s = ControlStateNormal;
    if (m_highlighted)
        s |= ControlStateHighlighted;
    if (!m_enabled)
        s |= ControlStateDisabled;
    if (m_selected)
        s |= ControlStateSelected;
    return s;
}

bool Control::beginTracking(const Touch&) { return true; }
bool Control::continueTracking(const Touch&) { return true; }
void Control::endTracking(const Touch&) { }
void Control::cancelTracking() { }

bool Control::isInsideForTracking(Point local) const
{
    // Negative insets grow the rectangle: a 100 by 40 control accepts x from -70 up to 170 and y
    // from -70 up to 110.
    return bounds().insetBy(-kTrackingMargin, -kTrackingMargin).contains(local);
}

void Control::touchesBegan(const Touches& touches)
{
    if (!m_enabled || touches.empty())
        return View::touchesBegan(touches); // a disabled control hands touches on
    const Touch& touch = *touches.front();
    // A false answer stops the later tracking hooks for this touch; the touch events are still
    // sent.
    m_tracking = beginTracking(touch);
    m_touchInside = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesMoved(const Touches& touches)
{
    if (!m_enabled || touches.empty())
        return View::touchesMoved(touches);
    const Touch& touch = *touches.front();
    // The previous position decides between a crossing and a plain drag: outside then inside sends
    // DragEnter, inside twice sends DragInside.
    bool wasInside = m_touchInside;
    m_touchInside = isInsideForTracking(touch.locationIn(this));
    setHighlighted(m_touchInside);
    if (m_tracking)
        m_tracking = continueTracking(touch);
    if (m_touchInside)
        sendActionsForControlEvents(wasInside ? ControlEventTouchDragInside : ControlEventTouchDragEnter);
    else
        sendActionsForControlEvents(wasInside ? ControlEventTouchDragExit : ControlEventTouchDragOutside);
}

void Control::touchesEnded(const Touches& touches)
{
    // A control disabled in mid-touch still finishes its tracking here, but sends no touch-up
    // action.
    if (!m_enabled && !m_tracking)
        return View::touchesEnded(touches);
    if (touches.empty())
        return;
    const Touch& touch = *touches.front();
    bool inside = isInsideForTracking(touch.locationIn(this));
    if (m_tracking)
        endTracking(touch);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    if (m_enabled)
        sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const Touches& touches)
{
    if (!m_enabled && !m_tracking)
        return View::touchesCancelled(touches);
    if (m_tracking)
        cancelTracking();
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    // GestureRecognizer::setState asks the hit view too, so a tap recogniser on a parent fails
    // when the touch landed on this control. Other kinds, and the control's own taps, may begin.
    if (recognizer.view() != this && dynamic_cast<TapGestureRecognizer*>(&recognizer))
        return false;
    return true;
}

} // namespace ui
