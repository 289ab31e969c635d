// Animator runs the block animations of all views on the run loop's clock.
// It keeps each animated property's start value and time; the end value is the
// view's model value, so presentation values are computed on demand and only
// completions need a timer. A group's completion runs once, when its last
// property animation ends (at start + delay + duration of the clock), as a
// job of its own on the main queue after the current event.
#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace foundation {
class Timer;
}

namespace ui {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// How far along the curve is at the fraction `t` of its time (clamped to 0 to 1).
double ease(AnimationCurve curve, double t);

class Animator {
public:
    using Value = std::variant<Point, Rect, double, AffineTransform, std::optional<Color>>;

    static Animator& shared();

    // Opens and closes an animation block; setters in between record animations.
    void begin(double duration, double delay, AnimationCurve curve, std::function<void(bool)> completion);
    void commit();
    bool isCapturing() const;
    void suspendCapture(bool suspend) { m_suspended += suspend ? 1 : -1; }

    // Called by a view's setter before it changes the model value.
    void record(View& view, AnimatableProperty property, Value from);
    // The value shown now, or nothing when the property is not animating.
    std::optional<Value> presentation(const View& view, AnimatableProperty property) const;
    void removeAnimations(const View& view);
    bool hasRunningAnimations() const { return !m_animations.empty(); }
    // Ends what is due at the clock's time and runs completions.
    void tick();

private:
    struct Group {
        std::function<void(bool)> completion;
        int pending = 0;
        bool finished = true;
        bool committed = false;
    };
    struct Transaction {
        double duration;
        double delay;
        AnimationCurve curve;
        std::shared_ptr<Group> group;
        double start;
    };
    struct Animation {
        const View* view;
        AnimatableProperty property;
        Value from;
        double start;
        double duration;
        AnimationCurve curve;
        std::shared_ptr<Group> group;
        double end() const { return start + duration; }
    };

    Animator() = default;
    void finishGroupMember(const std::shared_ptr<Group>& group, bool finished);
    void schedule();

    std::vector<Transaction> m_transactions;
    std::vector<Animation> m_animations;
    std::vector<std::shared_ptr<Group>> m_emptyGroupsDue;
    std::shared_ptr<foundation::Timer> m_timer;
    int m_suspended = 0;
};

} // namespace ui
