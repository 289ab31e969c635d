// GtkHost shows the app's screen in a GTK 3 window of the screen's size:
// mouse presses and drags become touches, typed keys go to the first
// responder, changes and running animations repaint it, and the GLib main
// loop (the run loop's) drives everything.
// One GtkHost at a time; it must live on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkIMContext GtkIMContext;

namespace host {

class GtkHost {
public:
    GtkHost();
    ~GtkHost();
    GtkHost(const GtkHost&) = delete;
    GtkHost& operator=(const GtkHost&) = delete;

    // Opens the window; false when there is no display to open it on.
    bool open(const std::string& title = "Reader");
    void close();
    bool isOpen() const { return m_window != nullptr; }
    // Handles pending window events and repaints without blocking.
    void pump();
    // Runs the run loop until the window is closed.
    void run();
    // Paints so far (for tests that check the window really drew).
    int paintCount() const { return m_paints; }
    // The input method that typed keys go through first: its compositions
    // reach the first responder as marked text, its commits as typed text.
    GtkIMContext* inputMethod() const { return m_im; }
    // The window gained (true) or lost (false) the keyboard focus.
    std::function<void(bool focused)> onFocusChange;
    // The window is going away (closed by the user or by close()).
    std::function<void()> onClose;

    // Native widgets (a web view) shown over the drawn views: a view that
    // draws one calls this from its draw with its size in points, and the
    // widget is placed where the view is drawn. Widgets not placed during a
    // paint are hidden after it. False when no window is painting.
    static bool placeNativeChild(GtkWidget* child, cairo_t* cr, double width, double height);
    // Drops the widget from the window before its owner destroys it.
    static void forgetNativeChild(GtkWidget* child);

private:
    struct NativeChild {
        GtkWidget* widget;
        int x, y, width, height;
        bool placed;
    };
    struct Callbacks;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_area = nullptr;
    GtkWidget* m_overlay = nullptr;
    std::vector<NativeChild> m_children;
    bool m_painting = false;
    GtkIMContext* m_im = nullptr;
    unsigned m_tick = 0;
    bool m_pressed = false;
    int m_paints = 0;
};

} // namespace host
