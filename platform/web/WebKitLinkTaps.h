// WebKitLinkTaps tells a WebKitEngine that a tap on its page may start a
// load, so the loading sign shows from the tap on: the engine hears of the
// navigation only after the click's events have been to the page and back.
// At touch-down a script of the isolated world looks for a link under the
// finger; a tap that lifts over one (or before the look has answered) waits
// until a load starts or fails, the look finds no link, or the page has
// handled the click without starting a load (its mouseup and a turn of the
// page's loop, then a script's round trip after an allowed navigation).
#pragma once

#include <functional>
#include <memory>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _GCancellable GCancellable;

namespace web {

class WebKitLinkTaps {
public:
    // The page's message that it has handled the click of a tap on a link.
    static constexpr const char* kTapHandledMessage = "readerTapHandled";

    // `changed` hears of every end of a wait that the engine does not report itself.
    WebKitLinkTaps(WebKitWebView* view, WebKitUserContentManager* content, GCancellable* cancellable,
        std::function<void()> changed);
    ~WebKitLinkTaps();
    WebKitLinkTaps(const WebKitLinkTaps&) = delete;
    WebKitLinkTaps& operator=(const WebKitLinkTaps&) = delete;

    // The page's mouseups are heard from a user script: added again after
    // the view's user scripts were all removed.
    void addListenScript();

    bool awaits() const { return m_awaits; }

    // A finger went down at page points; its tap's click has been sent.
    void touchDown(double x, double y);
    void tapped();
    // A navigation's decision; a main-frame load started or failed.
    void decided(bool allowed);
    void loadStarted();
    void loadFailed();

private:
    struct Signals;
    enum class Target { Unknown, Link, Other };
    void found(unsigned touch, bool link);
    void handled();
    void end(unsigned tap);

    WebKitWebView* m_view;
    WebKitUserContentManager* m_content;
    GCancellable* m_cancellable;
    std::function<void()> m_changed;
    std::shared_ptr<bool> m_alive;
    unsigned m_touches = 0; // touches so far; the last one's target
    Target m_target = Target::Unknown;
    unsigned m_loads = 0; // loads started so far, and at the last touch-down
    unsigned m_loadsAtTouch = 0;
    // A tap waits: its touch, and whether a navigation was allowed since its lift.
    bool m_awaits = false;
    unsigned m_tap = 0;
    bool m_allowed = false;
};

} // namespace web
