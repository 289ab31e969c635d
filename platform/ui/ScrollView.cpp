/*
 * Turns drags, wheel travel and programmatic scrolls into changes of the bounds' origin. They all
 * go through setOffsetInternal, which rounds to pixels, places the indicators and then tells the
 * subclass hook and the delegate. When the finger lifts, startMotion sets up one motion per axis
 * and starts the display link; frame steps both until they rest, and endMotion reports it.
 * m_motion says whether the view moves by itself and m_dragging whether a finger holds it; layout
 * corrects the offset only when neither is so.
 */
#include "platform/ui/ScrollView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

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
    // The callback captures this without owning it; the view owns the link, so the link goes when
    // the view does.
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
    // The offset may now be out of range; the next layout pass brings it back.
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& insets)
{
    m_contentInset = insets;
    setNeedsLayout();
}

Point ScrollView::minimumOffset() const { return { -m_contentInset.left, -m_contentInset.top }; }

// Never less than the minimum, so the clamps in this file get a valid range. Content 200 high in a
// 480 view with a top inset of 20 would give -280; both limits become -20 and the content stays
// put.
Point ScrollView::maximumOffset() const
{
    Point min = minimumOffset();
    Rect b = bounds();
    return { std::max(min.x, m_contentSize.width + m_contentInset.right - b.width()),
        std::max(min.y, m_contentSize.height + m_contentInset.bottom - b.height()) };
}

// Content that fits can still be dragged when the axis is set to bounce regardless.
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
    // A motion left running would overwrite the new offset on its next frame. The offset is not
    // clamped here.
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
    // Compared after rounding, so a move too small to reach another pixel tells nobody. At scale
    // 2, 10.3 becomes 10.5.
    if (offset == b.origin)
        return;
    // Kept out of any surrounding animation, as each motion supplies its own frames.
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
    // Ending the old motion calls the delegate, which may move the content, so the starting offset
    // is read only afterwards.
    stopScrolling();
    double now = foundation::RunLoop::now();
    Point from = contentOffset();
    m_x.animate(from.x, offset.x, kScrollAnimationDuration, now);
    m_y.animate(from.y, offset.y, kScrollAnimationDuration, now);
    m_motion = Motion::Animating;
    m_link->start();
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Rect b = bounds();
    Point offset = b.origin;
    Point min = minimumOffset(), max = maximumOffset();
    // The far edge is tried first and the near edge then overrides it, so a rect larger than the
    // view shows its beginning. With 0 to 480 in view, a rect from 500 to 1100 first gives 620,
    // then 500.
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
    // Stops dragging only; the wheel checks the flag itself, and setting the offset in code still
    // works.
    m_pan->setEnabled(enabled);
}

void ScrollView::stopScrolling()
{
    // Without this check the pending fade of the indicators would restart on each needless call.
    if (m_motion == Motion::None)
        return;
    endMotion();
}

std::shared_ptr<View> ScrollView::hitTest(Point point)
{
    auto hit = View::hitTest(point);
    // An animated scroll does not count as decelerating, so a touch during one reaches the subview
    // it hit.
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
    // The longer axis decides, and a tie counts as vertical. A sideways drag over a list that only
    // scrolls vertically is thus refused.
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
        // The base class gets the step before the sideways fallback, so a vertical scroller behind
        // keeps its wheel. Only a purely vertical step is turned: dy = 40 becomes dx = 40.
        if (View::scrollWheel(point, dx, dy))
            return true;
        if (dx != 0 || dy == 0 || !canScrollHorizontally())
            return false;
        dx = dy;
        horizontal = true;
    }
    // An axis that cannot scroll contributes nothing, even when the other one does.
    Point delta { horizontal ? dx : 0, vertical ? dy : 0 };
    if (m_pagingEnabled) {
        wheelPage(delta);
        return true;
    }
    stopScrolling();
    Point offset = contentOffset();
    Point min = minimumOffset(), max = maximumOffset();
    m_indicators.show();
    // Clamped instead of banded: the wheel has no lift-off that would start a spring back.
    setOffsetInternal(
        { std::clamp(offset.x + delta.x, min.x, max.x), std::clamp(offset.y + delta.y, min.y, max.y) });
    m_indicators.hideLater();
    return true;
}

// One page per step of travel from the page nearest the offset, told to the
// delegate as a flick is.
void ScrollView::wheelPage(Point delta)
{
    // Travel adds up across events until an axis reaches the threshold. Steps of 15 turn a page on
    // the third, at 45, and the extra 5 is dropped; one step of 200 also turns a single page.
    // Travel the other way cancels what was saved.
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
    Point target { ScrollMotion::pageAfterStep(offset.x, stepX, b.width(), min.x, max.x),
        ScrollMotion::pageAfterStep(offset.y, stepY, b.height(), min.y, max.y) };
    m_dragStartOffset = offset;
    auto tell = [this](auto&& call) {
        if (auto d = scrollDelegate())
            call(*d);
    };
    tell([&](ScrollViewDelegate& d) { d.scrollViewWillBeginDragging(*this); });
    // A wheel has no lift-off speed, so the delegate gets the smallest fling speed, signed with
    // the direction.
    Point velocity { stepX * kMinimumFlingSpeed, stepY * kMinimumFlingSpeed };
    tell([&](ScrollViewDelegate& d) { d.scrollViewWillEndDragging(*this, velocity, target); });
    // Measured after the delegate had its chance to change the target. On the last page a step
    // forward is clamped back to the same offset, so the delegate hears a drag begin and end with
    // no deceleration.
    bool moves = std::hypot(target.x - offset.x, target.y - offset.y) >= ScrollMotion::kRestDistance;
    tell([&](ScrollViewDelegate& d) { d.scrollViewDidEndDragging(*this, moves); });
    if (!moves)
        return;
    tell([&](ScrollViewDelegate& d) { d.scrollViewWillBeginDecelerating(*this); });
    // No velocity is needed, since a glide takes its speed from target and time constant.
    startMotion({}, target, kPagingTimeConstant);
}

// Maps where the finger would put the content to where it is shown. In range nothing changes, an
// axis that cannot scroll stays at its minimum, and beyond an edge the excess is damped, or cut
// off without bouncing. With a maximum of 1000 and a height of 500, 1100 shows as about 1049.5.
Point ScrollView::rubberBand(Point offset) const
{
    Point min = minimumOffset(), max = maximumOffset();
    Rect b = bounds();
    auto band = [&](double v, double lo, double hi, double dim, bool can) {
        if (!can)
            return lo;
        if (v < lo)
            return m_bounces ? lo + ScrollMotion::rubber(v - lo, dim) : lo;
        if (v > hi)
            return m_bounces ? hi + ScrollMotion::rubber(v - hi, dim) : hi;
        return v;
    };
    return { band(offset.x, min.x, max.x, b.width(), canScrollHorizontally()),
        band(offset.y, min.y, max.y, b.height(), canScrollVertically()) };
}

void ScrollView::handlePan()
{
    switch (m_pan->state()) {
    case GestureState::Began: {
        // Ends any motion first, so the display link and the finger do not both write the offset.
        stopScrolling();
        m_dragging = true;
        Point t = m_pan->translationIn(this);
        // The content starts moving from where the finger is now, not where it began.
        m_pan->setTranslation({ 0, 0 }, this);
        (void)t;
        // Each later change is computed from this offset and the whole translation since, not from
        // the previous change, so pixel rounding does not add up.
        m_dragStartOffset = contentOffset();
        m_indicators.show();
        if (auto d = scrollDelegate())
            d->scrollViewWillBeginDragging(*this);
        break;
    }
    case GestureState::Changed: {
        // Translation in window points: this view's own coordinates move with the offset.
        Point t = m_pan->translationIn(nullptr);
        // The offset runs against the finger: from 200, a finger 50 points further down gives 150.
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
        // Sideways slip on an axis that cannot scroll is zeroed, so it neither counts as a fling
        // nor moves the target.
        Point velocity { canScrollHorizontally() ? -v.x : 0, canScrollVertically() ? -v.y : 0 };
        // A cancelled drag is not thrown, but it can still spring back or settle on a page.
        if (m_pan->state() == GestureState::Cancelled)
            velocity = {};
        Point offset = contentOffset();
        Point min = minimumOffset(), max = maximumOffset();
        double tau = m_pagingEnabled ? kPagingTimeConstant : m_decelerationTime;
        Point target;
        if (m_pagingEnabled) {
            target = pageTarget(velocity);
        } else {
            // When bouncing, the target may lie beyond an edge; the glide then turns into a spring
            // as it crosses.
            target = { offset.x + velocity.x * tau, offset.y + velocity.y * tau };
            if (!m_bounces)
                target = { std::clamp(target.x, min.x, max.x), std::clamp(target.y, min.y, max.y) };
        }
        // Kept to tell whether the delegate chose another resting place.
        Point proposed = target;
        if (auto d = scrollDelegate())
            d->scrollViewWillEndDragging(*this, velocity, target);
        bool outside = offset.x < min.x || offset.x > max.x || offset.y < min.y || offset.y > max.y;
        bool moves = std::hypot(target.x - offset.x, target.y - offset.y) >= ScrollMotion::kRestDistance;
        bool fling = std::hypot(velocity.x, velocity.y) >= kMinimumFlingSpeed;
        // Out of range the content must always come back, and with paging it moves whenever the
        // page is elsewhere. Otherwise it takes a fling or a target changed by the delegate. A
        // lift-off at 50 points a second with a time constant of 0.5 aims 25 points ahead, but is
        // below the fling speed of 60 and stops where it is.
        bool decelerate
            = outside || m_pagingEnabled ? moves || outside : (fling || target != proposed) && moves;
        if (auto d = scrollDelegate())
            d->scrollViewDidEndDragging(*this, decelerate);
        if (!decelerate) {
            m_indicators.hideLater();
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

// Each axis picks its page on its own, relative to where the drag began.
Point ScrollView::pageTarget(Point velocity) const
{
    Rect b = bounds();
    Point offset = contentOffset();
    Point min = minimumOffset(), max = maximumOffset();
    return { ScrollMotion::pageAfterDrag(m_dragStartOffset.x, offset.x, velocity.x, b.width(), min.x, max.x),
        ScrollMotion::pageAfterDrag(m_dragStartOffset.y, offset.y, velocity.y, b.height(), min.y, max.y) };
}

void ScrollView::startMotion(Point velocity, Point target, double tau)
{
    double now = foundation::RunLoop::now();
    Point offset = contentOffset();
    Point min = minimumOffset(), max = maximumOffset();
    m_x.start(offset.x, velocity.x, target.x, tau, min.x, max.x, m_bounces, now);
    m_y.start(offset.y, velocity.y, target.y, tau, min.y, max.y, m_bounces, now);
    // Neither axis has any way to go. The offset settles on the clamped targets, and the delegate
    // hears the end at once because it was already told of a beginning.
    if (m_x.mode() == Motion::None && m_y.mode() == Motion::None) {
        setOffsetInternal({ m_x.target(), m_y.target() });
        if (auto d = scrollDelegate())
            d->scrollViewDidEndDecelerating(*this);
        m_indicators.hideLater();
        return;
    }
    m_motion = Motion::Decelerating;
    m_indicators.show();
    m_link->start();
}

void ScrollView::frame(double now)
{
    // A tick that arrives with no motion under way only switches the link off.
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
    // An axis already at rest leaves its coordinate unwritten and so keeps the current offset. A
    // moving one is computed from the clock, so the rounding of earlier frames does not affect it.
    bool xMoving = m_x.step(now, min.x, max.x, m_bounces, offset.x);
    bool yMoving = m_y.step(now, min.y, max.y, m_bounces, offset.y);
    // Both axes are applied together, for at most one scroll notification from this call.
    setOffsetInternal(offset);
    if (!xMoving && !yMoving)
        endMotion();
}

void ScrollView::endMotion()
{
    // The state is cleared before the delegate is told, so a stopScrolling from the callback
    // returns at once. The callbacks come last, so a scroll started in one is not stopped again
    // here.
    Motion motion = std::exchange(m_motion, Motion::None);
    m_x.stop();
    m_y.stop();
    m_link->invalidate();
    m_indicators.hideLater();
    if (auto d = scrollDelegate()) {
        // Called with nothing under way, this reports no end to the delegate.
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
    if (!m_indicators.contains(subview))
        m_indicators.bringToFront(*this);
}

void ScrollView::layoutSubviews()
{
    // Does nothing after the first layout.
    m_indicators.install(*this);
    // Content changed under a resting view: keep the offset inside the range.
    if (m_motion == Motion::None && !m_dragging) {
        // During a drag or a spring the offset may rightly lie out of range, and clamping it would
        // cut the bounce short.
        Point offset = contentOffset();
        Point min = minimumOffset(), max = maximumOffset();
        Point clamped { std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y) };
        if (clamped != offset)
            setOffsetInternal(clamped);
    }
    // Needed even when the offset stayed the same, because a new content size, inset or view size
    // changes the bars too.
    updateIndicators();
}

void ScrollView::updateIndicators()
{
    m_indicators.place({ bounds(), m_contentSize, m_contentInset, m_showsVertical, m_showsHorizontal });
}

} // namespace ui
