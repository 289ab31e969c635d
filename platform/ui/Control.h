// Control is a view that tracks a touch and sends actions for control events
// (touch down, drag inside and outside, enter and exit, touch up inside and
// outside, value changed). Its state (normal, highlighted, disabled,
// selected) drives how subclasses look; a disabled control takes no touches.
#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace ui {

enum ControlEvent : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventAllTouchEvents = 0x0fff,
    ControlEventAllEvents = 0xffffffff,
};

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    // A touch still counts as inside this far beyond the bounds, so a finger
    // that slips a little keeps the control highlighted.
    static constexpr double kTrackingMargin = 70;

    using View::View;

    // Registers an action for the events; answers an id for removeAction.
    // The action must not hold anything that can die before the control.
    int addAction(Action action, unsigned events);
    // Target-action: the control holds its target weakly, so a control that
    // outlives its owner (a finger still on it) sends to nobody. `action` is
    // a member function or a callable taking the target (and the sender).
    template <class T, class F> int addTarget(std::weak_ptr<T> target, F action, unsigned events)
    {
        return addAction(
            [target = std::move(target), action = std::move(action)](Control& sender) {
                auto strong = target.lock();
                if (!strong)
                    return;
                if constexpr (std::is_invocable_v<F&, T&, Control&>)
                    std::invoke(action, *strong, sender);
                else
                    std::invoke(action, *strong);
            },
            events);
    }
    void removeAction(int id);
    void removeAllActions() { m_actions.clear(); }
    void sendActionsForControlEvents(unsigned events);
    unsigned allControlEvents() const;

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    unsigned state() const;
    bool isTracking() const { return m_tracking; }

    // Tracking, for subclasses (a slider moves its thumb here).
    virtual bool beginTracking(const Touch& touch);
    virtual bool continueTracking(const Touch& touch);
    virtual void endTracking(const Touch& touch);
    virtual void cancelTracking();

    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;
    // A tap recogniser of another view does not start on a touch of a control.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    virtual void stateDidChange() { setNeedsDisplay(); }
    bool isInsideForTracking(Point local) const;

private:
    struct Entry {
        int id;
        unsigned events;
        Action action;
    };
    std::vector<Entry> m_actions;
    int m_nextId = 1;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_tracking = false;
    bool m_touchInside = false;
};

} // namespace ui
