/*
 * Shows windows and routes input into their view trees. A Began touch picks the hit view and
 * gathers the gesture recognisers of that view and its superviews into an arena; later phases go
 * to that same arena until Ended or Cancelled drops it. Unfinished recognisers get a phase before
 * the hit view does, and the view is passed over once the arena's viewCancelled is set. Wheel
 * scrolls keep no state and are hit tested one by one.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window()
    : View(Screen::main().bounds())
{
    setHidden(true);
}

Window::Window(const Rect& frame)
    : View(frame)
{
    setHidden(true);
}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    // Asks isViewLoaded first, because view() would otherwise create a view just to remove it.
    if (m_rootViewController && m_rootViewController->isViewLoaded())
        m_rootViewController->view()->removeFromSuperview();
    m_rootViewController = std::move(controller);
    if (m_rootViewController) {
        auto view = m_rootViewController->view();
        view->setFrame(bounds());
        addSubview(view);
    }
}

void Window::makeKeyAndVisible()
{
    setHidden(false);
    // shared_from_this needs a window already owned by a shared_ptr, so this cannot be called from
    // a constructor. The same holds for makeVisible and for a touch that begins.
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

void Window::makeVisible()
{
    setHidden(false);
    Application::shared().addWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::layoutSubviews()
{
    // The root view follows the window's bounds on each layout, so a frame set on it elsewhere
    // lasts only until the next one.
    if (m_rootViewController && m_rootViewController->isViewLoaded())
        m_rootViewController->view()->setFrame(bounds());
}

bool Window::sendTouch(TouchPhase phase, Point point)
{
    double now = foundation::RunLoop::now();
    if (phase == TouchPhase::Began) {
        if (m_arena) // a lost lift-off: finish the old sequence first
            sendTouch(TouchPhase::Cancelled, m_touch->windowLocation);
        // Pending layout is applied first so that the hit test works on current frames.
        layoutIfNeeded();
        auto hit = hitTest(point);
        if (!hit)
            return false;
        m_touch = std::make_shared<Touch>();
        m_touch->phase = TouchPhase::Began;
        m_touch->timestamp = now;
        m_touch->windowLocation = m_touch->previousWindowLocation = point;
        m_touch->view = hit;
        m_touch->window = std::static_pointer_cast<Window>(shared_from_this());
        m_arena = std::make_shared<GestureArena>();
        m_arena->hitView = hit;
        m_arena->touches = { m_touch };
        // Goes from the hit view outwards, so recognisers on inner views come earlier in the arena
        // and get the touch first.
        for (View* v = hit.get(); v; v = v->superview().get()) {
            for (auto& recognizer : v->gestureRecognizers()) {
                if (!recognizer->isEnabled())
                    continue;
                if (auto d = recognizer->delegate();
                    d && !d->gestureRecognizerShouldReceiveTouch(*recognizer, *m_touch))
                    continue;
                recognizer->reset();
                recognizer->m_arena = m_arena;
                m_arena->recognizers.push_back(recognizer);
            }
        }
        // A callback may end this sequence or begin another and so reset m_arena; the local
        // pointer keeps this arena alive. The list is copied as well, in case a callback changes
        // it.
        auto arena = m_arena;
        for (auto& recognizer : std::vector(arena->recognizers))
            if (!recognizer->isFinished())
                recognizer->touchesBegan(arena->touches);
        if (!arena->viewCancelled)
            hit->touchesBegan(arena->touches);
        return true;
    }
    if (!m_arena)
        return false;
    auto arena = m_arena;
    // Saved before the new point overwrites it. After Began at x 10 and moves to 14 and 20, the
    // last move reports 14 as previous and 20 as current.
    m_touch->previousWindowLocation = m_touch->windowLocation;
    m_touch->windowLocation = point;
    m_touch->timestamp = now;
    m_touch->phase = phase;
    for (auto& recognizer : std::vector(arena->recognizers)) {
        if (recognizer->isFinished())
            continue;
        switch (phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            recognizer->touchesMoved(arena->touches);
            break;
        case TouchPhase::Ended:
            recognizer->touchesEnded(arena->touches);
            break;
        case TouchPhase::Cancelled:
        // Began has already returned above; it is listed here only to complete the switch.
        case TouchPhase::Began:
            recognizer->touchesCancelled(arena->touches);
            break;
        }
    }
    if (!arena->viewCancelled) {
        if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary)
            arena->hitView->touchesMoved(arena->touches);
        else if (phase == TouchPhase::Ended)
            arena->hitView->touchesEnded(arena->touches);
        else
            arena->hitView->touchesCancelled(arena->touches);
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (auto& recognizer : arena->recognizers)
            recognizer->m_arena.reset();
        // If a callback has begun a new sequence meanwhile, m_arena belongs to that one and must
        // stay.
        if (m_arena == arena) {
            m_arena.reset();
            m_touch.reset();
        }
    }
    return true;
}

bool Window::sendScrollWheel(Point point, double dx, double dy)
{
    layoutIfNeeded();
    auto hit = hitTest(point);
    return hit && hit->scrollWheel(hit->presentationPointFromWindow(point), dx, dy);
}

} // namespace ui
