/*
 * Moves and resizes views by copying the frame, changing one part and setting it back, and finds
 * the controller a view belongs to by walking up its superviews.
 */
#include "shellui/ViewCategories.h"

#include "platform/ui/TabBarController.h"

void ViewCategories::setLeft(ui::View& view, double x)
{
    ui::Rect frame = view.frame();
    frame.origin.x = x;
    view.setFrame(frame);
}

void ViewCategories::setTop(ui::View& view, double y)
{
    ui::Rect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

void ViewCategories::setBottom(ui::View& view, double bottom)
{
    ui::Rect frame = view.frame();
    // The view moves and is not stretched: a bottom of 100 with a height of 30 gives a y of 70.
    frame.origin.y = bottom - frame.height();
    view.setFrame(frame);
}

void ViewCategories::setWidth(ui::View& view, double width)
{
    ui::Rect frame = view.frame();
    frame.size.width = width;
    view.setFrame(frame);
}

void ViewCategories::setSize(ui::View& view, ui::Size size)
{
    ui::Rect frame = view.frame();
    frame.size = size;
    view.setFrame(frame);
}

void ViewCategories::setOrigin(ui::View& view, ui::Point origin)
{
    ui::Rect frame = view.frame();
    frame.origin = origin;
    view.setFrame(frame);
}

ui::ViewController* ViewCategories::containingViewController(const ui::View& view)
{
    // Starting one level up passes over a controller whose root view is this very view.
    const auto superview = view.superview();
    return traverseResponderChainForUIViewController(superview ? *superview : view);
}

ui::ViewController* ViewCategories::traverseResponderChainForUIViewController(const ui::View& view)
{
    // A controller's root view answers to its controller; any other view to its superview.
    std::shared_ptr<ui::View> held;
    // `held` owns the superview that `current` points to, which keeps it alive during its step of
    // the walk.
    for (const ui::View* current = &view; current; current = held.get()) {
        if (ui::ViewController* controller = current->viewController()) {
            if (auto* tabs = dynamic_cast<ui::TabBarController*>(controller))
                return tabs->selectedViewController().get();
            return controller;
        }
        held = current->superview();
    }
    return nullptr;
}
