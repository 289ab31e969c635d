#include "platform/ui/ScrollView.h"

#include "platform/foundation/Queue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

    // Angular frequency of the spring that pulls content back to an edge.
    constexpr double kSpringOmega = 16;
    constexpr double kRestDistance = 0.5;
    constexpr double kIndicatorWidth = 2.5;
    constexpr double kIndicatorInset = 3;
    constexpr double kIndicatorHideDelay = 0.5;

    double easeInOut(double t) { return ease(AnimationCurve::EaseInOut, t); }

    // Past an edge the content follows the finger ever more slowly.
    double rubber(double excess, double dimension)
    {
        if (dimension <= 0)
            return excess / 2;
        double sign = excess < 0 ? -1 : 1;
        double x = std::abs(excess);
        return sign * (1 - 1 / (x * 0.55 / dimension + 1)) * dimension;
    }

    class IndicatorView : public View {
    public:
        IndicatorView()
        {
            setUserInteractionEnabled(false);
            setBackgroundColor(Color::black().withAlpha(0.35));
            setCornerRadius(kIndicatorWidth / 2);
            setAlpha(0);
        }
    };

} // namespace

double ScrollView::Axis::position(double now) const
{
    double t = std::max(0.0, now - start);
    switch (mode) {
    case Motion::Decelerating:
        return target - (target - from) * std::exp(-t / tau);
    case Motion::Spring: {
        double d0 = from - target;
        return target + (d0 + (velocity + kSpringOmega * d0) * t) * std::exp(-kSpringOmega * t);
    }
    case Motion::Animating:
        return duration <= 0 ? target : from + (target - from) * easeInOut(t / duration);
    case Motion::None:
        break;
    }
    return target;
}

double ScrollView::Axis::speed(double now) const
{
    double t = std::max(0.0, now - start);
    switch (mode) {
    case Motion::Decelerating:
        return (target - from) * std::exp(-t / tau) / tau;
    case Motion::Spring: {
        double d0 = from - target;
        double a = velocity + kSpringOmega * d0;
        return (a - kSpringOmega * (d0 + a * t)) * std::exp(-kSpringOmega * t);
    }
    default:
        return 0;
    }
}

ScrollView::ScrollView() { setup(); }

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
{
    setup();
}

ScrollView::~ScrollView() = default;

void ScrollView::setup()
{
    setClipsToBounds(true);
    m_link = std::make_unique<DisplayLink>([this](double now) { frame(now); });
    // A touch in flight may outlive this view; its recogniser then has no view.
    m_pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& pan) {
        if (pan.view())
            handlePan();
    });
    addGestureRecognizer(m_pan);
}

void ScrollView::setContentSize(Size size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& insets)
{
    m_contentInset = insets;
    setNeedsLayout();
}

Point ScrollView::minimumOffset() const { return { -m_contentInset.left, -m_contentInset.top }; }

Point ScrollView::maximumOffset() const
{
    Point min = minimumOffset();
    Rect b = bounds();
    return { std::max(min.x, m_contentSize.width + m_contentInset.right - b.width()),
        std::max(min.y, m_contentSize.height + m_contentInset.bottom - b.height()) };
}

bool ScrollView::canScrollHorizontally() const
{
    return m_alwaysBounceHorizontal || maximumOffset().x > minimumOffset().x;
}

bool ScrollView::canScrollVertically() const
{
    return m_alwaysBounceVertical || maximumOffset().y > minimumOffset().y;
}

void ScrollView::setContentOffset(Point offset)
{
    if (m_motion != Motion::None)
        endMotion();
    setOffsetInternal(offset);
}

void ScrollView::setOffsetInternal(Point offset)
{
    // Whole device pixels: content moved by a fraction of a pixel would be
    // resampled (and blurred) on every frame.
    double scale = std::max(1.0, Screen::main().scale());
    offset = { std::round(offset.x * scale) / scale, std::round(offset.y * scale) / scale };
    Rect b = bounds();
    if (offset == b.origin)
        return;
    performWithoutAnimation([&] { setBounds({ offset, b.size }); });
    updateIndicators();
    contentOffsetDidChange();
    if (auto d = scrollDelegate())
        d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    stopScrolling();
    double now = foundation::RunLoop::now();
    Point from = contentOffset();
    m_x = { Motion::Animating, now, from.x, offset.x, 0, 0, kScrollAnimationDuration };
    m_y = { Motion::Animating, now, from.y, offset.y, 0, 0, kScrollAnimationDuration };
    m_motion = Motion::Animating;
    m_link->start();
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Rect b = bounds();
    Point offset = b.origin;
    Point min = minimumOffset(), max = maximumOffset();
    if (rect.maxY() > b.maxY())
        offset.y = rect.maxY() - b.height();
    if (rect.minY() < offset.y)
        offset.y = rect.minY();
    if (rect.maxX() > b.maxX())
        offset.x = rect.maxX() - b.width();
    if (rect.minX() < offset.x)
        offset.x = rect.minX();
    offset.x = std::clamp(offset.x, min.x, max.x);
    offset.y = std::clamp(offset.y, min.y, max.y);
    setContentOffset(offset, animated);
}

void ScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

void ScrollView::stopScrolling()
{
    if (m_motion == Motion::None)
        return;
    endMotion();
}

std::shared_ptr<View> ScrollView::hitTest(Point point)
{
    auto hit = View::hitTest(point);
    if (hit && isDecelerating()) {
        // The touch that catches a moving list only stops it, as on a phone.
        stopScrolling();
        return shared_from_this();
    }
    return hit;
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    if (&recognizer != m_pan.get())
        return true;
    Point t = m_pan->translationIn(this);
    bool horizontal = std::abs(t.x) > std::abs(t.y);
    return horizontal ? canScrollHorizontally() : canScrollVertically();
}

bool ScrollView::scrollWheel(Point point, double dx, double dy)
{
    if (!m_scrollEnabled)
        return View::scrollWheel(point, dx, dy);
    if (m_dragging)
        return true; // the finger has the content
    bool horizontal = dx != 0 && canScrollHorizontally(), vertical = dy != 0 && canScrollVertically();
    if (!horizontal && !vertical) {
        if (View::scrollWheel(point, dx, dy))
            return true;
        if (dx != 0 || dy == 0 || !canScrollHorizontally())
            return false;
        dx = dy;
        horizontal = true;
    }
    Point delta { horizontal ? dx : 0, vertical ? dy : 0 };
    if (m_pagingEnabled) {
        wheelPage(delta);
        return true;
    }
    stopScrolling();
    Point offset = contentOffset();
    Point min = minimumOffset(), max = maximumOffset();
    showIndicators();
    setOffsetInternal(
        { std::clamp(offset.x + delta.x, min.x, max.x), std::clamp(offset.y + delta.y, min.y, max.y) });
    hideIndicatorsLater();
    return true;
}

// One page per step of travel from the page nearest the offset, told to the
// delegate as a flick is.
void ScrollView::wheelPage(Point delta)
{
    m_wheelTravel = { m_wheelTravel.x + delta.x, m_wheelTravel.y + delta.y };
    auto step = [](double& travel) {
        if (std::abs(travel) < kWheelPageDistance)
            return 0;
        int sign = travel > 0 ? 1 : -1;
        travel = 0;
        return sign;
    };
    int stepX = step(m_wheelTravel.x), stepY = step(m_wheelTravel.y);
    if (stepX == 0 && stepY == 0)
        return;
    stopScrolling(); // a glide under the pointer stopped already, as under a finger
    Rect b = bounds();
    Point offset = contentOffset();
    Point min = minimumOffset(), max = maximumOffset();
    auto page = [](double now, int step, double size, double lo, double hi) {
        if (size <= 0 || step == 0)
            return std::clamp(now, lo, hi);
        return std::clamp(lo + (std::round((now - lo) / size) + step) * size, lo, hi);
    };
    Point target { page(offset.x, stepX, b.width(), min.x, max.x),
        page(offset.y, stepY, b.height(), min.y, max.y) };
    m_dragStartOffset = offset;
    auto tell = [this](auto&& call) {
        if (auto d = scrollDelegate())
            call(*d);
    };
    tell([&](ScrollViewDelegate& d) { d.scrollViewWillBeginDragging(*this); });
    Point velocity { stepX * kMinimumFlingSpeed, stepY * kMinimumFlingSpeed };
    tell([&](ScrollViewDelegate& d) { d.scrollViewWillEndDragging(*this, velocity, target); });
    bool moves = std::hypot(target.x - offset.x, target.y - offset.y) >= kRestDistance;
    tell([&](ScrollViewDelegate& d) { d.scrollViewDidEndDragging(*this, moves); });
    if (!moves)
        return;
    tell([&](ScrollViewDelegate& d) { d.scrollViewWillBeginDecelerating(*this); });
    startMotion({}, target, kPagingTimeConstant);
}

Point ScrollView::rubberBand(Point offset) const
{
    Point min = minimumOffset(), max = maximumOffset();
    Rect b = bounds();
    auto band = [&](double v, double lo, double hi, double dim, bool can) {
        if (!can)
            return lo;
        if (v < lo)
            return m_bounces ? lo + rubber(v - lo, dim) : lo;
        if (v > hi)
            return m_bounces ? hi + rubber(v - hi, dim) : hi;
        return v;
    };
    return { band(offset.x, min.x, max.x, b.width(), canScrollHorizontally()),
        band(offset.y, min.y, max.y, b.height(), canScrollVertically()) };
}

void ScrollView::handlePan()
{
    switch (m_pan->state()) {
    case GestureState::Began: {
        stopScrolling();
        m_dragging = true;
        Point t = m_pan->translationIn(this);
        // The content starts moving from where the finger is now, not where it began.
        m_pan->setTranslation({ 0, 0 }, this);
        (void)t;
        m_dragStartOffset = contentOffset();
        showIndicators();
        if (auto d = scrollDelegate())
            d->scrollViewWillBeginDragging(*this);
        break;
    }
    case GestureState::Changed: {
        // Translation in window points: this view's own coordinates move with the offset.
        Point t = m_pan->translationIn(nullptr);
        Point raw { m_dragStartOffset.x - t.x, m_dragStartOffset.y - t.y };
        Point min = minimumOffset(), max = maximumOffset();
        // Undo the band of the start position before applying it to the new one.
        Point start = m_dragStartOffset;
        if (start.x < min.x || start.x > max.x || start.y < min.y || start.y > max.y)
            raw = { std::clamp(start.x, min.x, max.x) - t.x, std::clamp(start.y, min.y, max.y) - t.y };
        setOffsetInternal(rubberBand(raw));
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        m_dragging = false;
        Point v = m_pan->velocityIn(nullptr);
        Point velocity { canScrollHorizontally() ? -v.x : 0, canScrollVertically() ? -v.y : 0 };
        if (m_pan->state() == GestureState::Cancelled)
            velocity = {};
        Point offset = contentOffset();
        Point min = minimumOffset(), max = maximumOffset();
        double tau = m_pagingEnabled ? kPagingTimeConstant : m_decelerationTime;
        Point target;
        if (m_pagingEnabled) {
            target = pageTarget(velocity);
        } else {
            target = { offset.x + velocity.x * tau, offset.y + velocity.y * tau };
            if (!m_bounces)
                target = { std::clamp(target.x, min.x, max.x), std::clamp(target.y, min.y, max.y) };
        }
        Point proposed = target;
        if (auto d = scrollDelegate())
            d->scrollViewWillEndDragging(*this, velocity, target);
        bool outside = offset.x < min.x || offset.x > max.x || offset.y < min.y || offset.y > max.y;
        bool moves = std::hypot(target.x - offset.x, target.y - offset.y) >= kRestDistance;
        bool fling = std::hypot(velocity.x, velocity.y) >= kMinimumFlingSpeed;
        bool decelerate
            = outside || m_pagingEnabled ? moves || outside : (fling || target != proposed) && moves;
        if (auto d = scrollDelegate())
            d->scrollViewDidEndDragging(*this, decelerate);
        if (!decelerate) {
            hideIndicatorsLater();
            break;
        }
        if (auto d = scrollDelegate())
            d->scrollViewWillBeginDecelerating(*this);
        startMotion(velocity, target, tau);
        break;
    }
    default:
        break;
    }
}

Point ScrollView::pageTarget(Point velocity) const
{
    Rect b = bounds();
    Point offset = contentOffset();
    Point min = minimumOffset(), max = maximumOffset();
    auto page = [&](double start, double now, double v, double size, double lo, double hi) {
        if (size <= 0)
            return std::clamp(now, lo, hi);
        double startPage = std::round((start - lo) / size);
        double p = std::round((now - lo) / size);
        // A quick flick moves one page from where the drag began, even a short one.
        if (v > 300)
            p = std::max(p, startPage + 1);
        else if (v < -300)
            p = std::min(p, startPage - 1);
        p = std::clamp(p, startPage - 1, startPage + 1);
        return std::clamp(lo + p * size, lo, hi);
    };
    return { page(m_dragStartOffset.x, offset.x, velocity.x, b.width(), min.x, max.x),
        page(m_dragStartOffset.y, offset.y, velocity.y, b.height(), min.y, max.y) };
}

void ScrollView::startAxis(Axis& axis, double position, double velocity, double target, double tau,
    double min, double max, bool bounces, double now)
{
    axis = {};
    axis.start = now;
    axis.from = position;
    if (position < min - kRestDistance || position > max + kRestDistance) {
        // Released past an edge: the spring takes it back, whatever the fling.
        axis.mode = Motion::Spring;
        axis.target = position < min ? min : max;
        axis.velocity = bounces ? velocity : 0;
        return;
    }
    if (std::abs(target - position) < kRestDistance) {
        axis.mode = Motion::None;
        axis.target = std::clamp(position, min, max);
        return;
    }
    axis.mode = Motion::Decelerating;
    axis.target = target;
    axis.tau = tau;
}

void ScrollView::startMotion(Point velocity, Point target, double tau)
{
    double now = foundation::RunLoop::now();
    Point offset = contentOffset();
    Point min = minimumOffset(), max = maximumOffset();
    startAxis(m_x, offset.x, velocity.x, target.x, tau, min.x, max.x, m_bounces, now);
    startAxis(m_y, offset.y, velocity.y, target.y, tau, min.y, max.y, m_bounces, now);
    if (m_x.mode == Motion::None && m_y.mode == Motion::None) {
        setOffsetInternal({ m_x.target, m_y.target });
        if (auto d = scrollDelegate())
            d->scrollViewDidEndDecelerating(*this);
        hideIndicatorsLater();
        return;
    }
    m_motion = Motion::Decelerating;
    showIndicators();
    m_link->start();
}

bool ScrollView::stepAxis(Axis& axis, double now, double min, double max, double& position)
{
    if (axis.mode == Motion::None)
        return false;
    position = axis.position(now);
    if (axis.mode == Motion::Decelerating && (position < min || position > max)) {
        // Crossed an edge while gliding: bounce back, or stop there.
        double edge = position < min ? min : max;
        if (!m_bounces) {
            position = edge;
            axis.mode = Motion::None;
            return false;
        }
        double v = axis.speed(now);
        axis.mode = Motion::Spring;
        axis.start = now;
        axis.from = position;
        axis.target = edge;
        axis.velocity = v;
        return true;
    }
    bool done = false;
    switch (axis.mode) {
    case Motion::Decelerating:
        done = std::abs(axis.target - position) < kRestDistance;
        break;
    case Motion::Spring:
        done = std::abs(axis.target - position) < kRestDistance && std::abs(axis.speed(now)) < 20;
        break;
    case Motion::Animating:
        done = now - axis.start >= axis.duration;
        break;
    case Motion::None:
        break;
    }
    if (done) {
        position = axis.target;
        axis.mode = Motion::None;
    }
    return !done;
}

void ScrollView::frame(double now)
{
    if (m_motion == Motion::None) {
        m_link->invalidate();
        return;
    }
    Point offset = contentOffset();
    Point min = minimumOffset(), max = maximumOffset();
    if (m_motion == Motion::Animating) {
        min = { -1e9, -1e9 };
        max = { 1e9, 1e9 };
    }
    bool xMoving = stepAxis(m_x, now, min.x, max.x, offset.x);
    bool yMoving = stepAxis(m_y, now, min.y, max.y, offset.y);
    setOffsetInternal(offset);
    if (!xMoving && !yMoving)
        endMotion();
}

void ScrollView::endMotion()
{
    Motion motion = std::exchange(m_motion, Motion::None);
    m_x.mode = m_y.mode = Motion::None;
    m_link->invalidate();
    hideIndicatorsLater();
    if (auto d = scrollDelegate()) {
        if (motion == Motion::Animating)
            d->scrollViewDidEndScrollingAnimation(*this);
        else if (motion != Motion::None)
            d->scrollViewDidEndDecelerating(*this);
    }
}

// MARK: indicators

void ScrollView::didAddSubview(View* subview)
{
    // Indicators stay above the content.
    if (m_verticalIndicator && subview != m_verticalIndicator.get()
        && subview != m_horizontalIndicator.get()) {
        bringSubviewToFront(m_horizontalIndicator.get());
        bringSubviewToFront(m_verticalIndicator.get());
    }
}

void ScrollView::layoutSubviews()
{
    if (!m_verticalIndicator) {
        m_verticalIndicator = std::make_shared<IndicatorView>();
        m_horizontalIndicator = std::make_shared<IndicatorView>();
        addSubview(m_horizontalIndicator);
        addSubview(m_verticalIndicator);
    }
    // Content changed under a resting view: keep the offset inside the range.
    if (m_motion == Motion::None && !m_dragging) {
        Point offset = contentOffset();
        Point min = minimumOffset(), max = maximumOffset();
        Point clamped { std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y) };
        if (clamped != offset)
            setOffsetInternal(clamped);
    }
    updateIndicators();
}

void ScrollView::updateIndicators()
{
    if (!m_verticalIndicator)
        return;
    Rect b = bounds();
    auto place = [&](View& indicator, bool vertical) {
        double content = vertical ? m_contentSize.height + m_contentInset.top + m_contentInset.bottom
                                  : m_contentSize.width + m_contentInset.left + m_contentInset.right;
        double visible = vertical ? b.height() : b.width();
        bool shows = (vertical ? m_showsVertical : m_showsHorizontal) && content > visible + 0.5;
        indicator.setHidden(!shows);
        if (!shows)
            return;
        double track = visible - 2 * kIndicatorInset - (vertical ? 0 : kIndicatorWidth);
        double length = std::max(36.0, track * visible / content);
        double offset = vertical ? b.y() + m_contentInset.top : b.x() + m_contentInset.left;
        double range = content - visible;
        double fraction = range > 0 ? offset / range : 0;
        // Past an edge the indicator shrinks instead of leaving the track.
        if (fraction < 0) {
            length = std::max(8.0, length + fraction * range);
            fraction = 0;
        } else if (fraction > 1) {
            length = std::max(8.0, length - (fraction - 1) * range);
            fraction = 1;
        }
        double pos = kIndicatorInset + (track - length) * fraction;
        Rect f = vertical
            ? Rect { b.maxX() - kIndicatorInset - kIndicatorWidth, b.y() + pos, kIndicatorWidth, length }
            : Rect { b.x() + pos, b.maxY() - kIndicatorInset - kIndicatorWidth, length, kIndicatorWidth };
        performWithoutAnimation([&] { indicator.setFrame(f); });
    };
    place(*m_verticalIndicator, true);
    place(*m_horizontalIndicator, false);
}

void ScrollView::showIndicators()
{
    ++m_indicatorGeneration;
    if (!m_verticalIndicator)
        return;
    performWithoutAnimation([&] {
        m_verticalIndicator->setAlpha(1);
        m_horizontalIndicator->setAlpha(1);
    });
}

void ScrollView::hideIndicatorsLater()
{
    int generation = ++m_indicatorGeneration;
    std::weak_ptr<View> weak = weak_from_this();
    foundation::dispatchAfter(kIndicatorHideDelay, foundation::Queue::main(), [weak, generation] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self || self->m_indicatorGeneration != generation || !self->m_verticalIndicator)
            return;
        View::animate(0.25, [&] {
            self->m_verticalIndicator->setAlpha(0);
            self->m_horizontalIndicator->setAlpha(0);
        });
    });
}

} // namespace ui
