// A gesture recogniser watches the touches that reach its view (and the view's
// subviews) and calls its actions when it sees its gesture. While several
// recognisers see the same touch, the first to recognise wins and the others
// fail, unless a delegate lets them run together. A recognised gesture
// cancels the touches of the hit view when cancelsTouchesInView is set.
#pragma once

#include "platform/ui/Touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class GestureArena;
class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&)
    {
        return false;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = nullptr);
    virtual ~GestureRecognizer() = default;

    void addAction(Action action) { m_actions.push_back(std::move(action)); }
    GestureState state() const { return m_state; }
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    // Where the gesture's touch is now, in `inView`'s coordinates.
    Point locationIn(const View* inView) const;

    // Fed by the window while the recogniser takes part in a touch sequence.
    virtual void touchesBegan(const Touches& touches);
    virtual void touchesMoved(const Touches& touches);
    virtual void touchesEnded(const Touches& touches);
    virtual void touchesCancelled(const Touches& touches);
    virtual void reset();
    // A wheel step over the view, offered before the view scrolls: answers
    // whether the recogniser took it as the gesture it stands for.
    virtual bool wheel(double dx, double dy)
    {
        (void)dx;
        (void)dy;
        return false;
    }

    bool isRecognized() const
    {
        return m_state == GestureState::Began || m_state == GestureState::Changed
            || m_state == GestureState::Ended;
    }
    bool isFinished() const
    {
        return m_state == GestureState::Ended || m_state == GestureState::Cancelled
            || m_state == GestureState::Failed;
    }

private:
    friend class View;
    friend class GestureArena;
    friend class Window;
    void attach(View* view) { m_view = view; }

protected:
    // Moves the state machine; asks the delegate and the view before a start,
    // tells the arena, and calls the actions on every change but a failure,
    // while the recogniser still has its view.
    void setState(GestureState state);
    // The lifted finger of a continuous gesture: a recognized one ends, one
    // still possible fails.
    void finishContinuous();

    std::shared_ptr<Touch> m_touch;
    std::weak_ptr<GestureArena> m_arena;

private:
    std::vector<Action> m_actions;
    GestureState m_state = GestureState::Possible;
    View* m_view = nullptr; // the view owns its recognisers
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    std::weak_ptr<GestureRecognizerDelegate> m_delegate;
};

// The recognisers taking part in one touch sequence, and the view that was hit.
class GestureArena : public std::enable_shared_from_this<GestureArena> {
public:
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    std::shared_ptr<View> hitView;
    Touches touches;
    bool viewCancelled = false;

    void recognized(GestureRecognizer& winner);
};

} // namespace ui
