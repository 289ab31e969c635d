// ViewController manages one screen's root view and its life cycle: the view
// is made on first use (loadView, then viewDidLoad), and appearance calls come
// in pairs (will, then did) as the view enters or leaves a window or a
// presentation. Containers (child controllers, later navigation and tab
// controllers) may forward appearance themselves by answering false to
// shouldAutomaticallyForwardAppearanceMethods and calling
// beginAppearanceTransition/endAppearanceTransition for their children.
#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;

enum class ModalPresentationStyle { FullScreen, OverFullScreen, Custom };

// A custom presentation: moves `presented` in (or out) over `container`
// and calls `done` when finished.
struct ModalTransition {
    std::function<void(View& container, View& presented, bool presenting, std::function<void()> done)>
        animate;
};

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<View> view);

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    // Life cycle.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    virtual void didReceiveMemoryWarning() { }
    virtual bool prefersStatusBarHidden() const { return false; }

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return m_appearance; }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

    // Containment.
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    std::shared_ptr<ViewController> parentViewController() const { return m_parent.lock(); }
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }

    // Presentation over this controller (or the controller that presents it all).
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
        std::function<void()> completion = nullptr);
    void dismissViewController(bool animated, std::function<void()> completion = nullptr);
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }
    ModalPresentationStyle modalPresentationStyle() const { return m_modalStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_modalStyle = style; }
    void setModalTransition(ModalTransition transition) { m_modalTransition = std::move(transition); }
    static constexpr double kPresentationDuration = 0.3;

    // What navigation and tab bar containers show for this controller
    // (NavigationController.cpp, TabBarController.cpp).
    NavigationItem& navigationItem();
    TabBarItem& tabBarItem();
    // The nearest container above this controller, or nullptr.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    // Whether a navigation stack hides its bar while this page is on top. The
    // stack is the only one that sets its bar: it applies its top page's wish
    // on every push, pop, back swipe (finished or called off) and change of
    // its pages, whatever order the pages' appearance calls come in.
    bool prefersNavigationBarHidden() const { return m_prefersNavigationBarHidden; }
    // Changes the wish and asks the page's stack to apply it; the bar changes
    // only while the page is the one on top of that stack.
    void setPrefersNavigationBarHidden(bool hidden);
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

private:
    friend class View;
    friend class ViewControllerLayoutHook;
    // The bars keep the items they show.
    friend class NavigationController;
    friend class TabBarController;
    // Called by the root view when it enters or leaves a window; answers
    // whether an appearance transition began that the view must end.
    bool rootViewWillMoveToWindow(bool inWindow);

    std::shared_ptr<View> m_view;
    std::string m_title;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearanceAnimated = false;
    bool m_inTransition = false; // appearance is driven by a presentation
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::weak_ptr<ViewController> m_parent;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    ModalPresentationStyle m_modalStyle = ModalPresentationStyle::FullScreen;
    ModalTransition m_modalTransition;
    std::shared_ptr<NavigationItem> m_navigationItem;
    std::shared_ptr<TabBarItem> m_tabBarItem;
    bool m_hidesBottomBarWhenPushed = false;
    bool m_prefersNavigationBarHidden = false;
};

} // namespace ui
