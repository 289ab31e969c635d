#include "platform/web/WebKitLinkTaps.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/web/WebKitEngine.h"

#include <string>
#include <webkit2/webkit2.h>

namespace web {

namespace {

    // The page's mouseups, heard from document start on, ahead of the page's
    // own listeners (none can stop it): after one that a look under the
    // finger asked for, the page tells the app a turn of its loop later,
    // once the click and what it set off (a navigation's decision) have gone
    // to the app.
    constexpr const char* kListenScript = R"((function () {
  if (window.readerTapListening) return;
  window.readerTapListening = true;
  window.addEventListener('mouseup', function () {
    if (!window.readerTapWatched) return;
    window.readerTapWatched = false;
    setTimeout(function () { window.webkit.messageHandlers.readerTapHandled.postMessage(0); }, 0);
  }, true);
})();)";

    // Whether a link that leads to another document is under the point
    // (page points are the page's CSS pixels); under one, the next mouseup
    // is told of. Run after kListenScript, for a document that began
    // without it.
    constexpr const char* kLookScript = R"((function (x, y) {
  var e = document.elementFromPoint(x, y);
  var link = e && e.closest ? e.closest('a[href]') : null;
  if (!link) return false;
  var to = typeof link.href === 'string' ? link.href : '';
  if (/^javascript:/i.test(to)) return false;
  if (to.indexOf('#') >= 0 && to.split('#')[0] === location.href.split('#')[0]) return false;
  window.readerTapWatched = true;
  return true;
}))";

    struct Reply {
        std::weak_ptr<bool> alive;
        std::function<void(bool ok, bool value)> done;
    };

    void answered(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
        JSCValue* value
            = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        const bool ok = value != nullptr, truth = value && jsc_value_to_boolean(value);
        if (value)
            g_object_unref(value);
        if (!reply->alive.expired())
            foundation::RunLoop::runGuarded([&] { reply->done(ok, truth); }, "link tap");
    }

} // namespace

struct WebKitLinkTaps::Signals {
    static void tapHandled(WebKitUserContentManager*, gpointer, gpointer data)
    {
        static_cast<WebKitLinkTaps*>(data)->handled();
    }
};

WebKitLinkTaps::WebKitLinkTaps(WebKitWebView* view, WebKitUserContentManager* content,
    GCancellable* cancellable, std::function<void()> changed)
    : m_view(view)
    , m_content(content)
    , m_cancellable(cancellable)
    , m_changed(std::move(changed))
    , m_alive(std::make_shared<bool>(true))
{
    webkit_user_content_manager_register_script_message_handler_in_world(
        m_content, kTapHandledMessage, WebKitEngine::kIsolatedWorld);
    g_signal_connect(m_content, (std::string("script-message-received::") + kTapHandledMessage).c_str(),
        G_CALLBACK(foundation::GuardedCallback<&Signals::tapHandled>::call), this);
    addListenScript();
}

void WebKitLinkTaps::addListenScript() { WebKitEngine::addIsolatedScript(m_content, kListenScript); }

WebKitLinkTaps::~WebKitLinkTaps()
{
    g_signal_handlers_disconnect_by_data(m_content, this);
    webkit_user_content_manager_unregister_script_message_handler_in_world(
        m_content, kTapHandledMessage, WebKitEngine::kIsolatedWorld);
}

void WebKitLinkTaps::touchDown(double x, double y)
{
    const unsigned touch = ++m_touches;
    m_target = Target::Unknown;
    m_loadsAtTouch = m_loads;
    const std::string script = std::string(kListenScript) + kLookScript + "(" + foundation::Value(x).dump()
        + "," + foundation::Value(y).dump() + ")";
    auto* reply = new Reply { m_alive, [this, touch](bool ok, bool link) { found(touch, ok && link); } };
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
        WebKitEngine::kIsolatedWorld, nullptr, m_cancellable, answered, reply);
}

// Over a link, or where the page has not answered yet: the engine's own
// word of the navigation comes a round trip to the page later.
void WebKitLinkTaps::tapped()
{
    if (m_touches == 0 || m_target == Target::Other || m_loads != m_loadsAtTouch)
        return;
    m_awaits = true;
    m_tap = m_touches;
    m_allowed = false;
}

void WebKitLinkTaps::found(unsigned touch, bool link)
{
    if (touch != m_touches)
        return;
    m_target = link ? Target::Link : Target::Other;
    if (!link)
        end(touch);
}

void WebKitLinkTaps::decided(bool allowed)
{
    if (m_awaits && allowed)
        m_allowed = true;
}

// The page handled the click, and the engine has heard of any navigation it
// started (refused ones end the wait here). An allowed navigation's load
// starts when the decision's answer reaches the page, before the page
// answers a script sent now.
void WebKitLinkTaps::handled()
{
    if (!m_awaits)
        return;
    const unsigned tap = m_tap;
    if (!m_allowed) {
        end(tap);
        return;
    }
    auto* reply = new Reply { m_alive, [this, tap](bool, bool) { end(tap); } };
    webkit_web_view_evaluate_javascript(
        m_view, "0", -1, WebKitEngine::kIsolatedWorld, nullptr, m_cancellable, answered, reply);
}

void WebKitLinkTaps::loadStarted()
{
    ++m_loads;
    m_awaits = false;
}

void WebKitLinkTaps::loadFailed() { m_awaits = false; }

void WebKitLinkTaps::end(unsigned tap)
{
    if (!m_awaits || tap != m_tap)
        return;
    m_awaits = false;
    m_changed();
}

} // namespace web
