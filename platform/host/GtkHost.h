// GtkHost shows the app's screen in a GTK 3 window of the screen's size:
// mouse presses and drags become touches, the wheel scrolls the view under
// the pointer, typed keys go to the first responder, changes and running
// animations repaint it, and the GLib main loop (the run loop's) drives
// everything. Everything on screen, web pages included, is drawn by the view
// tree into one drawing area.
// One GtkHost at a time; it must live on the main thread.
#pragma once

#include "platform/ui/ScreenCompositor.h"

#include <functional>
#include <memory>
#include <string>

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
    // Runs once, in idle time after the window's first frame: what the app
    // can start before the user asks for it (the web engine) without
    // holding up the first look at it.
    std::function<void()> afterFirstFrame;
    // The GTK window, for tests that find it on the screen; nullptr when closed.
    GtkWidget* widget() const { return m_window; }

    // How far one step of the mouse wheel scrolls, in points.
    static constexpr double kPointsPerWheelStep = 50;

private:
    struct Callbacks;
    void paintFailed(int cairoStatus);
    void firstFramePainted();
    GtkWidget* m_window = nullptr;
    GtkWidget* m_area = nullptr;
    GtkIMContext* m_im = nullptr;
    unsigned m_tick = 0;
    unsigned m_afterFirstFrame = 0; // the idle source that runs `afterFirstFrame`
    bool m_firstFramePainted = false;
    bool m_pressed = false;
    int m_paints = 0;
    double m_paintedAt = -1; // the run loop's clock at the last paint
    bool m_paintFailing = false;
    std::unique_ptr<ui::ScreenCompositor> m_screen;
};

} // namespace host
