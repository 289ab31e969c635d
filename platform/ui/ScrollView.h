// ScrollView shows a part of a larger content: its bounds' origin is the
// content offset. A finger drags the content (beyond the edges at half speed
// when it bounces); lift-off with speed decelerates it, springs back past an
// edge, or settles on a page when paging is on. Every motion runs on the run
// loop's clock through a display link, so tests step it with the manual clock.
// The physics of that motion is ScrollMotion's, the indicators
// ScrollIndicators'; this class handles the view, the finger and the wheel.
#pragma once

#include "platform/ui/DisplayLink.h"
#include "platform/ui/ScrollIndicators.h"
#include "platform/ui/ScrollMotion.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui {

class PanGestureRecognizer;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    // May move `targetOffset`, where the deceleration will come to rest.
    virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetOffset)
    {
        (void)velocity;
        (void)targetOffset;
    }
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) { }
};

class ScrollView : public View {
public:
    // Seconds for a fling's speed to fall to 1/e: normal and fast deceleration.
    static constexpr double kDecelerationNormal = 0.5;
    static constexpr double kDecelerationFast = 0.1;
    static constexpr double kPagingTimeConstant = 0.08;
    // Speeds (points a second) below which a lift-off does not decelerate.
    static constexpr double kMinimumFlingSpeed = 60;
    static constexpr double kScrollAnimationDuration = 0.3;

    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& insets);
    // The smallest and largest offsets at rest.
    Point minimumOffset() const;
    Point maximumOffset() const;

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool always) { m_alwaysBounceVertical = always; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool always) { m_alwaysBounceHorizontal = always; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool paging) { m_pagingEnabled = paging; }
    double decelerationTime() const { return m_decelerationTime; }
    void setDecelerationTime(double seconds) { m_decelerationTime = seconds; }
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows, setNeedsDisplay(); }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows, setNeedsDisplay(); }
    // A touch that starts on a control still drags the content.
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_motion == Motion::Decelerating || m_motion == Motion::Spring; }
    bool isTracking() const { return m_dragging; }
    // Moving by itself: decelerating, bouncing or in an animated scroll.
    bool isScrollingByItself() const { return m_motion != Motion::None; }

    // Scrolls the least so that `rect` (content coordinates) is visible.
    void scrollRectToVisible(const Rect& rect, bool animated);
    // Stops a deceleration or an animated scroll where it is.
    void stopScrolling();

    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const { return m_pan; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return m_delegate.lock(); }

    // A touch on a scrolling view stops it and goes no further.
    std::shared_ptr<View> hitTest(Point point) override;
    // The wheel moves the content within its range, no further; with paging
    // on, a step turns one page as a flick does. An axis this view cannot
    // scroll goes on to the view behind; a vertical wheel nobody behind takes
    // moves a sideways-only view sideways.
    bool scrollWheel(Point point, double dx, double dy) override;
    // Wheel travel (points) that turns one page.
    static constexpr double kWheelPageDistance = 40;
    // The view's own pan starts only along an axis it can scroll.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    void layoutSubviews() override;
    void didAddSubview(View* subview) override;

protected:
    // Called after every change of the offset, before the delegate hears of it.
    virtual void contentOffsetDidChange() { }

private:
    using Motion = ScrollMotion::Mode;
    void setup();
    void handlePan();
    void startMotion(Point velocity, Point target, double tau);
    void frame(double now);
    void endMotion();
    void setOffsetInternal(Point offset);
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    Point rubberBand(Point offset) const;
    Point pageTarget(Point velocity) const;
    void wheelPage(Point delta);
    void updateIndicators();

    Size m_contentSize;
    EdgeInsets m_contentInset;
    bool m_scrollEnabled = true;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_pagingEnabled = false;
    bool m_showsVertical = true;
    bool m_showsHorizontal = true;
    double m_decelerationTime = kDecelerationNormal;
    bool m_dragging = false;
    Point m_dragStartOffset;
    Point m_wheelTravel; // paging: wheel travel not yet turned into a page
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::weak_ptr<ScrollViewDelegate> m_delegate;

    // Motion after lift-off or for an animated scroll, per axis.
    Motion m_motion = Motion::None;
    ScrollMotion m_x;
    ScrollMotion m_y;
    std::unique_ptr<DisplayLink> m_link;
    ScrollIndicators m_indicators;
};

} // namespace ui
