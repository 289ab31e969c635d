// WebKitViewLeftovers frees what WebKitGTK (GTK 3) leaves behind of a web
// view: the text view it makes for each web view to read key bindings, with
// its buffer, layout and adjustments, is made a child of the view that the
// view never lets go, about 19 KB of the app's heap a view. The store tabs
// make a fresh web view each time they are left, so switching tabs grew the
// app without end. The text views made while a view is made are caught as
// they are made; once the view is destroyed, those still its children are
// unparented, and they go when the view is finalized.
#pragma once

#include <functional>

typedef struct _WebKitWebView WebKitWebView;

namespace web {

class WebKitViewLeftovers {
public:
    // Makes the view by `make` (main thread), catching the text views made meanwhile.
    static WebKitWebView* make(const std::function<WebKitWebView*()>& make);
    // After `gtk_widget_destroy` of a view `make` made, while it still lives.
    static void viewDestroyed(WebKitWebView* view);
};

} // namespace web
