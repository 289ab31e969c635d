// A view's frame read and set by its edges and sizes, and the view
// controller a view belongs to, found along the responder chain.
#pragma once

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

class ViewCategories {
public:
    static double left(const ui::View& view) { return view.frame().origin.x; }
    static double right(const ui::View& view) { return view.frame().origin.x + view.frame().width(); }
    static double top(const ui::View& view) { return view.frame().origin.y; }
    static double bottom(const ui::View& view) { return view.frame().origin.y + view.frame().height(); }
    static double width(const ui::View& view) { return view.frame().width(); }
    static double height(const ui::View& view) { return view.frame().height(); }
    // Each keeps the other frame values; setBottom keeps the height.
    static void setLeft(ui::View& view, double x);
    static void setTop(ui::View& view, double y);
    static void setBottom(ui::View& view, double bottom);
    static void setWidth(ui::View& view, double width);
    static void setSize(ui::View& view, ui::Size size);
    static void setOrigin(ui::View& view, ui::Point origin);

    // The controller found from the view's superview (the view itself when it has none).
    static ui::ViewController* containingViewController(const ui::View& view);
    // The view's next responder: a controller (a tab bar controller gives its
    // selected page) is the answer, a view is searched on from, else nothing.
    static ui::ViewController* traverseResponderChainForUIViewController(const ui::View& view);
};
