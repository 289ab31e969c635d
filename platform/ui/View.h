// View is a rectangle of the screen: it draws itself, holds subviews drawn on
// top of it in order, and takes touches by hit-testing. Views are owned by
// shared_ptr: a superview holds its subviews strongly and is held weakly back.
// The geometry is kept as center, bounds and transform; frame is derived, so
// setting a frame under a non-identity transform keeps the transform.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyEvent.h"
#include "platform/ui/Touch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace ui {

class GestureRecognizer;
class ViewController;
class Window;

struct Shadow {
    Color color = Color::black();
    Size offset { 0, -3 };
    double radius = 3;
    double opacity = 0; // no shadow until set
};

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left, Right };

// Options of block animations: a timing curve and flags. An animation always
// starts from what is on screen, so BeginFromCurrentState is how every
// animation behaves and is accepted for callers that ask for it.
enum AnimationOptions : unsigned {
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionCurveEaseInOut = 0 << 16,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
};

// Properties that block animations can move.
enum class AnimatableProperty { Center, Bounds, Alpha, Transform, BackgroundColor };

class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // A view as a weak pointer of its own type, for blocks and actions that
    // can outlive it (empty while no shared_ptr owns the view yet).
    template <class T> static std::weak_ptr<T> weakOf(T& view)
    {
        return std::static_pointer_cast<T>(view.weak_from_this().lock());
    }

    // Class name for dumps and lookups, e.g. "Label" or "MenuTopView".
    std::string className() const;
    // The text a person would read on the view (labels, titles), for lookups.
    virtual std::string displayText() const { return {}; }

    // Geometry.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds);
    Point center() const { return m_center; }
    void setCenter(Point center);
    AffineTransform transform() const { return m_transform; }
    void setTransform(const AffineTransform& transform);
    // The layer's 3D transform, applied after `transform` (page and book transitions).
    Transform3D transform3D() const { return m_transform3D; }
    void setTransform3D(const Transform3D& transform) { m_transform3D = transform, setNeedsDisplay(); }
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Point anchor);

    // Appearance.
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips, setNeedsDisplay(); }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius, setNeedsDisplay(); }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width, setNeedsDisplay(); }
    const Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& color) { m_borderColor = color, setNeedsDisplay(); }
    const Shadow& shadow() const { return m_shadow; }
    void setShadow(const Shadow& shadow) { m_shadow = shadow, setNeedsDisplay(); }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode) { m_contentMode = mode, setNeedsDisplay(); }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The tree.
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOf(const View* view) const;
    // This view or the first descendant (depth first) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    Window* window() const;

    // The view controller whose root view this is, if any.
    ViewController* viewController() const { return m_viewController; }

    // Layout.
    virtual void layoutSubviews() { }
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    virtual Size intrinsicContentSize() const { return { -1, -1 }; }

    // Drawing: draw() paints the content in bounds coordinates, over the
    // background and under the subviews.
    virtual void draw(cairo_t* cr, const Rect& rect);
    void setNeedsDisplay();
    // Counts the calls of setNeedsDisplay (moves and tree changes do not
    // count), so a kept screen sees whose drawing changed between frames.
    std::uint64_t displayGeneration() const { return m_displayGeneration; }
    // Unique for the process's life, unlike the view's address.
    std::uint64_t serial() const { return m_serial; }
    // Keeps a bitmap of the view and its subviews, drawn again only after a
    // change inside (or while something inside animates): for large views
    // that stay still while others move over them, such as a page of text.
    bool shouldRasterize() const { return m_shouldRasterize; }
    void setShouldRasterize(bool rasterize);
    // True when the view's own content fills its bounds with opaque pixels,
    // so what lies under it need not be drawn.
    virtual bool drawsOpaquely() const;
    // The part, in bounds coordinates, that the view's own drawing fills with
    // opaque pixels; it may reach past the bounds. Empty when there is none.
    virtual Rect opaqueArea() const;
    // Where the view's own drawing may paint, in bounds coordinates, given its
    // bounds as presented: the bounds unless it draws past them.
    virtual Rect drawingArea(const Rect& bounds) const { return bounds; }
    // True when the view paints a picture that something else redraws in
    // place and announces later (a web page drawn offscreen): a kept screen
    // draws such a view again every frame.
    virtual bool drawsLivePicture() const { return false; }

    // Coordinates.
    Point convertPointTo(Point point, const View* to) const;
    Point convertPointFrom(Point point, const View* from) const;
    Rect convertRectTo(const Rect& rect, const View* to) const;
    Rect convertRectFrom(const Rect& rect, const View* from) const;
    // The affine map from this view's bounds coordinates to its superview's.
    AffineTransform transformToSuperview() const;
    // The same map for where the view is drawn now (running animations
    // applied); touches are placed with it.
    AffineTransform presentationTransformToSuperview() const;
    // A window point in this view's coordinates as drawn now.
    Point presentationPointFromWindow(Point windowPoint) const;

    // Events.
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;
    virtual void touchesBegan(const Touches& touches);
    virtual void touchesMoved(const Touches& touches);
    virtual void touchesEnded(const Touches& touches);
    virtual void touchesCancelled(const Touches& touches);
    // A wheel scroll at `point` (bounds coordinates): how far, in points, the
    // content under it should move. A view that does not scroll passes it to
    // its superview; answers whether a view took it.
    virtual bool scrollWheel(Point point, double dx, double dy);
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const
    {
        return m_gestureRecognizers;
    }
    // Asked before a recogniser watching this view's touches starts.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
    {
        (void)recognizer;
        return true;
    }

    // Keyboard input goes to the application's first responder.
    virtual bool canBecomeFirstResponder() const { return false; }
    // Text views override these to begin and end editing (and may refuse).
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    virtual void insertText(const std::string& text) { (void)text; }
    // A raw key for a first responder that takes keys whole (a web page with
    // its own input method); false sends the key the text way instead.
    virtual bool handleKey(const KeyEvent& key)
    {
        (void)key;
        return false;
    }
    virtual void deleteBackward() { }

    // Hooks for subclasses and controllers.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() { }
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }

    // Block animations: the setters called inside `animations` move their
    // properties from the old to the new value over `duration` of the run
    // loop's clock; the model values change at once. `completion` gets
    // false when a later animation of the same property took over; it runs
    // on the main queue after the current event, never inside a setter or
    // a view's destructor.
    static void animate(double duration, double delay, const std::function<void()>& animations,
        std::function<void(bool finished)> completion = nullptr);
    static void animate(double duration, const std::function<void()>& animations,
        std::function<void(bool finished)> completion = nullptr)
    {
        animate(duration, 0, animations, std::move(completion));
    }
    static void animate(double duration, double delay, unsigned options,
        const std::function<void()>& animations, std::function<void(bool finished)> completion = nullptr);
    // Applies changes without animation even inside an animation block.
    static void performWithoutAnimation(const std::function<void()>& changes);

    // What is on screen now: the model values with running animations applied.
    Point presentationCenter() const;
    Rect presentationBounds() const;
    double presentationAlpha() const;
    AffineTransform presentationTransform() const;
    std::optional<Color> presentationBackgroundColor() const;
    Rect presentationFrame() const;

private:
    friend class ViewController;
    friend class Animator;
    friend class Renderer;
    void detachFromSuperview();
    void notifyMovedToWindow(Window* oldWindow, Window* newWindow);
    void recordAnimation(AnimatableProperty property);
    // The animated value of `property` while an animation runs, else `model`.
    template <class T> T presented(AnimatableProperty property, const T& model) const;
    void adopt(const std::shared_ptr<View>& view, std::size_t index);
    // A change of place or of the tree: kept bitmaps up the tree go stale and
    // a frame is asked for; the drawing itself did not change.
    void placementChanged();

    Point m_center;
    Rect m_bounds;
    AffineTransform m_transform;
    Transform3D m_transform3D;
    Point m_anchorPoint { 0.5, 0.5 };
    double m_alpha = 1;
    bool m_hidden = false;
    std::optional<Color> m_backgroundColor;
    bool m_clipsToBounds = false;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    Color m_borderColor = Color::black();
    Shadow m_shadow;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    bool m_opaque = false;
    bool m_userInteractionEnabled = true;
    int m_tag = 0;
    bool m_needsLayout = true;
    bool m_hasAnimations = false;
    bool m_shouldRasterize = false;
    bool m_rasterStale = true;
    std::shared_ptr<class Image> m_raster;
    std::uint64_t m_displayGeneration = 0;
    std::uint64_t m_serial;

    std::weak_ptr<View> m_superview;
    View* m_superviewRaw = nullptr; // valid while m_superview is; for walks without locking
    std::vector<std::shared_ptr<View>> m_subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    ViewController* m_viewController = nullptr;
};

} // namespace ui
