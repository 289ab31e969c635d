#include "platform/web/WebKitFirstPaint.h"

#include "platform/foundation/RunLoop.h"
#include "platform/web/WebKitEngine.h"

#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace web {

namespace {

    // The page's first contentful paint (text, a picture, not the background
    // alone) told to the app two frames later (`kContentDrawnMessage`); the
    // engine itself says nothing of it. A page shown again from the
    // back-forward cache paints no first content anew: its showing is told
    // the same way.
    constexpr const char* kContentDrawnScript = R"((function () {
  function tell() {
    requestAnimationFrame(function () { requestAnimationFrame(function () {
      window.webkit.messageHandlers.readerContentDrawn.postMessage(0);
    }); });
  }
  try {
    new PerformanceObserver(function (list, observer) {
      if (list.getEntriesByName('first-contentful-paint').length) { observer.disconnect(); tell(); }
    }).observe({ type: 'paint', buffered: true });
  } catch (e) {}
  window.addEventListener('pageshow', function (event) { if (event.persisted) tell(); });
})();)";

    // Two frames after a finished load, a page that has painted no content:
    // its picture is all it will show.
    constexpr const char* kNothingDrawnMessage = "readerNothingDrawn";
    constexpr const char* kNothingDrawnScript = R"((function () {
  requestAnimationFrame(function () { requestAnimationFrame(function () {
    if (!performance.getEntriesByName('first-contentful-paint').length)
      window.webkit.messageHandlers.readerNothingDrawn.postMessage(0);
  }); });
})();)";

} // namespace

struct WebKitFirstPaint::Signals {
    static void contentDrawn(WebKitUserContentManager*, gpointer, gpointer data)
    {
        static_cast<WebKitFirstPaint*>(data)->reported();
    }
    static void nothingDrawn(WebKitUserContentManager*, gpointer, gpointer data)
    {
        static_cast<WebKitFirstPaint*>(data)->nothingDrawn();
    }
    // The view drew into the picture (into its paint buffer: the picture has
    // it once the paint ends, before anything of the app draws again).
    static gboolean drawn(GtkWidget*, cairo_t*, gpointer data)
    {
        static_cast<WebKitFirstPaint*>(data)->pictureDrawn();
        return FALSE;
    }
    static gboolean frame(GtkWidget*, GdkFrameClock*, gpointer data)
    {
        return static_cast<WebKitFirstPaint*>(data)->frameAfterReport() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
};

WebKitFirstPaint::WebKitFirstPaint(WebKitWebView* view, GtkWidget* offscreen,
    WebKitUserContentManager* content, GCancellable* cancellable, std::function<void()> changed)
    : m_view(view)
    , m_offscreen(offscreen)
    , m_content(content)
    , m_cancellable(cancellable)
    , m_changed(std::move(changed))
{
    for (const char* name : { kContentDrawnMessage, kNothingDrawnMessage })
        webkit_user_content_manager_register_script_message_handler_in_world(
            m_content, name, WebKitEngine::kIsolatedWorld);
    g_signal_connect(m_content, (std::string("script-message-received::") + kContentDrawnMessage).c_str(),
        G_CALLBACK(foundation::GuardedCallback<&Signals::contentDrawn>::call), this);
    g_signal_connect(m_content, (std::string("script-message-received::") + kNothingDrawnMessage).c_str(),
        G_CALLBACK(foundation::GuardedCallback<&Signals::nothingDrawn>::call), this);
    g_signal_connect_after(
        GTK_WIDGET(m_view), "draw", G_CALLBACK(foundation::GuardedCallback<&Signals::drawn>::call), this);
    addReportScript();
}

WebKitFirstPaint::~WebKitFirstPaint()
{
    stopCounting();
    g_signal_handlers_disconnect_by_data(m_content, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
    for (const char* name : { kContentDrawnMessage, kNothingDrawnMessage })
        webkit_user_content_manager_unregister_script_message_handler_in_world(
            m_content, name, WebKitEngine::kIsolatedWorld);
}

void WebKitFirstPaint::addReportScript() { WebKitEngine::addIsolatedScript(m_content, kContentDrawnScript); }

void WebKitFirstPaint::asked()
{
    ++m_asks;
    m_asked = true;
}

void WebKitFirstPaint::askEnded()
{
    if (!m_asked)
        return;
    m_asked = false;
    if (!m_loadAwaits)
        m_changed();
}

void WebKitFirstPaint::loadStarted()
{
    stopCounting();
    m_asked = false;
    m_loadAwaits = true;
    m_committed = false;
    m_drawnSinceCommit = false;
    m_reported = false;
    m_drewContent = false;
}

// The engine keeps showing the last page until the new one draws, so only
// what is drawn from now on is the new page's.
void WebKitFirstPaint::loadCommitted() { m_committed = true; }

void WebKitFirstPaint::loadFinished()
{
    // A loaded page may not have drawn yet: the wait goes on for its
    // content, or to hear that it has none.
    if (m_loadAwaits && !m_reported)
        webkit_web_view_evaluate_javascript(m_view, kNothingDrawnScript, -1, WebKitEngine::kIsolatedWorld,
            nullptr, m_cancellable, nullptr, nullptr);
}

void WebKitFirstPaint::loadFailed()
{
    stopCounting();
    m_loadAwaits = false;
}

// The engine draws the page without compositing, so the frame with the
// page's first content reaches the app before the page's report of it (the
// report comes two frames later, through the same channel). Drawing what
// the engine has at the report puts that frame in the picture at once (a
// window whose redraws are held draws nothing); the picture's regular redraw
// can come seconds later on a busy machine.
void WebKitFirstPaint::reported()
{
    if (!m_committed || m_reported || !m_loadAwaits)
        return;
    m_reported = true;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(gtk_widget_get_window(m_offscreen), TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (m_drawnSinceCommit) {
        end(true);
        return;
    }
    // The picture lags: the wait goes on until it is drawn, a few frames at most.
    m_framesLeft = kFramesAfterReport;
    m_tick = gtk_widget_add_tick_callback(
        m_offscreen, foundation::GuardedCallback<&Signals::frame>::call, this, nullptr);
}

void WebKitFirstPaint::nothingDrawn()
{
    if (!m_committed || m_reported || !m_loadAwaits)
        return;
    m_loadAwaits = false;
    m_changed();
}

void WebKitFirstPaint::pictureDrawn()
{
    if (!m_committed)
        return;
    m_drawnSinceCommit = true;
    if (m_reported)
        end(true);
}

bool WebKitFirstPaint::frameAfterReport()
{
    if (--m_framesLeft > 0)
        return true;
    m_tick = 0;
    end(m_drawnSinceCommit);
    return false;
}

void WebKitFirstPaint::end(bool content)
{
    if (!m_loadAwaits)
        return;
    stopCounting();
    m_loadAwaits = false;
    m_drewContent = content;
    m_changed();
}

void WebKitFirstPaint::stopCounting()
{
    if (m_tick)
        gtk_widget_remove_tick_callback(m_offscreen, m_tick);
    m_tick = 0;
}

} // namespace web
