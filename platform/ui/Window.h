// Window is the root of a view tree on the screen. It holds the root view
// controller's view, turns touches at window points into touch sequences
// (hit view, gesture recognisers) and keeps the hit view for the whole
// sequence. Only one touch sequence is tracked at a time.
#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace ui {

class GestureArena;
class ViewController;

class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController> controller);
    // Shows the window and makes it the application's key window.
    void makeKeyAndVisible();
    // Shows the window without taking the key window's place (an overlay).
    void makeVisible();
    bool isKeyWindow() const;
    // Higher levels are drawn above and take touches first.
    double windowLevel() const { return m_windowLevel; }
    void setWindowLevel(double level) { m_windowLevel = level; }

    // One touch at a window point; Began starts a sequence, Ended or
    // Cancelled finishes it. Answers whether a view took the touch.
    bool sendTouch(TouchPhase phase, Point windowPoint);
    bool isTracking() const { return m_arena != nullptr; }
    // A wheel scroll at a window point, for the view drawn there (points).
    bool sendScrollWheel(Point windowPoint, double dx, double dy);

    void layoutSubviews() override;

private:
    std::shared_ptr<ViewController> m_rootViewController;
    double m_windowLevel = 0;
    std::shared_ptr<GestureArena> m_arena;
    std::shared_ptr<Touch> m_touch;
};

} // namespace ui
