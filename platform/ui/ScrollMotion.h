// ScrollMotion moves one axis of a scroll view's offset by itself on the
// clock: a glide that decays towards its resting place,
// x(t) = target - (target - x0) e^(-t/tau); a critically damped spring back
// to an edge it was let go or glided past; or an eased animated scroll. It
// also holds the rest of the scrolling physics (the rubber band past an edge,
// the pages a drag or a wheel step rests on) and knows nothing of views:
// ScrollView runs one per axis from its display link.
#pragma once

namespace ui {

class ScrollMotion {
public:
    enum class Mode { None, Decelerating, Spring, Animating };
    // An offset this close to its target is at rest.
    static constexpr double kRestDistance = 0.5;

    Mode mode() const { return m_mode; }
    // The resting place (glide, animation) or the edge (spring).
    double target() const { return m_target; }

    // Let go at `position` with `velocity`, gliding towards `target` with
    // the time constant `tau`; past an edge of [min, max] the spring takes
    // it back whatever the fling (with the fling's speed when it bounces).
    void start(double position, double velocity, double target, double tau, double min, double max,
        bool bounces, double now);
    // An animated scroll from `from` to `to` over `duration` seconds.
    void animate(double from, double to, double duration, double now);
    // Moves to `now`, writing the offset to `position`; answers whether it
    // still moves. A glide crossing an edge of [min, max] bounces back, or
    // stops at the edge when the view does not bounce.
    bool step(double now, double min, double max, bool bounces, double& position);
    void stop() { m_mode = Mode::None; }

    // Past an edge the content follows the finger ever more slowly: the
    // distance shown for `excess` beyond the edge of a view `dimension` long.
    static double rubber(double excess, double dimension);
    // Paging: the page offset in [lo, hi] a drag that began at `start` and
    // was let go at `now` with `velocity` rests on; one page at most from
    // where it began, and a quick flick always turns one.
    static double pageAfterDrag(double start, double now, double velocity, double size, double lo, double hi);
    // Paging by wheel: `step` pages on from the page nearest `now`.
    static double pageAfterStep(double now, int step, double size, double lo, double hi);

private:
    double position(double now) const;
    double speed(double now) const;

    Mode m_mode = Mode::None;
    double m_start = 0; // clock time the mode began
    double m_from = 0;
    double m_target = 0;
    double m_tau = 0; // glide
    double m_velocity = 0; // spring: speed at its start
    double m_duration = 0; // animation
};

} // namespace ui
