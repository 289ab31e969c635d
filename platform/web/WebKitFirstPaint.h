// WebKitFirstPaint tells a WebKitEngine whether the page of its main-frame
// load shows yet, for the loading sign. It waits from the app's ask for a
// page (or a load's start) until the page has reported its first content and
// the view's picture has been drawn since the load committed, brought up to
// date at the report; a few frames of the engine after the report at the
// latest, whatever the picture shows. A failed load, an ask that starts no
// load, and a loaded page with nothing to draw end the wait too.
#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _GCancellable GCancellable;

namespace web {

class WebKitFirstPaint {
public:
    // The most frames of the engine's clock the wait lasts after the page's report.
    static constexpr int kFramesAfterReport = 3;
    // The page's message of its first content, in the isolated world.
    static constexpr const char* kContentDrawnMessage = "readerContentDrawn";

    // `changed` hears of every end of a wait that the engine does not report itself.
    WebKitFirstPaint(WebKitWebView* view, GtkWidget* offscreen, WebKitUserContentManager* content,
        GCancellable* cancellable, std::function<void()> changed);
    ~WebKitFirstPaint();
    WebKitFirstPaint(const WebKitFirstPaint&) = delete;
    WebKitFirstPaint& operator=(const WebKitFirstPaint&) = delete;

    // The page reports its content from a user script: added again after the
    // view's user scripts were all removed.
    void addReportScript();

    bool awaits() const { return m_asked || m_loadAwaits; }
    // The page of the last load reported content and the picture was drawn since.
    bool drewContent() const { return m_drewContent; }
    // The app's asks so far: a navigation refused while no other was asked ends the ask.
    unsigned asks() const { return m_asks; }

    void asked();
    void askEnded();
    void loadStarted();
    void loadCommitted();
    void loadFinished();
    void loadFailed();

private:
    struct Signals;
    void reported();
    void nothingDrawn();
    void pictureDrawn();
    bool frameAfterReport();
    void end(bool content);
    void stopCounting();

    WebKitWebView* m_view;
    GtkWidget* m_offscreen;
    WebKitUserContentManager* m_content;
    GCancellable* m_cancellable;
    std::function<void()> m_changed;
    unsigned m_asks = 0;
    bool m_asked = false; // the app asked for a page, and no load started since
    bool m_loadAwaits = false; // a load started and its page does not show yet
    bool m_committed = false; // the load committed: drawing from now on is its page's
    bool m_drawnSinceCommit = false;
    bool m_reported = false; // its page reported its first content
    bool m_drewContent = false;
    unsigned m_tick = 0; // the clock's callback counting frames after the report
    int m_framesLeft = 0;
};

} // namespace web
