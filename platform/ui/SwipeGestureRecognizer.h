// A swipe is a quick stroke of fifty points, mostly along one of the allowed
// directions, made within half a second; it ends the moment it is seen.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

// Discrete: a quick stroke of 50 points, mostly in one of its directions.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    unsigned direction = SwipeRight;
    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    // On a desktop the wheel is the swipe: travel down or right is a swipe to
    // the left (or up), as it turns a page view forward; one swipe for each
    // kWheelDistance points.
    static constexpr double kWheelDistance = 40;
    bool wheel(double dx, double dy) override;

private:
    double m_wheelTravel = 0;
    Point m_start;
    double m_startTime = 0;
};

} // namespace ui
