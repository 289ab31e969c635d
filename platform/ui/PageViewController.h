// PageViewController shows one page (a view controller) at a time and turns
// to its neighbours, which a data source hands out on demand. Page curl turns
// a sheet over under the finger (double-sided: the sheet's back is a page of
// its own, asked of the data source); scroll slides the pages sideways.
// viewControllers() always holds the front page the user sees, never a back
// page, also right after an animated double-sided turn.
#pragma once

#include "platform/foundation/Timer.h"
#include "platform/ui/PageCurl.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Image;
class PageViewController;
class PanGestureRecognizer;

using ViewControllers = std::vector<std::shared_ptr<ViewController>>;

// Neighbours of a page; nullptr when there is none (the turn does not start).
// In a double-sided curl, the neighbour of a front page is the back of the
// sheet, and the neighbour of that back is the next front page.
class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    virtual std::shared_ptr<ViewController> viewControllerBefore(
        PageViewController& pageViewController, ViewController& viewController)
        = 0;
    virtual std::shared_ptr<ViewController> viewControllerAfter(
        PageViewController& pageViewController, ViewController& viewController)
        = 0;
};

class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
    // A turn by the user's finger is about to show `pending`.
    virtual void willTransitionTo(PageViewController& pageViewController, const ViewControllers& pending)
    {
        (void)pageViewController;
        (void)pending;
    }
    // A turn by the user's finger ended; `completed` false when it fell back.
    virtual void didFinishAnimating(PageViewController& pageViewController, bool finished,
        const ViewControllers& previous, bool completed)
    {
        (void)pageViewController;
        (void)finished;
        (void)previous;
        (void)completed;
    }
};

class PageViewController : public ViewController {
public:
    enum class TransitionStyle { PageCurl = 0, Scroll = 1 };
    enum class NavigationOrientation { Horizontal = 0, Vertical = 1 };
    enum class NavigationDirection { Forward = 0, Reverse = 1 };

    // A release past the middle, or faster than this (points per second) in
    // the turn's direction, completes the turn.
    static constexpr double kCompletingSpeed = 400;
    // A programmatic turn, and a released one across the whole page.
    static constexpr double kTurnSeconds = 0.4;

    PageViewController(TransitionStyle style, NavigationOrientation orientation);
    ~PageViewController() override;

    TransitionStyle transitionStyle() const { return m_style; }
    NavigationOrientation navigationOrientation() const { return m_orientation; }
    bool isDoubleSided() const { return m_doubleSided; }
    void setDoubleSided(bool doubleSided) { m_doubleSided = doubleSided; }
    void setDataSource(std::weak_ptr<PageViewControllerDataSource> dataSource)
    {
        m_dataSource = std::move(dataSource);
    }
    std::shared_ptr<PageViewControllerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDelegate(std::weak_ptr<PageViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<PageViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    // The scroll style's own dragging; off, only setViewControllers turns.
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }

    // The front page shown (one), never a back page.
    const ViewControllers& viewControllers() const { return m_pages; }
    // Shows controllers[0]. In a double-sided curl, controllers[1] (when
    // given) is the back of the turning sheet. Animated, the page turns in
    // `direction` on the run loop's clock; `completion` runs at the end.
    void setViewControllers(const ViewControllers& controllers, NavigationDirection direction, bool animated,
        std::function<void(bool finished)> completion = nullptr);
    // Whether a turn (finger or animation) is under way.
    bool isTurning() const { return m_turn != nullptr; }

    // Wheel travel (points) that turns one page: down or right turns
    // forward, as a finger's swipe to the left does.
    static constexpr double kWheelTurnDistance = 40;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    struct Turn;
    class CurlView;
    class PagesView;

    bool wheel(double dx, double dy);

    void pan(PanGestureRecognizer& recognizer);
    bool beginTurn(NavigationDirection direction, bool byFinger);
    void followFinger(Point location);
    void release(Point location, Point velocity);
    void animateTurn(bool complete, double seconds);
    void runCurl(double seconds);
    void finishTurn();
    void show(const std::shared_ptr<ViewController>& page);
    void placeScrollPages(double offset);
    std::shared_ptr<Image> bitmapOf(ViewController& page);
    Point curlFingerFor(Point translation);

    TransitionStyle m_style;
    NavigationOrientation m_orientation;
    bool m_doubleSided = false;
    bool m_scrollEnabled = true;
    double m_wheelTravel = 0;
    std::weak_ptr<PageViewControllerDataSource> m_dataSource;
    std::weak_ptr<PageViewControllerDelegate> m_delegate;
    ViewControllers m_pages;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<CurlView> m_curlView;
    std::unique_ptr<Turn> m_turn;
    std::shared_ptr<foundation::Timer> m_frameTimer;
    std::shared_ptr<foundation::Timer> m_endTimer;
};

} // namespace ui
