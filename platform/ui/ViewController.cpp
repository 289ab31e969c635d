/*
 * Makes a controller's root view on first use, tracks its appearance through four states, and
 * links controllers as parent and child or as presenter and presented. Presenting and dismissing
 * follow one pattern: the will calls come first, then the animation, then a closure named finish
 * that makes the did calls and runs completion. Meanwhile m_inTransition stops the root view's own
 * window changes from starting a second pair of calls. Children and the presented controller are
 * held strongly, the links back up weakly, so no cycle forms.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // The view is shared and may outlive the controller, so its plain back pointer is cleared
    // here. The comparison spares a view that another controller has since taken over.
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
}

std::shared_ptr<View> ViewController::view()
{
    if (!m_view) {
        // An override must call setView before it asks for view(): m_view is still null until
        // then, so the call would come straight back here. A view handed to setView beforehand
        // skips this whole block, viewDidLoad included.
        loadView();
        if (!m_view)
            setView(std::make_shared<View>(Screen::main().bounds()));
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
    m_view = std::move(view);
    if (m_view)
        m_view->m_viewController = this;
}

void ViewController::loadView() { setView(std::make_shared<View>(Screen::main().bounds())); }

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing && (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing))
        return;
    // Only a repeat in the same direction is dropped. A turn halfway is let through: Appearing can
    // go to Disappearing, and then viewDidAppear is not called in between.
    if (!appearing && (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing))
        return;
    m_appearanceAnimated = animated;
    m_appearance = appearing ? Appearance::Appearing : Appearance::Disappearing;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    // Walks a copy, since the callbacks may add or remove children.
    for (auto& child : std::vector(m_children))
        if (shouldAutomaticallyForwardAppearanceMethods() && child->isViewLoaded() && child->view()->window())
            child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        // No transition is open. The loop below relies on this: it calls every child, also those
        // that beginAppearanceTransition passed over because their view was not in a window.
        return;
    }
    for (auto& child : std::vector(m_children))
        if (shouldAutomaticallyForwardAppearanceMethods())
            child->endAppearanceTransition();
}

bool ViewController::rootViewWillMoveToWindow(bool inWindow)
{
    if (m_inTransition)
        return false;
    if (auto parent = parentViewController();
        parent && !parent->shouldAutomaticallyForwardAppearanceMethods())
        return false;
    // beginAppearanceTransition returns nothing, so the state tells whether it acted. Disappeared
    // turning into Appearing answers true; a controller already Appeared stays so and answers
    // false, leaving the view nothing to end.
    auto before = m_appearance;
    beginAppearanceTransition(inWindow, false);
    return m_appearance != before;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    if (!child || child.get() == this)
        return;
    if (child->parentViewController().get() == this)
        return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    m_children.push_back(child);
    child->m_parent = weak_from_this();
}

void ViewController::removeFromParentViewController()
{
    auto parent = parentViewController();
    if (!parent)
        return;
    // The parent's list may hold the last strong pointer to this controller; without this one, the
    // erase could destroy it before the lines below run.
    auto keep = shared_from_this();
    std::erase_if(parent->m_children, [this](auto& c) { return c.get() == this; });
    m_parent.reset();
    didMoveToParentViewController(nullptr);
}

void ViewController::presentViewController(
    const std::shared_ptr<ViewController>& controller, bool animated, std::function<void()> completion)
{
    // One presentation at a time. A refused call returns without running completion.
    if (!controller || m_presented) {
        foundation::Log::warning("presentViewController: nothing to present or already presenting");
        return;
    }
    Window* window = isViewLoaded() ? view()->window() : nullptr;
    if (!window) {
        foundation::Log::warning("presentViewController: the presenting view is not in a window");
        return;
    }
    m_presented = controller;
    controller->m_presenting = weak_from_this();
    auto presented = controller->view();
    presented->setFrame(window->bounds());
    bool coversPresenter = controller->m_modalStyle == ModalPresentationStyle::FullScreen;

    // Must be set before addSubview below, as entering the window makes the root view ask
    // rootViewWillMoveToWindow.
    controller->m_inTransition = true;
    controller->beginAppearanceTransition(true, animated);
    if (coversPresenter) {
        m_inTransition = true;
        beginAppearanceTransition(false, animated);
    }
    window->addSubview(presented);
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto finish = [weakSelf, controller, coversPresenter, completion] {
        controller->m_inTransition = false;
        controller->endAppearanceTransition();
        if (auto self = weakSelf.lock(); self && coversPresenter) {
            self->endAppearanceTransition();
            // Hidden only now, so that the presenter stays visible behind the incoming view during
            // the animation.
            if (self->isViewLoaded())
                self->view()->setHidden(true);
            self->m_inTransition = false;
        }
        if (completion)
            completion();
    };
    // A custom transition wins even when animated is false. It has to call finish, or
    // m_inTransition stays set and the did calls are not made.
    if (controller->m_modalTransition.animate) {
        controller->m_modalTransition.animate(*window, *presented, true, finish);
    } else if (animated) {
        Rect end = presented->frame();
        // Starts one height lower and slides up: with end at y 0 and height 800, the view begins
        // at y 800.
        presented->setFrame(end.offsetBy(0, end.height()));
        View::animate(
            kPresentationDuration, [presented, end] { presented->setFrame(end); },
            [finish](bool) { finish(); });
    } else {
        finish();
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // Lets a presented controller dismiss itself by passing the call to its presenter. With
    // neither link set, nothing happens and completion is not run.
    if (!m_presented) {
        if (auto presenting = presentingViewController())
            presenting->dismissViewController(animated, std::move(completion));
        return;
    }
    auto controller = m_presented;
    // Takes down what stands above first. If A presents B and B presents C, dismissing from A has
    // B drop C before A drops B.
    if (controller->m_presented)
        controller->dismissViewController(false);
    bool coversPresenter = controller->m_modalStyle == ModalPresentationStyle::FullScreen;
    auto presented = controller->view();
    controller->m_inTransition = true;
    controller->beginAppearanceTransition(false, animated);
    if (coversPresenter) {
        m_inTransition = true;
        if (isViewLoaded())
            view()->setHidden(false);
        beginAppearanceTransition(true, animated);
    }
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto finish = [weakSelf, controller, presented, coversPresenter, completion] {
        // Comes before m_inTransition is cleared, so leaving the window does not begin another
        // disappearance.
        presented->removeFromSuperview();
        controller->m_inTransition = false;
        controller->endAppearanceTransition();
        controller->m_presenting.reset();
        if (auto self = weakSelf.lock()) {
            // Cleared before completion runs, so completion can present the next controller from
            // here.
            if (self->m_presented == controller)
                self->m_presented.reset();
            if (coversPresenter) {
                self->endAppearanceTransition();
                self->m_inTransition = false;
            }
        }
        if (completion)
            completion();
    };
    Window* window = presented->window();
    if (controller->m_modalTransition.animate && window) {
        controller->m_modalTransition.animate(*window, *presented, false, finish);
    } else if (animated) {
        Rect start = presented->frame();
        View::animate(
            kPresentationDuration,
            [presented, start] { presented->setFrame(start.offsetBy(0, start.height())); },
            [finish](bool) { finish(); });
    } else {
        finish();
    }
}

} // namespace ui
