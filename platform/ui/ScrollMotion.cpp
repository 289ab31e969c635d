/*
 * Computes one axis' offset directly from the time since its motion began, so a late frame catches
 * up instead of slowing the motion. Starting or animating resets the object and picks a mode; each
 * step then samples the curve, hands a glide that crossed an edge over to a spring, and falls back
 * to no mode at rest. The rubber band and paging functions are pure arithmetic and touch no state.
 */
#include "platform/ui/ScrollMotion.h"

#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

    // Angular frequency of the spring that pulls content back to an edge.
    constexpr double kSpringOmega = 16;
    // A spring this slow (points a second) within the rest distance is done.
    constexpr double kSpringRestSpeed = 20;
    // A flick faster than this (points a second) turns a page.
    constexpr double kPageFlickSpeed = 300;

} // namespace

double ScrollMotion::position(double now) const
{
    // A clock reading before the start counts as the start, which keeps the exponentials from
    // growing above 1.
    double t = std::max(0.0, now - m_start);
    switch (m_mode) {
    case Mode::Decelerating:
        // From 0 to 100 with a tau of 0.5, half a second covers about 63 points.
        return m_target - (m_target - m_from) * std::exp(-t / m_tau);
    case Mode::Spring: {
        double d0 = m_from - m_target;
        // At t = 0 this gives m_from and a slope of m_velocity, so the spring takes over without a
        // jump in place or speed.
        return m_target + (d0 + (m_velocity + kSpringOmega * d0) * t) * std::exp(-kSpringOmega * t);
    }
    case Mode::Animating:
        return m_duration <= 0
            ? m_target
            : m_from + (m_target - m_from) * ease(AnimationCurve::EaseInOut, t / m_duration);
    case Mode::None:
        break;
    }
    return m_target;
}

// The time derivative of position for a glide and a spring; step asks for it in no other mode.
double ScrollMotion::speed(double now) const
{
    double t = std::max(0.0, now - m_start);
    switch (m_mode) {
    case Mode::Decelerating:
        return (m_target - m_from) * std::exp(-t / m_tau) / m_tau;
    case Mode::Spring: {
        double d0 = m_from - m_target;
        double a = m_velocity + kSpringOmega * d0;
        return (a - kSpringOmega * (d0 + a * t)) * std::exp(-kSpringOmega * t);
    }
    default:
        return 0;
    }
}

void ScrollMotion::start(double position, double velocity, double target, double tau, double min, double max,
    bool bounces, double now)
{
    *this = {};
    m_start = now;
    m_from = position;
    // Out of range, the edge replaces the requested target.
    if (position < min - kRestDistance || position > max + kRestDistance) {
        m_mode = Mode::Spring;
        m_target = position < min ? min : max;
        m_velocity = bounces ? velocity : 0;
        return;
    }
    // Too close to move: no mode is set, but the target still holds the clamped place, which
    // ScrollView reads to settle there.
    if (std::abs(target - position) < kRestDistance) {
        m_mode = Mode::None;
        m_target = std::clamp(position, min, max);
        return;
    }
    // The velocity is not kept: a glide leaves at (target - position) / tau. A target of position
    // + velocity * tau therefore matches the finger, so 600 points a second with a tau of 0.5 goes
    // 300 points.
    m_mode = Mode::Decelerating;
    m_target = target;
    m_tau = tau;
}

void ScrollMotion::animate(double from, double to, double duration, double now)
{
    *this = {};
    m_mode = Mode::Animating;
    m_start = now;
    m_from = from;
    m_target = to;
    m_duration = duration;
}

bool ScrollMotion::step(double now, double min, double max, bool bounces, double& position)
{
    if (m_mode == Mode::None)
        return false;
    position = this->position(now);
    if (m_mode == Mode::Decelerating && (position < min || position > max)) {
        double edge = position < min ? min : max;
        if (!bounces) {
            position = edge;
            m_mode = Mode::None;
            return false;
        }
        // Read the speed before changing the fields below, since it is computed from the glide's
        // own start, target and tau.
        double v = speed(now);
        m_mode = Mode::Spring;
        m_start = now;
        m_from = position;
        m_target = edge;
        m_velocity = v;
        return true;
    }
    bool done = false;
    switch (m_mode) {
    case Mode::Decelerating:
        done = std::abs(m_target - position) < kRestDistance;
        break;
    case Mode::Spring:
        // Distance alone is not enough, because a fast spring can pass through the edge on its way
        // out.
        done = std::abs(m_target - position) < kRestDistance && std::abs(speed(now)) < kSpringRestSpeed;
        break;
    case Mode::Animating:
        done = now - m_start >= m_duration;
        break;
    case Mode::None:
        break;
    }
    // Ends exactly on the target, dropping the last fraction of a point.
    if (done) {
        position = m_target;
        m_mode = Mode::None;
    }
    return !done;
}

// The result approaches `dimension` but never reaches it: 100 points of excess in a 500 point view
// show as about 49.5.
double ScrollMotion::rubber(double excess, double dimension)
{
    if (dimension <= 0)
        return excess / 2;
    double sign = excess < 0 ? -1 : 1;
    double x = std::abs(excess);
    return sign * (1 - 1 / (x * 0.55 / dimension + 1)) * dimension;
}

double ScrollMotion::pageAfterDrag(
    double start, double now, double velocity, double size, double lo, double hi)
{
    if (size <= 0)
        return std::clamp(now, lo, hi);
    // Pages count from `lo`. With a size of 300, a drag from 300 to 340 let go at 400 points a
    // second rounds to page 1, but the flick raises it to page 2, at 600. A slow drag to 1000
    // rounds to page 3 and is held to page 2.
    double startPage = std::round((start - lo) / size);
    double page = std::round((now - lo) / size);
    if (velocity > kPageFlickSpeed)
        page = std::max(page, startPage + 1);
    else if (velocity < -kPageFlickSpeed)
        page = std::min(page, startPage - 1);
    page = std::clamp(page, startPage - 1, startPage + 1);
    return std::clamp(lo + page * size, lo, hi);
}

double ScrollMotion::pageAfterStep(double now, int step, double size, double lo, double hi)
{
    if (size <= 0 || step == 0)
        return std::clamp(now, lo, hi);
    // The final clamp lets a last page shorter than `size` rest at `hi`.
    return std::clamp(lo + (std::round((now - lo) / size) + step) * size, lo, hi);
}

} // namespace ui
