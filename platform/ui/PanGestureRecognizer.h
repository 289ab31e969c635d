// A pan begins once the touch has moved ten points, then reports every move
// until lift-off. Translation and velocity are read in any view's coordinates.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    static constexpr double kMinimumMovement = 10;
    // Seconds without a move before lift-off after which the velocity is zero.
    static constexpr double kRestBeforeLift = 0.1;
    Point translationIn(const View* inView) const;
    void setTranslation(Point translation, const View* inView);
    // Points per second of the last movement, in `inView`'s coordinates; zero
    // after a lift-off that followed a rest.
    Point velocityIn(const View* inView) const;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;

private:
    Point m_startWindow;
    Point m_lastWindow;
    Point m_velocityWindow;
    double m_lastTime = 0;
};

} // namespace ui
