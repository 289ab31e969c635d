// WebKitInput brings a WebKitEngine's input to its page, at page points.
// Pointer, wheel and key events reach the engine's widget as GDK events at
// the widget's pixels (the page's zoom is the density), timed by the run
// loop's clock; a drag's steps and the app's scroll move the content by
// scripts of the isolated world; a focus change goes to the widget itself,
// as the offscreen window never becomes the active window.
#pragma once

#include "platform/ui/KeyEvent.h"
#include "platform/web/WebEngine.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GCancellable GCancellable;

namespace web {

class WebKitInput {
public:
    // The engine's view, in its offscreen window; scripts end with `cancellable`.
    WebKitInput(WebKitWebView* view, GtkWidget* offscreen, GCancellable* cancellable);

    void sendPointer(WebEngine::PointerAction action, double x, double y);
    void sendScroll(double x, double y, double dx, double dy);
    void sendDrag(double x, double y, double dx, double dy);
    void scrollContentTo(double x, double y);
    void sendKey(const ui::KeyEvent& key);
    void setFocused(bool focused);

private:
    double density() const;

    WebKitWebView* m_view;
    GtkWidget* m_widget;
    GtkWidget* m_offscreen;
    GCancellable* m_cancellable;
    bool m_buttonDown = false;
};

} // namespace web
