// NavigationController keeps a stack of pages: the top one fills the area
// under the navigation bar. A push slides the new page in from the right over
// the old one (which moves a third of the way left), a pop the reverse; a
// drag from the left edge pops interactively and, let go before halfway
// without speed, puts the page back. A push or pop asked for while a
// transition runs waits for its end. Appearance calls come in will/did pairs
// around every transition. The bar is shown or hidden as the top page prefers
// (`ViewController::prefersNavigationBarHidden`), from the moment a page
// becomes the top one; nothing outside the stack sets it.
#pragma once

#include "platform/ui/NavigationBar.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class NavigationController;

enum class NavigationOperation { Push, Pop };

// A custom push or pop: moves `to` in over (or under) `from` inside
// `container` and calls `complete` once, with false when it was called off.
using NavigationAnimation = std::function<void(
    View& container, ViewController& from, ViewController& to, std::function<void(bool)> complete)>;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool animated)
    {
        (void)animated;
    }
    virtual void didShowViewController(NavigationController&, ViewController&, bool animated)
    {
        (void)animated;
    }
    // Nothing: the standard slide.
    virtual NavigationAnimation animationFor(
        NavigationController&, NavigationOperation, ViewController& from, ViewController& to)
    {
        (void)from;
        (void)to;
        return nullptr;
    }
};

// A pan that starts only within a few points of its view's left edge and
// moves more sideways than up or down.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    static constexpr double kEdgeWidth = 20;
    using PanGestureRecognizer::PanGestureRecognizer;
    // Asked at touch-down; false fails the gesture at once.
    std::function<bool()> canBegin;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;

private:
    Point m_start;
};

class NavigationController : public ViewController {
public:
    static constexpr double kTransitionDuration = 0.35;

    NavigationController();
    static std::shared_ptr<NavigationController> make(std::shared_ptr<ViewController> root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    std::shared_ptr<ViewController> topViewController() const;
    // The top page, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    virtual std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(
        const ViewController* controller, bool animated);
    bool isTransitioning() const { return m_transitioning; }

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    std::shared_ptr<ScreenEdgePanGestureRecognizer> interactivePopGestureRecognizer();

    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return m_delegate.lock(); }

    // Where the top page's view goes.
    Rect contentFrame() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }

private:
    // A page asks its stack to apply a changed wish.
    friend class ViewController;

    // Shows `to` in place of `from`; `finish` runs after the animation.
    void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
        NavigationOperation operation, bool animated, std::function<void()> finish);
    void updateBar(bool animated);
    // The bar shown or hidden as the top page prefers.
    void followTopPage();
    void setNavigationBarHidden(bool hidden);
    void updateTabBar();
    void handleEdgePan();
    void runPending();
    bool isShowing() const;

    std::vector<std::shared_ptr<ViewController>> m_stack;
    std::shared_ptr<NavigationBar> m_bar;
    bool m_barHidden = false;
    bool m_transitioning = false;
    std::vector<std::function<void()>> m_pending;
    std::weak_ptr<NavigationControllerDelegate> m_delegate;
    std::shared_ptr<ScreenEdgePanGestureRecognizer> m_edgePan;
    // The interactive pop in progress: the page leaving and the one coming back.
    std::shared_ptr<ViewController> m_swipeFrom;
    std::shared_ptr<ViewController> m_swipeTo;
};

} // namespace ui
