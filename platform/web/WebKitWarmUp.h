// WebKitWarmUp starts the web engine before the app's first web page asks
// for it: the engine's context of the home, then a first view, hidden and
// empty, whose web process the home's pages then share. Each step runs in
// idle time of its own, so a tap meanwhile waits for one step at most. The
// view is the warm-up's: it goes when the warm-up does (the pages made
// related to it keep their process).
#pragma once

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace web {

class WebKitWarmUp {
public:
    WebKitWarmUp() = default;
    ~WebKitWarmUp();
    WebKitWarmUp(const WebKitWarmUp&) = delete;
    WebKitWarmUp& operator=(const WebKitWarmUp&) = delete;

    // Starts the steps (once; later calls do nothing). Needs a display.
    void start();
    // Every step has run.
    bool isWarm() const { return m_step == kSteps; }

private:
    static constexpr int kSteps = 2;
    void next();
    void runStep();

    int m_step = -1; // -1 before start()
    unsigned m_idle = 0;
    GtkWidget* m_offscreen = nullptr;
    WebKitWebView* m_view = nullptr;
};

} // namespace web
