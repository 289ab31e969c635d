#include "platform/ui/PageViewController.h"

#include "platform/foundation/Queue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/CairoScale.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace ui {

namespace {

    constexpr double kFrameSeconds = 1.0 / 60;
    constexpr double kShortestTurn = 0.12;

    double easeOut(double t) { return ease(AnimationCurve::EaseOut, t); }

} // namespace

// One turn, from its start to its end: the pages involved and, for a curl,
// the kept bitmaps it is drawn from and where the sheet's corner is.
struct PageViewController::Turn {
    NavigationDirection direction = NavigationDirection::Forward;
    bool byFinger = false;
    std::shared_ptr<ViewController> current; // the front page before the turn
    std::shared_ptr<ViewController> target; // the front page after it
    std::shared_ptr<ViewController> back; // the sheet's back, when double-sided
    std::function<void(bool)> completion;
    bool completing = true;

    // Curl: the sheet is the page that moves (the current page going forward,
    // the target coming back in reverse); `finger` is where its corner is.
    std::shared_ptr<Image> sheetFront, sheetBack, under;
    Point corner;
    Point finger;
    bool middleOfEdge = false;

    // Scroll: how far the current page has moved sideways, in points.
    double offset = 0;

    // Animation on the clock: the corner follows `path` from 0 to 1.
    bool animating = false;
    double start = 0, duration = 0;
    std::function<Point(double)> path;

    bool forward() const { return direction == NavigationDirection::Forward; }
    // Tells this turn from a later one, for a slide's completion that comes late.
    unsigned serial = nextSerial();
    static unsigned nextSerial()
    {
        static unsigned counter = 0;
        return ++counter;
    }
};

// Draws the turning sheet over everything while a curl runs; opaque, so the
// pages under it are not drawn.
class PageViewController::CurlView : public View {
public:
    explicit CurlView(std::weak_ptr<ViewController> owner)
        : m_owner(std::move(owner))
    {
    }
    ~CurlView() override
    {
        if (m_frame)
            cairo_surface_destroy(m_frame);
    }
    bool drawsOpaquely() const override { return true; }

    void draw(cairo_t* cr, const Rect&) override
    {
        auto owner = std::static_pointer_cast<PageViewController>(m_owner.lock());
        Turn* turn = owner ? owner->m_turn.get() : nullptr;
        if (!turn || !turn->sheetFront)
            return;
        // The finger is moved by the frame timer, never here: a repaint of
        // part of the sheet must match the rest of it.
        Point finger = turn->finger;
        Size page = bounds().size;
        auto geometry
            = PageCurlGeometry::fromFinger(page, turn->corner, finger, page.width * PageCurl::kRadiusShare);
        int width = turn->sheetFront->pixelWidth(), height = turn->sheetFront->pixelHeight();
        if (!m_frame || cairo_image_surface_get_width(m_frame) != width
            || cairo_image_surface_get_height(m_frame) != height) {
            if (m_frame)
                cairo_surface_destroy(m_frame);
            m_frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        }
        double scale = turn->sheetFront->scale();
        PageCurl::render(m_frame, turn->sheetFront->surface(), turn->sheetBack->surface(),
            turn->under->surface(), scale, geometry);
        cairo_save(cr);
        cairo_scale(cr, 1 / scale, 1 / scale);
        if (!paintableScale(cr)) {
            cairo_restore(cr);
            return;
        }
        cairo_set_source_surface(cr, m_frame, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }

private:
    std::weak_ptr<ViewController> m_owner; // the view may outlive its controller
    cairo_surface_t* m_frame = nullptr;
};

// The controller's own view: a wheel over a page that the page does not take
// turns it.
class PageViewController::PagesView : public View {
public:
    PagesView(const Rect& frame, std::weak_ptr<ViewController> owner)
        : View(frame)
        , m_owner(std::move(owner))
    {
    }
    bool scrollWheel(Point point, double dx, double dy) override
    {
        auto owner = std::static_pointer_cast<PageViewController>(m_owner.lock());
        return (owner && owner->wheel(dx, dy)) || View::scrollWheel(point, dx, dy);
    }

private:
    std::weak_ptr<ViewController> m_owner;
};

PageViewController::PageViewController(TransitionStyle style, NavigationOrientation orientation)
    : m_style(style)
    , m_orientation(orientation)
{
}

PageViewController::~PageViewController()
{
    if (m_frameTimer)
        m_frameTimer->invalidate();
    if (m_endTimer)
        m_endTimer->invalidate();
}

void PageViewController::loadView()
{
    setView(std::make_shared<PagesView>(Screen::main().bounds(), weak_from_this()));
}

bool PageViewController::wheel(double dx, double dy)
{
    if (m_pages.empty() || (m_style == TransitionStyle::Scroll && !m_scrollEnabled))
        return false;
    if (m_turn) {
        m_wheelTravel = 0; // the step is spent on the turn under way
        return true;
    }
    m_wheelTravel += std::abs(dx) > std::abs(dy) ? dx : dy;
    if (std::abs(m_wheelTravel) < kWheelTurnDistance)
        return true;
    auto direction = m_wheelTravel > 0 ? NavigationDirection::Forward : NavigationDirection::Reverse;
    m_wheelTravel = 0;
    if (!beginTurn(direction, true))
        return true;
    if (m_style == TransitionStyle::PageCurl) {
        // From the bottom corner, as a programmatic turn goes.
        Rect b = view()->bounds();
        m_turn->corner = { b.width(), b.height() };
        m_turn->finger = m_turn->forward() ? m_turn->corner : Point { -b.width() * 1.02, b.height() };
    }
    animateTurn(true, kTurnSeconds);
    return true;
}

void PageViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setClipsToBounds(true);
    m_curlView = std::make_shared<CurlView>(weak_from_this());
    m_curlView->setHidden(true);
    m_curlView->setUserInteractionEnabled(false);
    view()->addSubview(m_curlView);
    std::weak_ptr<ViewController> weak = weak_from_this();
    m_pan = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = std::static_pointer_cast<PageViewController>(weak.lock()))
            self->pan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    view()->addGestureRecognizer(m_pan);
}

void PageViewController::viewDidLayoutSubviews()
{
    Rect b = view()->bounds();
    m_curlView->setFrame(b);
    if (m_turn && m_style == TransitionStyle::Scroll)
        placeScrollPages(m_turn->offset);
    else if (!m_pages.empty() && m_pages.front()->isViewLoaded())
        m_pages.front()->view()->setFrame(b);
}

void PageViewController::show(const std::shared_ptr<ViewController>& page)
{
    for (auto& old : m_pages)
        if (old != page) {
            if (old->isViewLoaded())
                old->view()->removeFromSuperview();
            old->removeFromParentViewController();
        }
    m_pages = { page };
    if (page->parentViewController().get() != this)
        addChildViewController(page);
    auto pageView = page->view();
    pageView->setTransform({});
    pageView->setFrame(view()->bounds());
    if (pageView->superview() != view())
        view()->insertSubview(pageView, 0);
}

void PageViewController::setViewControllers(const ViewControllers& controllers, NavigationDirection direction,
    bool animated, std::function<void(bool finished)> completion)
{
    if (controllers.empty() || !controllers.front())
        return;
    view(); // loads the view
    if (m_turn) {
        // A new page ends the turn under way where it is.
        m_turn->completing = false;
        m_turn->animating = false;
        finishTurn();
    }
    auto page = controllers.front();
    if (!animated || m_pages.empty() || m_pages.front() == page) {
        show(page);
        if (completion)
            foundation::Queue::main().async([completion = std::move(completion)] { completion(true); });
        return;
    }
    m_turn = std::make_unique<Turn>();
    m_turn->direction = direction;
    m_turn->current = m_pages.front();
    m_turn->target = page;
    if (m_doubleSided && controllers.size() > 1)
        m_turn->back = controllers[1];
    m_turn->completion = std::move(completion);
    beginTurn(direction, false);
    Size size = view()->bounds().size;
    if (m_style == TransitionStyle::PageCurl) {
        // From the lower corner across the page, lifting a little on the way.
        double w = size.width, h = size.height;
        bool forward = m_turn->forward();
        m_turn->corner = { w, h };
        m_turn->finger = forward ? m_turn->corner : Point { -w * 1.02, h };
        m_turn->path = [w, h, forward](double t) {
            double e = forward ? easeOut(t) : 1 - easeOut(t);
            return Point { w - 2.02 * w * e, h - 0.22 * h * std::sin(M_PI * e) };
        };
        runCurl(kTurnSeconds);
        return;
    }
    animateTurn(true, kTurnSeconds);
}

std::shared_ptr<Image> PageViewController::bitmapOf(ViewController& page)
{
    auto pageView = page.view();
    pageView->setFrame(view()->bounds());
    return Renderer::snapshot(*pageView, Screen::main().scale(), true);
}

// Sets up the turn's pages: asks the data source for them when the finger
// turns, and for a curl keeps the bitmaps the frames are drawn from.
bool PageViewController::beginTurn(NavigationDirection direction, bool byFinger)
{
    if (byFinger) {
        auto source = dataSource();
        if (!source || m_pages.empty())
            return false;
        auto current = m_pages.front();
        bool forward = direction == NavigationDirection::Forward;
        auto neighbour = [&](ViewController& of) {
            return forward ? source->viewControllerAfter(*this, of) : source->viewControllerBefore(*this, of);
        };
        std::shared_ptr<ViewController> back, target;
        if (m_style == TransitionStyle::PageCurl && m_doubleSided) {
            back = neighbour(*current);
            target = back ? neighbour(*back) : nullptr;
        } else {
            target = neighbour(*current);
        }
        if (!target)
            return false;
        m_turn = std::make_unique<Turn>();
        m_turn->direction = direction;
        m_turn->byFinger = true;
        m_turn->current = current;
        m_turn->target = target;
        m_turn->back = back;
        if (auto d = delegate())
            d->willTransitionTo(*this, { target });
    }
    Turn& turn = *m_turn;
    if (m_style == TransitionStyle::Scroll) {
        auto targetView = turn.target->view();
        if (turn.target->parentViewController().get() != this)
            addChildViewController(turn.target);
        if (targetView->superview() != view())
            view()->insertSubview(targetView, 0);
        placeScrollPages(0);
        return true;
    }
    auto& sheet = turn.forward() ? turn.current : turn.target;
    auto& under = turn.forward() ? turn.target : turn.current;
    turn.sheetFront = bitmapOf(*sheet);
    turn.under = bitmapOf(*under);
    if (turn.back) {
        turn.sheetBack = bitmapOf(*turn.back);
    } else {
        // The sheet's own back: its page showing through, on grey.
        auto back = Image::blank(view()->bounds().size, turn.sheetFront->scale(), true);
        cairo_t* cr = cairo_create(back->surface());
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_paint(cr);
        cairo_matrix_t mirror { -1, 0, 0, 1, static_cast<double>(back->pixelWidth()), 0 };
        cairo_transform(cr, &mirror);
        cairo_set_source_surface(cr, turn.sheetFront->surface(), 0, 0);
        cairo_paint_with_alpha(cr, 0.8);
        cairo_destroy(cr);
        cairo_surface_flush(back->surface());
        turn.sheetBack = back;
    }
    m_curlView->setHidden(false);
    view()->bringSubviewToFront(m_curlView.get());
    return true;
}

Point PageViewController::curlFingerFor(Point translation)
{
    const Turn& turn = *m_turn;
    double w = view()->bounds().width();
    Point finger = turn.forward() ? Point { turn.corner.x + translation.x, turn.corner.y + translation.y }
                                  : Point { -w + 2 * translation.x, turn.corner.y + translation.y };
    if (turn.middleOfEdge)
        finger.y = turn.corner.y;
    return finger;
}

void PageViewController::pan(PanGestureRecognizer& recognizer)
{
    Point translation = recognizer.translationIn(view().get());
    switch (recognizer.state()) {
    case GestureState::Began: {
        if (m_turn || m_pages.empty() || (m_style == TransitionStyle::Scroll && !m_scrollEnabled)
            || translation.x == 0)
            return;
        auto direction = translation.x < 0 ? NavigationDirection::Forward : NavigationDirection::Reverse;
        if (!beginTurn(direction, true))
            return;
        if (m_style == TransitionStyle::PageCurl) {
            // The corner nearest the finger, or the middle of the edge when the
            // finger starts in the middle third: then the fold stays upright.
            Rect b = view()->bounds();
            Point location = recognizer.locationIn(view().get());
            double startY = location.y - translation.y;
            m_turn->middleOfEdge = startY > b.height() / 3 && startY < b.height() * 2 / 3;
            m_turn->corner
                = { b.width(), m_turn->middleOfEdge ? startY : (startY < b.midY() ? 0 : b.height()) };
        }
        followFinger(translation);
        return;
    }
    case GestureState::Changed:
        if (m_turn && m_turn->byFinger && !m_turn->animating)
            followFinger(translation);
        return;
    case GestureState::Ended:
        if (m_turn && m_turn->byFinger && !m_turn->animating)
            release(translation, recognizer.velocityIn(view().get()));
        return;
    case GestureState::Cancelled:
    case GestureState::Failed:
        if (m_turn && m_turn->byFinger && !m_turn->animating)
            animateTurn(false, kTurnSeconds / 2);
        return;
    case GestureState::Possible:
        return;
    }
}

void PageViewController::followFinger(Point translation)
{
    Turn& turn = *m_turn;
    if (m_style == TransitionStyle::Scroll) {
        double w = view()->bounds().width();
        turn.offset = turn.forward() ? std::clamp(translation.x, -w, 0.0) : std::clamp(translation.x, 0.0, w);
        placeScrollPages(turn.offset);
        return;
    }
    turn.finger = curlFingerFor(translation);
    m_curlView->setNeedsDisplay();
}

void PageViewController::release(Point translation, Point velocity)
{
    Turn& turn = *m_turn;
    double w = view()->bounds().width();
    double speed = turn.forward() ? -velocity.x : velocity.x; // positive in the turn's direction
    bool pastMiddle = std::abs(translation.x) > w / 2;
    bool complete = std::abs(speed) >= kCompletingSpeed ? speed > 0 : pastMiddle;
    // Time for what is left of the way, at the pace of a whole turn.
    double left;
    if (m_style == TransitionStyle::Scroll) {
        left = complete ? w - std::abs(turn.offset) : std::abs(turn.offset);
    } else {
        double goal = complete == turn.forward() ? -w : w;
        left = std::abs(goal - turn.finger.x) / 2;
    }
    animateTurn(complete, std::max(kShortestTurn, kTurnSeconds * left / w));
}

void PageViewController::animateTurn(bool complete, double seconds)
{
    Turn& turn = *m_turn;
    turn.completing = complete;
    turn.animating = true;
    turn.start = foundation::RunLoop::now();
    turn.duration = seconds;
    std::weak_ptr<ViewController> weak = weak_from_this();
    if (m_style == TransitionStyle::Scroll) {
        double w = view()->bounds().width();
        double end = complete ? (turn.forward() ? -w : w) : 0;
        View::animate(
            seconds, [&] { placeScrollPages(end); },
            [weak, serial = turn.serial](bool) {
                auto self = std::static_pointer_cast<PageViewController>(weak.lock());
                if (self && self->m_turn && self->m_turn->serial == serial)
                    self->finishTurn();
            });
        turn.offset = end;
        return;
    }
    double w = view()->bounds().width();
    Point from = turn.finger;
    // The sheet lies flat on its page with the corner home, and is off the
    // page once the corner passes the spine's far side.
    Point flat = turn.corner, turned { -w * 1.02, turn.corner.y };
    Point to = complete == turn.forward() ? turned : flat;
    turn.path = [from, to](double t) {
        double e = easeOut(t);
        return Point { from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e };
    };
    runCurl(seconds);
}

// Redraws the curl on every frame of the clock until the turn's end.
void PageViewController::runCurl(double seconds)
{
    m_turn->animating = true;
    m_turn->start = foundation::RunLoop::now();
    m_turn->duration = seconds;
    std::weak_ptr<ViewController> weak = weak_from_this();
    m_frameTimer = foundation::Timer::scheduled(kFrameSeconds, true, [weak](foundation::Timer&) {
        auto self = std::static_pointer_cast<PageViewController>(weak.lock());
        if (!self || !self->m_turn)
            return;
        Turn& turn = *self->m_turn;
        double t = turn.duration > 0 ? (foundation::RunLoop::now() - turn.start) / turn.duration : 1;
        if (turn.path)
            turn.finger = turn.path(std::clamp(t, 0.0, 1.0));
        self->m_curlView->setNeedsDisplay();
    });
    // A hair early, so an end reached by another sum of the same seconds counts.
    m_endTimer
        = foundation::Timer::scheduled(std::max(0.0, seconds - 1e-6), false, [weak](foundation::Timer&) {
              if (auto self = std::static_pointer_cast<PageViewController>(weak.lock()))
                  self->finishTurn();
          });
    m_curlView->setNeedsDisplay();
}

void PageViewController::finishTurn()
{
    if (!m_turn)
        return;
    auto turn = std::move(m_turn);
    for (auto* timer : { &m_frameTimer, &m_endTimer })
        if (*timer) {
            (*timer)->invalidate();
            timer->reset();
        }
    m_curlView->setHidden(true);
    if (turn->completing) {
        show(turn->target);
    } else {
        show(turn->current);
        if (turn->target->isViewLoaded() && turn->target->view()->superview() == view()) {
            turn->target->view()->removeFromSuperview();
            turn->target->removeFromParentViewController();
        }
    }
    // The page is in place first; who hears of it, hears after this event.
    std::weak_ptr<ViewController> weak = weak_from_this();
    foundation::Queue::main().async([weak, turn = std::shared_ptr<Turn>(std::move(turn))] {
        auto self = std::static_pointer_cast<PageViewController>(weak.lock());
        if (self && turn->byFinger)
            if (auto d = self->delegate())
                d->didFinishAnimating(*self, true, { turn->current }, turn->completing);
        if (turn->completion)
            turn->completion(turn->completing);
    });
}

void PageViewController::placeScrollPages(double offset)
{
    Rect b = view()->bounds();
    if (!m_turn)
        return;
    double w = b.width();
    m_turn->current->view()->setFrame(b.offsetBy(offset, 0));
    m_turn->target->view()->setFrame(b.offsetBy(offset + (m_turn->forward() ? w : -w), 0));
}

} // namespace ui
