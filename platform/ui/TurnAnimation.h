// TurnAnimation turns a view in space: its 3D transform goes from one turn to
// another (an angle about an axis through the anchor point, seen with a
// perspective term) on the run loop's clock, frame by frame, with the curves
// of block animations. The view is held weakly; a view that goes away ends
// the turn unfinished. The completion runs on the main queue after the frame
// that ended the turn.
#pragma once

#include "platform/ui/Animator.h"
#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>

namespace ui {

class View;

struct Turn {
    double angle = 0; // radians, right-handed about the axis
    double axisX = 0;
    double axisY = 1;
    double axisZ = 0;
    // Written into the matrix's perspective entry (m34) after the rotation.
    double perspective = 0;
    Transform3D matrix() const;
};

class TurnAnimation {
public:
    // Sets `from` at once; the turn reaches `to` after `duration` seconds.
    static std::shared_ptr<TurnAnimation> run(const std::shared_ptr<View>& view, const Turn& from,
        const Turn& to, double duration, AnimationCurve curve = AnimationCurve::EaseInOut,
        std::function<void(bool finished)> completion = nullptr);
    // The turn at a fraction (0 to 1) of the way, after the curve.
    static Turn between(const Turn& from, const Turn& to, double fraction);

    ~TurnAnimation();
    // Stops where it is; the completion gets false.
    void cancel();
    bool isRunning() const;

private:
    TurnAnimation() = default;
    void frame(double now);
    void finish(bool finished);

    std::weak_ptr<View> m_view;
    Turn m_from;
    Turn m_to;
    double m_start = 0;
    double m_duration = 0;
    AnimationCurve m_curve = AnimationCurve::EaseInOut;
    std::function<void(bool)> m_completion;
    std::unique_ptr<class DisplayLink> m_link;
};

} // namespace ui
