/*
 * Keeps a stack of pages and moves between them, with one rule throughout: the stack is changed
 * first, and the views, bar and appearance calls then follow it. Push, pop and replace edit
 * m_stack and hand the old and new top page to transition(), while the edge swipe runs its own
 * path in handleEdgePan() and edits the stack only at release. Both paths share m_transitioning:
 * while it is set, new requests go into m_pending and layout leaves the page frames to the
 * animation. Each path ends by clearing the flag, laying out again and calling runPending().
 * Before the view is loaded, only the stack and the bar's wish are recorded, and viewDidLoad()
 * shows the result.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

    constexpr double kStatusBarHeight = 20;
    // Share of the width by which the lower page is shifted left: in a frame 390 wide it rests at
    // x = -130 while it is covered.
    constexpr double kParallax = 1.0 / 3;

    // The container: keeps the bar above the pages and lays both out.
    class NavigationView : public View {
    public:
        using View::View;
    };

} // namespace

// MARK: ViewController's navigation parts

NavigationItem& ViewController::navigationItem()
{
    // Made on first use and then kept, so the bar and the page share one item and the returned
    // reference stays good as long as the page holds it.
    if (!m_navigationItem)
        m_navigationItem = std::make_shared<NavigationItem>();
    return *m_navigationItem;
}

NavigationController* ViewController::navigationController() const
{
    // The search starts at the parent, so a navigation controller asked about itself gets an
    // enclosing one or null. The nearest one wins, and the pointer does not own it.
    for (auto parent = parentViewController(); parent; parent = parent->parentViewController())
        if (auto* nav = dynamic_cast<NavigationController*>(parent.get()))
            return nav;
    return nullptr;
}

void ViewController::setPrefersNavigationBarHidden(bool hidden)
{
    // The wish is stored even outside a stack. followTopPage() reads the top page's wish, so a
    // change made by a buried page shows only once that page is on top.
    m_prefersNavigationBarHidden = hidden;
    if (auto* navigation = navigationController())
        navigation->followTopPage();
}

// MARK: edge pan

void ScreenEdgePanGestureRecognizer::touchesBegan(const Touches& touches)
{
    PanGestureRecognizer::touchesBegan(touches);
    m_start = m_touch->locationIn(view());
    // A touch at x = 20 still counts, one at x = 21 fails. With no canBegin set, the position
    // alone decides.
    if (m_start.x > kEdgeWidth || (canBegin && !canBegin()))
        setState(GestureState::Failed);
}

void ScreenEdgePanGestureRecognizer::touchesMoved(const Touches& touches)
{
    if (state() == GestureState::Possible) {
        Point p = m_touch->locationIn(view());
        double dx = p.x - m_start.x, dy = p.y - m_start.y;
        // The direction is judged before the base class sees the move, so a wrong one cannot start
        // the pan. Once the movement is long enough, (6, 8) fails because 8 > 6, (8, 8) passes,
        // and any move with dx <= 0 fails. After the gesture has left Possible, the direction no
        // longer matters.
        if (std::hypot(dx, dy) >= kMinimumMovement && (dx <= 0 || std::abs(dy) > std::abs(dx))) {
            setState(GestureState::Failed);
            return;
        }
    }
    PanGestureRecognizer::touchesMoved(touches);
}

// MARK: NavigationController

NavigationController::NavigationController() = default;

std::shared_ptr<NavigationController> NavigationController::make(std::shared_ptr<ViewController> root)
{
    // The object must be owned by a shared_ptr before it is used, because the callbacks and queued
    // requests reach it through weak_from_this(). A null root leaves the stack empty.
    auto nav = std::make_shared<NavigationController>();
    if (root)
        nav->setViewControllers({ std::move(root) }, false);
    return nav;
}

void NavigationController::loadView()
{
    auto view = std::make_shared<NavigationView>(Screen::main().bounds());
    view->setBackgroundColor(Color::white(1));
    // Pages slide in and out past the sides during a transition; clipping keeps them from showing
    // outside the container.
    view->setClipsToBounds(true);
    setView(view);
}

void NavigationController::viewDidLoad()
{
    auto container = view();
    // The bar goes in first because the page is then inserted below it. The bar's visibility is
    // settled before contentFrame() is read, since the frame depends on it.
    container->addSubview(navigationBar());
    container->addGestureRecognizer(interactivePopGestureRecognizer());
    followTopPage();
    if (auto top = topViewController()) {
        auto v = top->view();
        v->setFrame(contentFrame());
        container->insertSubviewBelow(v, m_bar.get());
    }
    updateBar(false);
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar()
{
    if (!m_bar) {
        m_bar = std::make_shared<NavigationBar>();
        // The controller owns the bar, so a strong capture here would be a cycle that keeps both
        // alive.
        std::weak_ptr<ViewController> weak = weak_from_this();
        m_bar->onBack = [weak] {
            if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
                self->popViewController(true);
        };
    }
    return m_bar;
}

std::shared_ptr<ScreenEdgePanGestureRecognizer> NavigationController::interactivePopGestureRecognizer()
{
    if (!m_edgePan) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        m_edgePan = std::make_shared<ScreenEdgePanGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
                self->handleEdgePan();
        });
        // Asked at touch-down: no swipe starts during a transition or on the root page. The
        // captures are weak for the same reason as in navigationBar().
        m_edgePan->canBegin = [weak] {
            auto self = std::static_pointer_cast<NavigationController>(weak.lock());
            return self && !self->m_transitioning && self->m_stack.size() > 1;
        };
    }
    return m_edgePan;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    return m_stack.empty() ? nullptr : m_stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    auto top = topViewController();
    // Looks one level deep: what the presented page presents in turn is not followed.
    if (top && top->presentedViewController())
        return top->presentedViewController();
    return top;
}

Rect NavigationController::contentFrame() const
{
    // Checked first so that asking for the frame does not load the view.
    if (!isViewLoaded())
        return Screen::main().bounds();
    Rect b = const_cast<NavigationController*>(this)->view()->bounds();
    if (m_barHidden || !m_bar)
        return b;
    // With a 390 x 844 container, a 20 point status strip and the 44 point bar, the bar ends at 64
    // and the page gets y = 64 and height 780. With the bar hidden the page gets the full bounds,
    // status strip included.
    double top = m_bar->frame().maxY();
    return { b.x(), b.y() + top, b.width(), b.height() - top };
}

void NavigationController::viewWillLayoutSubviews()
{
    auto container = view();
    Rect b = container->bounds();
    double status = Application::shared().isStatusBarHidden() ? 0 : kStatusBarHeight;
    // A hidden bar is still given its frame, so it is in place when it is shown again.
    if (m_bar) {
        m_bar->setTopExtension(status);
        m_bar->setFrame({ b.x(), b.y() + status, b.width(), NavigationBar::kHeight });
        m_bar->setHidden(m_barHidden);
    }
    // During a transition the animation owns the page frames, and setting one here would make the
    // page jump. Both endings clear the flag and ask for a new layout, which then places the page.
    if (!m_transitioning)
        if (auto top = topViewController(); top && top->isViewLoaded())
            top->view()->setFrame(contentFrame());
}

void NavigationController::setNavigationBarHidden(bool hidden)
{
    if (hidden == m_barHidden)
        return;
    m_barHidden = hidden;
    // Before loading, the stored flag is enough: contentFrame() and the first layout read it.
    if (!isViewLoaded())
        return;
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
}

bool NavigationController::isShowing() const
{
    // The loaded check comes first because view() would otherwise create the view just to answer.
    // When this is false, transition() swaps pages without animation or appearance calls.
    return isViewLoaded() && const_cast<NavigationController*>(this)->view()->window()
        && (appearance() == Appearance::Appeared || appearance() == Appearance::Appearing);
}

void NavigationController::viewWillAppear(bool animated)
{
    // Automatic forwarding is switched off, so the four appearance methods here pass the
    // container's own calls on, to the top page alone. Covered pages hear nothing.
    if (auto top = topViewController())
        top->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(bool)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::viewWillDisappear(bool animated)
{
    if (auto top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::updateBar(bool animated)
{
    if (!m_bar)
        return;
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& controller : m_stack) {
        // This call also creates the item, so the m_navigationItem pushed below is never null. The
        // page's title only fills an empty item title; one already set is left as it is.
        auto& item = controller->navigationItem();
        if (item.title().empty() && !controller->title().empty())
            item.setTitle(controller->title());
        items.push_back(controller->m_navigationItem);
    }
    m_bar->setItems(std::move(items), animated);
}

void NavigationController::followTopPage()
{
    // With an empty stack the bar stays as it was.
    if (auto top = topViewController())
        setNavigationBarHidden(top->prefersNavigationBarHidden());
}

void NavigationController::updateTabBar()
{
    if (auto* tabs = tabBarController())
        tabs->updateTabBarForPush();
}

void NavigationController::runPending()
{
    if (m_transitioning || m_pending.empty())
        return;
    // Takes the oldest request and removes it before running it. An unanimated push can finish
    // inside next() and come back here, and would otherwise find the same request again.
    auto next = m_pending.front();
    m_pending.erase(m_pending.begin());
    next();
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
    const std::shared_ptr<ViewController>& to, NavigationOperation operation, bool animated,
    std::function<void()> finish)
{
    auto container = view();
    // Expects m_stack to be changed already, since the tab bar and navigation bar are set from it.
    // Loading the page first means a bar wish it sets while loading is counted below.
    auto toView = to->view();
    // A page that hides the tab bar, or the navigation bar, gets the room at once.
    updateTabBar();
    followTopPage();
    // Laid out before the frame is read, so that the frame reflects the bars as the new top page
    // wants them.
    container->layoutIfNeeded();
    Rect frame = contentFrame();
    bool showing = isShowing();
    if (auto d = delegate())
        d->willShowViewController(*this, *to, animated && showing);
    // Nothing to animate: off screen, no page before, or the same page on top. The swap is done on
    // the spot, m_transitioning stays untouched and no appearance calls are sent; off screen, the
    // container's own appearance calls reach the top page later.
    if (!showing || !from || from == to) {
        if (from && from != to && from->isViewLoaded())
            from->view()->removeFromSuperview();
        toView->setFrame(frame);
        container->insertSubviewBelow(toView, m_bar.get());
        updateBar(false);
        updateTabBar();
        finish();
        if (auto d = delegate())
            d->didShowViewController(*this, *to, false);
        return;
    }
    // Set before the appearance calls, so that a push or pop made from one of them is queued
    // instead of starting a second transition.
    m_transitioning = true;
    auto fromView = from->view();
    from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
    bool push = operation == NavigationOperation::Push;
    View::performWithoutAnimation([&] { toView->setFrame(frame); });
    // Both positions are relative to the old page, which lies under the bar, so the new page stays
    // under the bar too.
    if (push)
        container->insertSubviewAbove(toView, fromView.get());
    else
        container->insertSubviewBelow(toView, fromView.get());
    updateBar(animated);
    updateTabBar();

    std::weak_ptr<ViewController> weak = weak_from_this();
    // The common ending of the custom, unanimated and sliding paths. It holds the pages strongly
    // but the controller weakly: if the controller is gone, the views are still tidied and the
    // appearance pairs closed. `finish` runs only after the controller is locked, because the one
    // from pushViewController() holds a bare `this`.
    auto done = [weak, from, to, fromView, frame, finish, animated](bool) {
        auto self = std::static_pointer_cast<NavigationController>(weak.lock());
        fromView->removeFromSuperview();
        View::performWithoutAnimation([&] {
            // The leaving page was moved aside, so its frame is put back for the next time it is
            // shown.
            fromView->setFrame(frame);
            fromView->setShadow({});
        });
        from->endAppearanceTransition();
        to->endAppearanceTransition();
        if (!self)
            return;
        // Cleared before the layout, which skips the page while the flag is set. Queued requests
        // run last, after the delegate has heard of this transition.
        self->m_transitioning = false;
        self->view()->setNeedsLayout();
        self->view()->layoutIfNeeded();
        finish();
        if (auto d = self->delegate())
            d->didShowViewController(*self, *to, animated);
        self->runPending();
    };
    if (auto d = delegate()) {
        // The delegate's animation takes over completely. Until it calls `done`, the controller
        // counts as transitioning and requests keep waiting.
        if (auto custom = d->animationFor(*this, operation, *from, *to)) {
            custom(*container, *from, *to, done);
            return;
        }
    }
    if (!animated) {
        // Runs at once, so the transition is over when the caller gets control back.
        done(true);
        return;
    }
    double w = frame.width();
    // The upper of the two pages carries the shadow: the new one in a push, the leaving one in a
    // pop.
    auto moving = push ? toView : fromView;
    auto under = push ? fromView : toView;
    Shadow shadow;
    shadow.opacity = 0.25;
    shadow.radius = 6;
    shadow.offset = { -2, 0 };
    View::performWithoutAnimation([&] {
        moving->setShadow(shadow);
        // For a width of 390, a push takes the new page from x = 390 to 0 and the old one from 0
        // to -130. A pop takes the page below from -130 to 0 and the top one from 0 to 390.
        if (push)
            toView->setFrame(frame.offsetBy(w, 0));
        else
            toView->setFrame(frame.offsetBy(-w * kParallax, 0));
    });
    View::animate(
        kTransitionDuration, 0, AnimationOptionCurveEaseOut,
        [&] {
            if (push) {
                toView->setFrame(frame);
                fromView->setFrame(frame.offsetBy(-w * kParallax, 0));
            } else {
                toView->setFrame(frame);
                fromView->setFrame(frame.offsetBy(w, 0));
            }
        },
        [done, moving](bool finished) {
            // After a push the moving page is the one that stays, and `done` clears only the
            // leaving page's shadow.
            View::performWithoutAnimation([&] { moving->setShadow({}); });
            done(finished);
        });
}

void NavigationController::pushViewController(
    const std::shared_ptr<ViewController>& controller, bool animated)
{
    // Null and pages already in the stack are ignored. A queued push passes this check again when
    // its turn comes, so the same page asked for twice during a transition goes in once if it is
    // still there.
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end())
        return;
    if (m_transitioning) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        // The request holds the page strongly, since the caller may let go of it before its turn.
        m_pending.push_back([weak, controller, animated] {
            if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
                self->pushViewController(controller, animated);
        });
        return;
    }
    auto from = topViewController();
    addChildViewController(controller);
    m_stack.push_back(controller);
    if (!isViewLoaded()) {
        followTopPage();
        controller->didMoveToParentViewController(this);
        return;
    }
    std::weak_ptr<ViewController> weakChild = controller;
    // The page is told it has moved to its parent once the transition is over, matching the order
    // addChildViewController() before, didMove after.
    transition(from, controller, NavigationOperation::Push, animated, [this, weakChild] {
        if (auto child = weakChild.lock())
            child->didMoveToParentViewController(this);
    });
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    if (m_transitioning) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        m_pending.push_back([weak, animated] {
            if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
                self->popViewController(animated);
        });
        // Null here means the pop was put off; the page that leaves later is not reported to this
        // caller.
        return nullptr;
    }
    // The root page is never popped.
    if (m_stack.size() < 2)
        return nullptr;
    // This copy keeps the page alive after it leaves the stack, and the finishing lambda keeps it
    // until it is detached from its parent.
    auto popped = m_stack.back();
    m_stack.pop_back();
    popped->willMoveToParentViewController(nullptr);
    if (!isViewLoaded()) {
        followTopPage();
        popped->removeFromParentViewController();
        return popped;
    }
    transition(popped, m_stack.back(), NavigationOperation::Pop, animated,
        [popped] { popped->removeFromParentViewController(); });
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* controller, bool animated)
{
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [&](auto& c) { return c.get() == controller; });
    // An unknown page and the page already on top both give an empty result and change nothing.
    if (it == m_stack.end() || it + 1 == m_stack.end())
        return {};
    if (m_transitioning) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        // A weak reference, as the caller's bare pointer could dangle by then. If the page is gone
        // when its turn comes, the request is dropped.
        std::weak_ptr<ViewController> target = *it;
        m_pending.push_back([weak, target, animated] {
            auto self = std::static_pointer_cast<NavigationController>(weak.lock());
            if (auto t = target.lock(); self && t)
                self->popToViewController(t.get(), animated);
        });
        return {};
    }
    // Copied before erase() invalidates the iterator. For A, B, C, D popped to B this gives {C,
    // D}, bottom first: C is detached at once, D is animated out over B.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, m_stack.end());
    m_stack.erase(it + 1, m_stack.end());
    auto top = popped.back();
    // Pages between leave at once; only the top one is seen going.
    for (std::size_t i = 0; i + 1 < popped.size(); ++i) {
        popped[i]->willMoveToParentViewController(nullptr);
        popped[i]->removeFromParentViewController();
    }
    top->willMoveToParentViewController(nullptr);
    if (!isViewLoaded()) {
        followTopPage();
        top->removeFromParentViewController();
        return popped;
    }
    transition(top, m_stack.back(), NavigationOperation::Pop, animated,
        [top] { top->removeFromParentViewController(); });
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated)
{
    // front() on an empty vector is undefined, hence the check.
    if (m_stack.empty())
        return {};
    return popToViewController(m_stack.front().get(), animated);
}

void NavigationController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    // Nulls are dropped first; if nothing remains, the present stack is kept.
    std::erase(controllers, nullptr);
    if (controllers.empty())
        return;
    if (m_transitioning) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        m_pending.push_back([weak, controllers, animated] {
            if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
                self->setViewControllers(controllers, animated);
        });
        return;
    }
    auto from = topViewController();
    auto old = m_stack;
    // The old top page is spared here because its view may still have to slide out; the finishing
    // lambda below detaches it.
    for (auto& c : old)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end() && c != from) {
            c->willMoveToParentViewController(nullptr);
            c->removeFromParentViewController();
        }
    for (auto& c : controllers)
        addChildViewController(c);
    m_stack = controllers;
    auto to = m_stack.back();
    if (!isViewLoaded()) {
        followTopPage();
        return;
    }
    // The direction depends on whether the new top was in the old stack. From A, B, C, the list A,
    // B runs as a pop to B, and A, D as a push of D.
    bool wasInStack = std::find(old.begin(), old.end(), to) != old.end();
    // From A, B to A, B, C the old top B is still in the stack and must remain a child.
    bool fromStays = std::find(m_stack.begin(), m_stack.end(), from) != m_stack.end();
    std::weak_ptr<ViewController> weakFrom = from;
    transition(from, to, wasInStack ? NavigationOperation::Pop : NavigationOperation::Push, animated,
        [weakFrom, fromStays] {
            if (auto f = weakFrom.lock(); f && !fromStays)
                f->removeFromParentViewController();
        });
}

// MARK: interactive pop

void NavigationController::handleEdgePan()
{
    auto container = view();
    Rect frame = contentFrame();
    double w = frame.width();
    switch (m_edgePan->state()) {
    case GestureState::Began: {
        // Checked again because things may have changed since touch-down. On refusal m_swipeFrom
        // stays null, and the later states then do nothing.
        if (m_transitioning || m_stack.size() < 2 || !isShowing())
            return;
        m_swipeFrom = m_stack.back();
        m_swipeTo = m_stack[m_stack.size() - 2];
        // From here requests wait and layout leaves both frames alone. The stack itself stays as
        // it is until release, so the swipe can still be called off.
        m_transitioning = true;
        auto toView = m_swipeTo->view();
        View::performWithoutAnimation([&] { toView->setFrame(frame.offsetBy(-w * kParallax, 0)); });
        container->insertSubviewBelow(toView, m_swipeFrom->view().get());
        if (auto d = delegate())
            d->willShowViewController(*this, *m_swipeTo, true);
        m_swipeFrom->beginAppearanceTransition(false, true);
        m_swipeTo->beginAppearanceTransition(true, true);
        Shadow shadow;
        shadow.opacity = 0.25;
        shadow.radius = 6;
        shadow.offset = { -2, 0 };
        m_swipeFrom->view()->setShadow(shadow);
        break;
    }
    case GestureState::Changed: {
        if (!m_swipeFrom)
            return;
        // A drag back past the start counts as 0. At 195 of 390 the top page is at x = 195 and the
        // one below at -130 * 0.5 = -65; at full width the lower page reaches 0.
        double tx = std::clamp(m_edgePan->translationIn(container.get()).x, 0.0, w);
        View::performWithoutAnimation([&] {
            m_swipeFrom->view()->setFrame(frame.offsetBy(tx, 0));
            m_swipeTo->view()->setFrame(frame.offsetBy(-w * kParallax * (1 - tx / w), 0));
        });
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        if (!m_swipeFrom)
            return;
        // Emptying the fields ends the swipe for later events, while the locals keep both pages
        // alive for the closing animation.
        auto from = std::exchange(m_swipeFrom, nullptr);
        auto to = std::exchange(m_swipeTo, nullptr);
        double tx = std::clamp(m_edgePan->translationIn(container.get()).x, 0.0, w);
        double vx = m_edgePan->velocityIn(container.get()).x;
        // With a width of 390, letting go at rest at 200 completes the pop, as does a flick at 600
        // from 60. A leftward speed of 400 puts the page back even from 300, and a cancelled
        // gesture always does.
        bool complete = m_edgePan->state() == GestureState::Ended && (tx > w / 2 || vx > 500) && vx > -300;
        double progress = tx / w;
        // The time shrinks with the distance left: completing from halfway takes 0.175 s. From 90
        // percent it would be 0.035 s, so the floor of 0.1 s applies.
        double duration = std::max(0.1, kTransitionDuration * (complete ? 1 - progress : progress));
        auto fromView = from->view();
        auto toView = to->view();
        std::weak_ptr<ViewController> weak = weak_from_this();
        if (complete) {
            // Popped before updateBar() and followTopPage(), which both read the stack.
            m_stack.pop_back();
            from->willMoveToParentViewController(nullptr);
            updateBar(true);
            updateTabBar();
        }
        // The page on top from the moment of release has the bar, and the
        // page coming back settles under it.
        followTopPage();
        // Read again because the bar may just have appeared or gone; `frame` is still the leaving
        // page's area.
        const Rect toFrame = contentFrame();
        View::animate(
            duration, 0, AnimationOptionCurveEaseOut,
            [&] {
                fromView->setFrame(complete ? frame.offsetBy(w, 0) : frame);
                toView->setFrame(complete ? toFrame : frame.offsetBy(-w * kParallax, 0));
            },
            [weak, from, to, fromView, toView, frame, complete](bool) {
                auto self = std::static_pointer_cast<NavigationController>(weak.lock());
                View::performWithoutAnimation([&] { fromView->setShadow({}); });
                if (complete) {
                    fromView->removeFromSuperview();
                    View::performWithoutAnimation([&] { fromView->setFrame(frame); });
                    from->endAppearanceTransition();
                    to->endAppearanceTransition();
                    from->removeFromParentViewController();
                } else {
                    // Called off: the page below goes away again, the top page stays.
                    toView->removeFromSuperview();
                    View::performWithoutAnimation([&] { toView->setFrame(frame); });
                    // Both pages had been told the opposite at the start, so each gets a new begin
                    // call in the other direction before the end calls close the pairs.
                    to->beginAppearanceTransition(false, false);
                    from->beginAppearanceTransition(true, false);
                    to->endAppearanceTransition();
                    from->endAppearanceTransition();
                }
                if (!self)
                    return;
                // The same closing order as in transition(). The delegate hears didShow only when
                // the pop was completed.
                self->m_transitioning = false;
                self->view()->setNeedsLayout();
                self->view()->layoutIfNeeded();
                if (complete)
                    if (auto d = self->delegate())
                        d->didShowViewController(*self, *to, true);
                self->runPending();
            });
        break;
    }
    default:
        break;
    }
}

} // namespace ui
