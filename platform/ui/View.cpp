/*
 * Keeps a tree of rectangles with model geometry and looks, and maps points between their
 * coordinate spaces for layout, drawing and touches. An animatable setter compares first, then has
 * recordAnimation hand Animator the value now on screen, then stores the new model value and asks
 * for a frame. The presentation getters ask Animator for the moving value and fall back to the
 * model. Adding goes through adopt and removal through detachFromSuperview, which keep the strong
 * child list and both back links in step. A change inside a view marks the kept bitmaps of that
 * view and its superviews stale.
 */
#include "platform/ui/View.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cxxabi.h>
#include <typeinfo>

namespace ui {

namespace {
    // Incremented before use, so the first view gets serial 1 and 0 stays free to mean no view.
    std::uint64_t g_viewSerials = 0;
}

View::View()
    : m_serial(++g_viewSerials)
{
}

View::View(const Rect& frame)
    : m_serial(++g_viewSerials)
{
    setFrame(frame);
}

View::~View()
{
    // Animator is keyed by the view itself, so its entries must go before the memory does.
    if (m_hasAnimations)
        Animator::shared().removeAnimations(*this);
    for (auto& recognizer : m_gestureRecognizers)
        recognizer->attach(nullptr); // a touch in flight may still hold it
    // A subview may live on through another shared_ptr. Its weak link would expire by itself, but
    // the raw pointer would dangle and the upward walks would follow it, so both are cleared here.
    for (auto& subview : m_subviews) {
        subview->m_superview.reset();
        subview->m_superviewRaw = nullptr;
    }
}

// Takes the dynamic type, so a subclass reports its own name without overriding anything. If
// demangling fails, the mangled name is used instead.
std::string View::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle returns a malloc'ed buffer that the caller must free; the name has been
    // copied by now, and freeing null does nothing.
    std::free(demangled);
    auto colon = name.rfind("::");
    // Cuts the namespace: in "ui::Label" the last "::" is at 2, so the text from 4 on, "Label", is
    // returned.
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

Rect View::frame() const
{
    Rect local { m_bounds.origin, m_bounds.size };
    return transformToSuperview().apply(local);
}

void View::setFrame(const Rect& frame)
{
    // Without a transform the frame splits cleanly into centre and size. With the anchor at (0.5,
    // 0.5), a frame of (10, 20, 100, 40) gives centre (60, 40) and size 100 by 40; the bounds
    // origin, which is the scroll position, is kept.
    if (m_transform.isIdentity()) {
        setCenter(
            { frame.x() + m_anchorPoint.x * frame.width(), frame.y() + m_anchorPoint.y * frame.height() });
        setBounds({ m_bounds.origin, frame.size });
        return;
    }
    // Under a transform the frame's size is the transformed bounds; keep the
    // transform and move the centre only, as layers do.
    Rect current = this->frame();
    // Shifts the centre by the distance between the two frames' midpoints; the size asked for has
    // no effect on the bounds here.
    setCenter({ m_center.x + frame.midX() - current.midX(), m_center.y + frame.midY() - current.midY() });
}

void View::setBounds(const Rect& bounds)
{
    if (bounds == m_bounds)
        return;
    recordAnimation(AnimatableProperty::Bounds);
    // Must be worked out before m_bounds is overwritten. Only a new size asks for layout and
    // redrawing; a new origin alone does neither.
    bool resized = bounds.size != m_bounds.size;
    m_bounds = bounds;
    if (resized) {
        setNeedsLayout();
        setNeedsDisplay();
    } else {
        placementChanged(); // a scroll: what is drawn moves, it does not change
    }
}

void View::setCenter(Point center)
{
    if (center == m_center)
        return;
    recordAnimation(AnimatableProperty::Center);
    m_center = center;
    // The view's own kept bitmap stays good after a move, so staleness starts at the superview. A
    // view with no superview asks for no frame.
    if (m_superviewRaw)
        m_superviewRaw->placementChanged();
}

void View::setTransform(const AffineTransform& transform)
{
    if (transform == m_transform)
        return;
    recordAnimation(AnimatableProperty::Transform);
    m_transform = transform;
    // Unlike a move of the centre, this counts in displayGeneration and makes the view's own
    // bitmap stale too.
    setNeedsDisplay();
}

void View::setAnchorPoint(Point anchor)
{
    // Keeps the frame where it is, as the book-opening transition needs.
    Rect f = frame();
    m_anchorPoint = anchor;
    // The centre is where the anchor point sits in the superview, so a new anchor needs a new
    // centre: for a frame of (0, 0, 100, 50) and anchor (0, 0.5) it becomes (0, 25). It is written
    // directly, not through setCenter, so an animation block does not record it.
    if (m_transform.isIdentity())
        m_center = { f.x() + anchor.x * f.width(), f.y() + anchor.y * f.height() };
    setNeedsDisplay();
}

void View::setAlpha(double alpha)
{
    // Clamped before the comparison, so asking for 1.5 on a view already at 1 is no change and
    // records no animation.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha)
        return;
    recordAnimation(AnimatableProperty::Alpha);
    m_alpha = alpha;
    setNeedsDisplay();
}

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    // Hiding is not an animatable property: inside an animation block it takes effect at once.
    m_hidden = hidden;
    setNeedsDisplay();
}

void View::setBackgroundColor(std::optional<Color> color)
{
    if (color == m_backgroundColor)
        return;
    recordAnimation(AnimatableProperty::BackgroundColor);
    m_backgroundColor = std::move(color);
    setNeedsDisplay();
}

// Must run before the setter stores its new value. It records what is on screen, so a property
// already moving starts its next animation from where it is seen; with nothing running, the
// presentation value is the old model value. Outside an animation block it does nothing.
void View::recordAnimation(AnimatableProperty property)
{
    auto& animator = Animator::shared();
    if (!animator.isCapturing())
        return;
    switch (property) {
    case AnimatableProperty::Center:
        animator.record(*this, property, presentationCenter());
        break;
    case AnimatableProperty::Bounds:
        animator.record(*this, property, presentationBounds());
        break;
    case AnimatableProperty::Alpha:
        animator.record(*this, property, presentationAlpha());
        break;
    case AnimatableProperty::Transform:
        animator.record(*this, property, presentationTransform());
        break;
    case AnimatableProperty::BackgroundColor:
        animator.record(*this, property, presentationBackgroundColor());
        break;
    }
}

// MARK: tree

void View::adopt(const std::shared_ptr<View>& view, std::size_t index)
{
    // Refuses a null view, the view itself and any of its ancestors: adopting an ancestor would
    // make a cycle, and the walks up the superviews would never end.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    Window* oldWindow = view->window();
    // A move within the same superview only reorders the list and calls no hooks. Erasing shifts
    // later places down by one, so in [A, B, C] moving A to index 2 becomes index 1 after the
    // erase and gives [B, A, C].
    if (auto old = view->superview(); old.get() == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        std::size_t from = it - m_subviews.begin();
        m_subviews.erase(it);
        if (index > from)
            --index;
        m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
        placementChanged();
        return;
    }
    auto keep = view; // the old superview may hold the last reference
    Window* newWindow = window();
    // The will-hooks run while the view is still in its old place, the did-hooks once the links
    // are set. Window hooks are skipped when both places share a window, or have none.
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow)
        view->willMoveToWindow(newWindow);
    view->detachFromSuperview();
    // The index is clamped again here because the hooks and the detaching ran in between and could
    // have changed the list.
    m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
    view->m_superview = weak_from_this();
    view->m_superviewRaw = this;
    view->didMoveToSuperview();
    if (oldWindow != newWindow)
        view->notifyMovedToWindow(oldWindow, newWindow);
    didAddSubview(view.get());
    setNeedsLayout();
    placementChanged();
}

void View::addSubview(const std::shared_ptr<View>& view) { adopt(view, m_subviews.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) { adopt(view, index); }

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    // An unknown sibling puts the view at the very back; insertSubviewAbove puts it at the very
    // front in that case.
    adopt(view, it == m_subviews.end() ? 0 : it - m_subviews.begin());
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    adopt(view, it == m_subviews.end() ? m_subviews.size() : it - m_subviews.begin() + 1);
}

// Undoes both sides of the link and calls only the old superview's willRemoveSubview, while the
// view is still in the list. The other move hooks are left to adopt and removeFromSuperview, which
// know where the view is going.
void View::detachFromSuperview()
{
    View* parent = m_superviewRaw;
    if (!parent)
        return;
    parent->willRemoveSubview(this);
    // The list may hold the last reference; without this the erase could destroy the view while
    // its own method is running.
    auto keep = shared_from_this();
    std::erase_if(parent->m_subviews, [this](auto& v) { return v.get() == this; });
    m_superview.reset();
    m_superviewRaw = nullptr;
    parent->placementChanged();
}

void View::removeFromSuperview()
{
    if (!m_superviewRaw)
        return;
    auto keep = shared_from_this();
    // Read before detaching, since window() walks the superviews and would no longer find it
    // afterwards.
    Window* oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow)
        willMoveToWindow(nullptr);
    detachFromSuperview();
    didMoveToSuperview();
    if (oldWindow)
        notifyMovedToWindow(oldWindow, nullptr);
}

// Runs after the tree has changed. The caller has already sent willMoveToWindow to this view, so
// the loop sends it only to the subviews, each finishing its whole subtree before the next sibling
// starts.
void View::notifyMovedToWindow(Window* oldWindow, Window* newWindow)
{
    // A controller's will-calls come before its subviews' controllers', its did-calls after.
    bool managed = m_viewController && m_viewController->rootViewWillMoveToWindow(newWindow != nullptr);
    didMoveToWindow();
    // Walks a copy, because a hook may add or remove subviews and invalidate the iterators of the
    // real list.
    for (auto& subview : std::vector(m_subviews)) {
        subview->willMoveToWindow(newWindow);
        subview->notifyMovedToWindow(oldWindow, newWindow);
    }
    // The controller is checked again because the hooks above may have cleared it.
    if (managed && m_viewController)
        m_viewController->endAppearanceTransition();
}

void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    // Holds the subview across the erase, which drops the list's reference and invalidates the
    // iterator.
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.push_back(keep);
    placementChanged();
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), keep);
    placementChanged();
}

bool View::isDescendantOf(const View* view) const
{
    // Starts at the view itself, so a view counts as its own descendant; adopt relies on the walk
    // to find cycles.
    for (const View* v = this; v; v = v->m_superviewRaw)
        if (v == view)
            return true;
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag)
{
    // Tags start at 0, so a search for 0 stops at the first untagged view, often this one.
    if (m_tag == tag)
        return shared_from_this();
    for (auto& subview : m_subviews)
        if (auto found = subview->viewWithTag(tag))
            return found;
    return nullptr;
}

Window* View::window() const
{
    const View* v = this;
    while (v->m_superviewRaw)
        v = v->m_superviewRaw;
    // The root counts as a window only if it is a Window; a tree not attached to one answers null.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

// MARK: layout and drawing

void View::setNeedsLayout()
{
    m_needsLayout = true;
    Application::shared().setNeedsDisplay();
}

void View::layoutIfNeeded()
{
    if (m_needsLayout) {
        // Cleared before the layout runs, so a setNeedsLayout made during it is kept for the next
        // pass.
        m_needsLayout = false;
        if (m_viewController)
            m_viewController->viewWillLayoutSubviews();
        layoutSubviews();
        if (m_viewController)
            m_viewController->viewDidLayoutSubviews();
    }
    // Subviews are visited even when this view needed no layout, since setNeedsLayout does not
    // mark the superviews. The copy lets a layout change the tree.
    for (auto& subview : std::vector(m_subviews))
        subview->layoutIfNeeded();
}

Size View::sizeThatFits(Size size) const
{
    (void)size;
    // The default answer is the present size, so sizeToFit changes a size only where a subclass
    // overrides this.
    return m_bounds.size;
}

void View::sizeToFit()
{
    Size s = sizeThatFits(m_bounds.size);
    Rect f = frame();
    setFrame({ f.origin, s });
}

void View::draw(cairo_t* cr, const Rect& rect)
{
    (void)cr;
    (void)rect;
}

void View::setNeedsDisplay()
{
    ++m_displayGeneration;
    placementChanged();
}

void View::placementChanged()
{
    // Any superview may keep a bitmap that includes this view, so the whole chain is marked, not
    // just the nearest one.
    for (View* v = this; v; v = v->m_superviewRaw)
        v->m_rasterStale = true;
    Application::shared().setNeedsDisplay();
}

void View::setShouldRasterize(bool rasterize)
{
    m_shouldRasterize = rasterize;
    if (!rasterize)
        m_raster.reset();
    setNeedsDisplay();
}

bool View::drawsOpaquely() const
{
    // Judged by the background alone: a pattern, a colour with alpha below 1 or rounded corners
    // could let what lies under show through. The isOpaque flag plays no part.
    auto background = presentationBackgroundColor();
    return background && !background->pattern && background->alpha >= 1 && m_cornerRadius <= 0;
}

Rect View::opaqueArea() const { return drawsOpaquely() ? presentationBounds() : Rect {}; }

// MARK: coordinates

AffineTransform View::transformToSuperview() const
{
    // Moves the anchor point to the origin, applies the transforms around it, then places it at
    // the centre. For bounds (0, 0, 100, 50), a middle anchor and centre (200, 100), the corner
    // (0, 0) goes to (-50, -25) and lands at (150, 75). The order matters: each concat is applied
    // after what came before.
    AffineTransform t = AffineTransform::translation(-m_bounds.x() - m_anchorPoint.x * m_bounds.width(),
        -m_bounds.y() - m_anchorPoint.y * m_bounds.height());
    t = t.concat(m_transform);
    // A 3D transform with perspective has no affine form and is left out of the mapping.
    if (!m_transform3D.isIdentity() && m_transform3D.isAffine())
        t = t.concat(m_transform3D.affine());
    return t.concat(AffineTransform::translation(m_center.x, m_center.y));
}

AffineTransform View::presentationTransformToSuperview() const
{
    if (!m_hasAnimations)
        return transformToSuperview();
    Rect b = presentationBounds();
    Point c = presentationCenter();
    AffineTransform t = AffineTransform::translation(
        -b.x() - m_anchorPoint.x * b.width(), -b.y() - m_anchorPoint.y * b.height());
    t = t.concat(presentationTransform());
    if (!m_transform3D.isIdentity() && m_transform3D.isAffine())
        t = t.concat(m_transform3D.affine());
    return t.concat(AffineTransform::translation(c.x, c.y));
}

Point View::presentationPointFromWindow(Point windowPoint) const
{
    // Window coordinates are the root's bounds coordinates.
    AffineTransform toRoot;
    // Stops before the root's own step, because window points are already in the root's bounds
    // coordinates.
    for (const View* v = this; v->m_superviewRaw; v = v->m_superviewRaw)
        toRoot = toRoot.concat(v->presentationTransformToSuperview());
    return toRoot.inverted().apply(windowPoint);
}

namespace {

    // From a view's bounds coordinates to the coordinates of its root.
    AffineTransform toRoot(const View* view)
    {
        AffineTransform t;
        // Includes the root's own step as well, so the result lies one space above the root's
        // bounds. Between two views of one tree that step cancels out; convertPointTo undoes it
        // when the target is the window.
        for (const View* v = view; v; v = v->superview().get())
            t = t.concat(v->transformToSuperview());
        return t;
    }

} // namespace

Point View::convertPointTo(Point point, const View* to) const
{
    Point inRoot = toRoot(this).apply(point);
    if (!to) {
        // Window coordinates: the root's own bounds coordinates.
        const View* root = this;
        while (root->superview())
            root = root->superview().get();
        return root->transformToSuperview().inverted().apply(inRoot);
    }
    return toRoot(to).inverted().apply(inRoot);
}

Point View::convertPointFrom(Point point, const View* from) const
{
    if (!from) {
        const View* root = this;
        while (root->superview())
            root = root->superview().get();
        return root->convertPointTo(point, this);
    }
    return from->convertPointTo(point, this);
}

Rect View::convertRectTo(const Rect& rect, const View* to) const
{
    Point a = convertPointTo(rect.origin, to);
    Point b = convertPointTo({ rect.maxX(), rect.maxY() }, to);
    // A mapping that flips an axis swaps the corners: x from 10 to 30 mirrored becomes -10 and
    // -30, which min and abs turn into x -30 and width 20.
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y) };
}

Rect View::convertRectFrom(const Rect& rect, const View* from) const
{
    Point a = convertPointFrom(rect.origin, from);
    Point b = convertPointFrom({ rect.maxX(), rect.maxY() }, from);
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y) };
}

// MARK: events

std::shared_ptr<View> View::hitTest(Point point)
{
    // Alpha is the model value here, so a view fading to 0 stops taking touches as soon as the
    // fade is set. A point outside the view ends the search, so parts of subviews beyond its
    // bounds get no touches.
    if (m_hidden || !m_userInteractionEnabled || m_alpha <= 0.01 || !pointInside(point))
        return nullptr;
    // Goes from the last subview to the first, since later ones are drawn on top.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        auto& subview = *it;
        // Where the subview is drawn now, so a tap during a slide lands on what is seen.
        Point local = subview->presentationTransformToSuperview().inverted().apply(point);
        if (auto hit = subview->hitTest(local))
            return hit;
    }
    return shared_from_this();
}

bool View::pointInside(Point point) const { return presentationBounds().contains(point); }

// A view that does not handle touches passes them to its superview, as the
// responder chain does.
void View::touchesBegan(const Touches& touches)
{
    if (auto parent = superview())
        parent->touchesBegan(touches);
}

void View::touchesMoved(const Touches& touches)
{
    if (auto parent = superview())
        parent->touchesMoved(touches);
}

void View::touchesEnded(const Touches& touches)
{
    if (auto parent = superview())
        parent->touchesEnded(touches);
}

void View::touchesCancelled(const Touches& touches)
{
    if (auto parent = superview())
        parent->touchesCancelled(touches);
}

bool View::scrollWheel(Point point, double dx, double dy)
{
    // A recogniser the wheel stands for (a swipe) takes it before the views around.
    const auto recognizers = m_gestureRecognizers;
    for (const auto& recognizer : recognizers)
        if (recognizer->wheel(dx, dy))
            return true;
    auto parent = superview();
    if (!parent)
        return false;
    // The point is mapped to the superview's coordinates as drawn now; the distances are passed on
    // unchanged.
    return parent->scrollWheel(presentationTransformToSuperview().apply(point), dx, dy);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    if (!recognizer)
        return;
    // A recogniser serves one view at a time. The old view must let go first, because its removal
    // attaches null and would otherwise undo the attach below.
    if (auto old = recognizer->view(); old && old != this)
        old->removeGestureRecognizer(recognizer.get());
    recognizer->attach(this);
    m_gestureRecognizers.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer)
{
    std::erase_if(m_gestureRecognizers, [&](auto& r) {
        if (r.get() != recognizer)
            return false;
        r->attach(nullptr);
        return true;
    });
}

// MARK: keyboard

bool View::becomeFirstResponder()
{
    if (!canBecomeFirstResponder() || !window())
        return false;
    auto& app = Application::shared();
    // The current responder must give up the keyboard before this view takes it; if it refuses,
    // nothing changes.
    if (auto current = app.firstResponder(); current && current.get() != this)
        if (!current->resignFirstResponder())
            return false; // the current one will not let go
    app.setFirstResponder(shared_from_this());
    return true;
}

bool View::resignFirstResponder()
{
    if (isFirstResponder())
        Application::shared().setFirstResponder(nullptr);
    return true;
}

bool View::isFirstResponder() const { return Application::shared().firstResponder().get() == this; }

// MARK: animation

void View::animate(double duration, double delay, const std::function<void()>& animations,
    std::function<void(bool)> completion)
{
    auto& animator = Animator::shared();
    animator.begin(duration, delay, AnimationCurve::EaseInOut, std::move(completion));
    // Setters called between begin and commit are recorded into this animation. An empty block
    // still goes through both, so the completion is handed over.
    if (animations)
        animations();
    animator.commit();
}

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
    std::function<void(bool)> completion)
{
    // Indexed by the two curve bits of AnimationOptions, so the order must match that enum:
    // AnimationOptionCurveLinear is 3 << 16, which gives index 3. BeginFromCurrentState is bit 2
    // and falls away in the shift.
    static constexpr AnimationCurve curves[] = { AnimationCurve::EaseInOut, AnimationCurve::EaseIn,
        AnimationCurve::EaseOut, AnimationCurve::Linear };
    auto& animator = Animator::shared();
    animator.begin(duration, delay, curves[(options >> 16) & 3], std::move(completion));
    if (animations)
        animations();
    animator.commit();
}

void View::performWithoutAnimation(const std::function<void()>& changes)
{
    // While capture is suspended the setters still store their values and ask for frames, but
    // recordAnimation is meant to find nothing capturing.
    Animator::shared().suspendCapture(true);
    changes();
    Animator::shared().suspendCapture(false);
}

template <class T> T View::presented(AnimatableProperty property, const T& model) const
{
    if (m_hasAnimations)
        if (auto v = Animator::shared().presentation(*this, property))
            return std::get<T>(*v);
    return model;
}

Point View::presentationCenter() const { return presented(AnimatableProperty::Center, m_center); }

Rect View::presentationBounds() const { return presented(AnimatableProperty::Bounds, m_bounds); }

double View::presentationAlpha() const { return presented(AnimatableProperty::Alpha, m_alpha); }

AffineTransform View::presentationTransform() const
{
    return presented(AnimatableProperty::Transform, m_transform);
}

std::optional<Color> View::presentationBackgroundColor() const
{
    return presented(AnimatableProperty::BackgroundColor, m_backgroundColor);
}

Rect View::presentationFrame() const
{
    Rect b = presentationBounds();
    Point c = presentationCenter();
    // Builds the map from presented values only, with no part for the 3D transform.
    AffineTransform t = AffineTransform::translation(
        -b.x() - m_anchorPoint.x * b.width(), -b.y() - m_anchorPoint.y * b.height())
                            .concat(presentationTransform())
                            .concat(AffineTransform::translation(c.x, c.y));
    return t.apply(b);
}

} // namespace ui
