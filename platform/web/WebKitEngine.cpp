/*
 * Runs one WebKitGTK web view inside an offscreen GTK window and passes what happens to it on to
 * the engine's client. App calls mark an ask and then reach the view, at once or, when made during
 * a navigation decision, after that decision is answered. The view's signals come back through
 * static callbacks that update the load flags first, then the helpers for first paint, link taps
 * and app pages, and then call the client. Script results and page messages arrive later, so each
 * carries a weak flag that expires with the engine. Teardown silences the callbacks before it
 * takes the view apart.
 */
#include "platform/web/WebKitEngine.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebKitAppPages.h"
#include "platform/web/WebKitFirstPaint.h"
#include "platform/web/WebKitHome.h"
#include "platform/web/WebKitInput.h"
#include "platform/web/WebKitLinkTaps.h"
#include "platform/web/WebKitViewLeftovers.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <gtk/gtk.h>
#include <utility>
#include <webkit2/webkit2.h>

namespace web {

namespace {

    // Scripted loads and whatever else WebKit does not classify end as Other, and decidePolicy
    // leans on that: Other is the one type it may count as a sub-frame's navigation.
    NavigationType navigationType(WebKitNavigationType type)
    {
        switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return NavigationType::LinkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
            return NavigationType::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return NavigationType::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return NavigationType::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return NavigationType::FormResubmitted;
        default:
            return NavigationType::Other;
        }
    }

    // The engine's errors in the numbering the pages' rules use.
    int errorCode(const GError* error)
    {
        // A failure without an error object still gets a code, so loadFailed can report it like
        // the rest.
        if (!error)
            return WebError::kUnknown;
        // Error codes are numbered separately in each domain, so the domain is compared first; the
        // same number means different things in two of them.
        if (error->domain == WEBKIT_NETWORK_ERROR) {
            switch (error->code) {
            case WEBKIT_NETWORK_ERROR_CANCELLED:
                return WebError::kCancelled;
            case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
                return WebError::kUnsupportedURL;
            case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
                return WebError::kBadURL;
            default:
                return WebError::kNetworkConnectionLost;
            }
        }
        // A load stopped by a policy decision is kept apart from the other policy errors, which
        // say that the address cannot be shown.
        if (error->domain == WEBKIT_POLICY_ERROR) {
            if (error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
                return WebError::kFrameLoadInterrupted;
            return WebError::kCannotShowURL;
        }
        if (error->domain == G_RESOLVER_ERROR)
            return WebError::kCannotFindHost;
        // Only timeouts, refused or unreachable peers, missing names and cancelling have codes of
        // their own here; the remaining I/O errors count as a lost connection.
        if (error->domain == G_IO_ERROR) {
            switch (error->code) {
            case G_IO_ERROR_CANCELLED:
                return WebError::kCancelled;
            case G_IO_ERROR_TIMED_OUT:
                return WebError::kTimedOut;
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
                return WebError::kCannotConnectToHost;
            case G_IO_ERROR_NOT_FOUND:
                return WebError::kCannotFindHost;
            default:
                return WebError::kNetworkConnectionLost;
            }
        }
        if (error->domain == G_TLS_ERROR)
            return WebError::kServerCertificateUntrusted;
        return WebError::kUnknown;
    }

    // One page message's answer channel; a handler that never answers
    // leaves the page's callback uncalled.
    struct PendingReply {
        // Both objects are referenced for the life of this struct, because a handler may answer
        // long after the signal that delivered the message has returned.
        WebKitScriptMessageReply* reply;
        JSCContext* context;
        bool answered = false;

        PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
            : reply(webkit_script_message_reply_ref(r))
            , context(JSC_CONTEXT(g_object_ref(c)))
        {
        }
        // Runs when the last copy of the reply function is dropped. If nothing was answered by
        // then, the page's promise is rejected instead of staying open for good.
        ~PendingReply()
        {
            if (!answered)
                webkit_script_message_reply_return_error_message(reply, "no answer");
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        }
        // Only the first call counts. The mark is set before the outcome is known, so an empty
        // answer or text that gives no value uses up the reply as well, and the destructor does
        // not answer a second time.
        void answer(const std::optional<std::string>& json)
        {
            if (answered)
                return;
            answered = true;
            // No answer becomes a rejected promise. For a message relayed by JavascriptBridge, the
            // relay script's empty rejection function takes it and the page's callback is not
            // called.
            if (!json) {
                webkit_script_message_reply_return_error_message(reply, "no answer");
                return;
            }
            // The value has to be built in the context the message came from, which is why that
            // context is held along with the reply.
            JSCValue* value = jsc_value_new_from_json(context, json->c_str());
            if (!value) {
                webkit_script_message_reply_return_error_message(reply, "no answer");
                return;
            }
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
        }
    };

    struct ScriptCall {
        // Expires with the engine. scriptDone checks it before calling `done`, so a `done` that
        // captured the engine's pointer is not run on a destroyed engine.
        std::weak_ptr<bool> alive;
        WebEngine::ScriptResult done;
    };

    // What the app throws from inside the engine's signals stops there.
    template <auto callback> constexpr auto guarded = &foundation::GuardedCallback<callback>::call;

} // namespace

// Nested in the engine so that plain static functions can reach its private state. What `data`
// points to depends on the connection: the engine for most signals, a Channel for page messages, a
// ScriptCall for script results.
struct WebKitEngine::Signals {
    // Asks the client about a navigation and gives WebKit the answer before returning. TRUE tells
    // WebKit that the decision was handled here; FALSE leaves it to WebKit's default, as for
    // response decisions.
    static gboolean decidePolicy(
        WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision); // no new windows
            return TRUE;
        }
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
            return FALSE;
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        NavigationAction info;
        info.url = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
        info.type = navigationType(webkit_navigation_action_get_navigation_type(action));
        // The engine does not say which frame navigates. The app's own loads,
        // user navigations, redirects of a starting load and anything before
        // a document stands count as the main frame; a scripted load once a
        // document stands counts as a sub-frame.
        bool redirect = webkit_navigation_action_is_redirect(action);
        // The mark belongs to one navigation. It is read and cleared before the client is asked,
        // so an ask the client makes from inside the decision can set it again for its own load.
        const bool appNavigation = self->m_appNavigation;
        // For example, once a document stands, a script's load of type Other with no load under
        // way counts as a sub-frame; the same type arriving as a redirect between a load's start
        // and its commit counts as the main frame.
        info.mainFrame = appNavigation || info.type != NavigationType::Other || !self->m_committed
            || (redirect && self->m_provisional);
        self->m_appNavigation = false;
        // The count of asks is noted before the client runs; a different count afterwards shows
        // that the client asked for another page meanwhile.
        const unsigned asks = self->m_firstPaint->asks();
        const char* current = webkit_web_view_get_uri(self->m_view);
        // A main-frame navigation is its own main document; for a sub-frame it is the address of
        // the page shown around it.
        info.mainDocumentURL = info.mainFrame ? info.url : std::string(current ? current : "");
        // A decision that throws refuses: the engine would otherwise go ahead.
        // What the app asks of the engine while it decides (a retry, going
        // back) goes to the page after the answer (whenAnswered).
        const std::weak_ptr<bool> alive = self->m_alive;
        // The previous value is kept because decisions can nest, when the client's code lets
        // another one arrive. Only the outermost decision clears the flag and runs the queued
        // asks.
        const bool nested = std::exchange(self->m_deciding, true);
        bool allow = false;
        // With no client the navigation is allowed. If the client throws, `allow` keeps its
        // starting value, false.
        foundation::RunLoop::runGuarded(
            [&] { allow = !self->client() || self->client()->engineDecideNavigation(info); },
            "navigation policy");
        // The client may have destroyed the engine while deciding. From here `self` may not be
        // touched, but WebKit still needs its answer.
        if (alive.expired()) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        self->m_deciding = nested;
        self->m_linkTaps->decided(allow);
        if (allow) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
            // The app's page will not load, unless the app asked for another meanwhile.
            if (appNavigation && asks == self->m_firstPaint->asks())
                self->m_firstPaint->askEnded();
        }
        // Comes after use or ignore, so the queued asks reach the view only when this navigation
        // is settled.
        if (!nested)
            self->runAnswered();
        return TRUE;
    }

    // Returning no widget tells WebKit that no new view is made for a page that asks for a window.
    static GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    // A load goes from started through any redirects to committed and finished. In each case the
    // client is called last, after the flags and helpers are settled, because it may query the
    // engine or start another load from inside the call.
    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            self->m_firstPaint->loadStarted();
            self->m_linkTaps->loadStarted();
            self->m_provisional = true;
            self->m_failedThisLoad = false;
            self->m_documentComplete = false;
            if (self->client())
                self->client()->engineDidStartLoad();
            break;
        case WEBKIT_LOAD_REDIRECTED:
            break;
        case WEBKIT_LOAD_COMMITTED:
            // From the commit on, the new document stands: a redirect no longer marks a main-frame
            // load by itself, and scripted loads count as sub-frames. `m_committed` is not reset
            // by later loads.
            self->m_provisional = false;
            self->m_committed = true;
            self->m_firstPaint->loadCommitted();
            self->m_appPages->keepReachable();
            break;
        case WEBKIT_LOAD_FINISHED:
            self->m_provisional = false;
            // WebKit reports a load finished after it has failed, too. That finish is swallowed
            // here, so the client hears of the failure alone and the document is not taken for
            // complete.
            if (self->m_failedThisLoad) {
                self->m_failedThisLoad = false;
                break;
            }
            self->m_firstPaint->loadFinished();
            self->m_appPages->keepReachable();
            // The engine reports a main-frame load finished once the
            // document is complete and its load event has run.
            self->m_documentComplete = true;
            if (self->client())
                self->client()->engineDidFinishLoad();
            break;
        }
    }

    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        self->m_documentComplete = false;
        self->m_firstPaint->loadFailed();
        self->m_linkTaps->loadFailed();
        // One load reports one failure to the client. The mark lasts until the load's finish event
        // or the start of the next load.
        if (self->m_failedThisLoad)
            return TRUE;
        self->m_failedThisLoad = true;
        WebError failure { errorCode(error), error ? error->message : "", uri ? uri : "" };
        if (self->client())
            self->client()->engineDidFailLoad(failure);
        return TRUE; // no error page of the engine's own
    }

    // A rejected certificate comes by a signal of its own. It shares the failure mark with
    // loadFailed, so whichever comes first is the one reported.
    static gboolean tlsFailed(
        WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        self->m_firstPaint->loadFailed();
        self->m_linkTaps->loadFailed();
        if (self->m_failedThisLoad)
            return TRUE;
        self->m_failedThisLoad = true;
        WebError failure { WebError::kServerCertificateUntrusted, "certificate not trusted", uri ? uri : "" };
        if (self->client())
            self->client()->engineDidFailLoad(failure);
        return TRUE;
    }

    // A property notification carries no value, so the title is read back through title(), which
    // turns a missing one into an empty string.
    static void titleChanged(GObject*, GParamSpec*, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        if (self->client())
            self->client()->engineTitleChanged(self->title());
    }

    static void progressChanged(GObject*, GParamSpec*, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        if (self->client())
            self->client()->engineProgressChanged(self->estimatedProgress());
    }

    // The data of one message signal connection. It holds the handler's name rather than the
    // handler, so a handler replaced later is found at the next message. The destructor's
    // disconnecting by `this` does not match this data; the weak flag is what keeps messages from
    // a destroyed engine.
    struct Channel {
        WebKitEngine* engine;
        std::string name;
        std::weak_ptr<bool> alive;
    };
    // GLib calls this when the connection goes away, which is when the channel allocated in
    // setMessageHandler is freed.
    static void freeChannel(gpointer data, GClosure*) { delete static_cast<Channel*>(data); }

    static gboolean message(
        WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
    {
        auto* channel = static_cast<Channel*>(data);
        if (channel->alive.expired())
            return FALSE;
        WebKitEngine* self = channel->engine;
        // An undefined value, or one with no JSON form, reaches the handler as the text "null".
        std::string json = "null";
        if (value && !jsc_value_is_undefined(value)) {
            char* text = jsc_value_to_json(value, 0);
            if (text)
                json = text;
            g_free(text);
        }
        // Shared, because the reply function given to the handler can be copied and kept. When the
        // last copy goes unanswered, the destructor answers the page.
        auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
        auto it = self->m_handlers.find(channel->name);
        if (it == self->m_handlers.end() || !it->second)
            return TRUE; // dropping `pending` answers nothing
        // A copy is called, since the handler may replace or remove itself in `m_handlers` while
        // it runs.
        auto handler = it->second;
        // Bound rather than captured: a closure here, inline in Signals, may not hold a file-local type.
        // The handler reads the page's JSON; what it throws stops here, inside the engine's signal.
        foundation::RunLoop::runGuarded(
            std::bind_front(handler, json, std::bind_front(&PendingReply::answer, pending)),
            "page-bridge handler");
        // TRUE says the reply is taken care of, now or later.
        return TRUE;
    }

    // Ends both evaluateJavaScript and the script of loadURLInPlace, and owns the ScriptCall made
    // there. The result is fetched and freed even when the engine is gone; only the call to `done`
    // is skipped then.
    static void scriptDone(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        bool alive = !call->alive.expired();
        std::optional<std::string> json;
        std::string message;
        if (value) {
            if (jsc_value_is_undefined(value)) {
                json = "null";
            } else {
                char* text = jsc_value_to_json(value, 0);
                // A function, for instance, has no JSON form; it is reported as "null" and not as
                // a failure.
                json = text ? text : "null";
                g_free(text);
            }
            g_object_unref(value);
        } else {
            message = error ? error->message : "script failed";
        }
        if (error)
            g_error_free(error);
        // Success passes JSON and an empty error text; failure passes no JSON and a message.
        // loadURLInPlace tells the two apart by the error text.
        if (alive && call->done)
            call->done(std::move(json), std::move(message));
    }

    // The offscreen window drew part of the page into its surface.
    static gboolean damaged(GtkWidget*, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        // Until the first drawing picture() gives no surface, so the flag is set before the client
        // is told to look.
        self->m_drawn = true;
        if (self->client())
            self->client()->enginePictureChanged();
        // FALSE lets GTK's own handling of the event go on.
        return FALSE;
    }

    // An app's ask that started no load (refused, or a jump within the page) ends.
    static void loadingChanged(GObject*, GParamSpec*, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        if (!webkit_web_view_is_loading(self->m_view))
            self->m_firstPaint->askEnded();
    }

    static void historyChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer data)
    {
        static_cast<WebKitEngine*>(data)->m_appPages->keepReachable();
    }
};

// What the app asks while it decides a navigation goes to the page after the
// answer. WebKit turns a page's scheduled `location.replace` into a load that
// neither replaces nor adds a page of the history when a refusal of a
// navigation of that frame comes between its scheduling and its start: an
// in-place retry asked from the decision of the failure page's
// "http://reload/", refused just after, met that refusal whenever the page
// read the two together, as on a busy machine. After the answer, the refusal
// always comes first.
void WebKitEngine::whenAnswered(std::function<void()> ask)
{
    // During a decision the ask waits and decidePolicy runs it later, in the order asked;
    // otherwise it runs before this returns. Asks therefore hold their arguments by value.
    if (m_deciding) {
        m_asked.push_back(std::move(ask));
        return;
    }
    ask();
}

void WebKitEngine::runAnswered()
{
    const std::weak_ptr<bool> alive = m_alive;
    // The list is taken out first, so that anything queued while these run goes to a fresh list
    // and not into the one being walked.
    auto asked = std::exchange(m_asked, {});
    for (auto& ask : asked) {
        // An ask can start work that ends with the engine destroyed; the remaining asks capture
        // `this` and are then dropped.
        if (alive.expired())
            return;
        ask();
    }
}

void WebKitEngine::appStartsNavigation()
{
    // decidePolicy takes this mark with the next navigation it sees. The load methods call this
    // before whenAnswered, not inside the queued ask, so a decision under way sees that a new page
    // was asked for and does not end the wait for it.
    m_appNavigation = true;
    m_firstPaint->asked();
}

// Two sources count: a page the app asked for, and a tap that m_linkTaps still waits on.
bool WebKitEngine::awaitsFirstPaint() const { return m_firstPaint->awaits() || m_linkTaps->awaits(); }
bool WebKitEngine::drewContent() const { return m_firstPaint->drewContent(); }

bool WebKitEngine::isAvailable()
{
    // GTK is initialised once per process and the result is kept for later calls.
    static bool available = gtk_init_check(nullptr, nullptr);
    return available;
}

WebKitEngine::WebKitEngine(WebProcess process)
    : m_alive(std::make_shared<bool>(true))
{
    // Called for its effect: GTK has to be initialised before any widget is made.
    isAvailable();
    // Before anything of the engine starts, so all of it sees the home's folders.
    WebKitWebContext* context = WebKitHome::context();
    m_content = webkit_user_content_manager_new();
    m_settings = webkit_settings_new();
    // Together with decidePolicy and create, this keeps a page from opening windows.
    webkit_settings_set_javascript_can_open_windows_automatically(m_settings, FALSE);
    // Content follows a dragging finger step by step, with no easing of its own.
    webkit_settings_set_enable_smooth_scrolling(m_settings, FALSE);
    // Drawn without compositing: each frame reaches the app before what the
    // page says after it, so its first content is in the picture when the
    // page tells of it (composited, it came 1-2 s after on a busy machine).
    webkit_settings_set_hardware_acceleration_policy(m_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Its own scripts, message handlers and settings, in the web process of
    // the home's other views; a related view brings its context along. A
    // view of its own is related to none and none is made related to it.
    const bool shares = process == WebProcess::Shared;
    WebKitWebView* related = shares ? WebKitHome::viewToShareWith(context) : nullptr;
    m_view = WebKitViewLeftovers::make([&] {
        // Just one of the two properties is given: a related view to share with, or the context
        // when there is none.
        return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, related ? "related-view" : "web-context",
            related ? static_cast<gpointer>(related) : static_cast<gpointer>(context), "user-content-manager",
            m_content, "settings", m_settings, nullptr));
    });
    if (shares)
        WebKitHome::addSharedView(m_view);
    m_appPages = std::make_unique<WebKitAppPages>(m_view);
    m_widget = GTK_WIDGET(m_view);
    // Takes over the widget's floating reference, so the view survives its removal from the
    // offscreen window until the destructor lets go of it.
    g_object_ref_sink(m_widget);
    // One cancellable serves the scripts run here and the helpers, so the destructor can end their
    // pending work with a single call.
    m_cancellable = g_cancellable_new();
    m_offscreen = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(m_offscreen), m_widget);
    // Sized before it is shown, so the first layout already has the right size and zoom. It needs
    // the view, the widget and the offscreen window to exist.
    fitSize();
    gtk_widget_show_all(m_offscreen);
    g_signal_connect(m_offscreen, "damage-event", G_CALLBACK(guarded<&Signals::damaged>), this);

    m_input = std::make_unique<WebKitInput>(m_view, m_offscreen, m_cancellable);
    // The client is looked up when the callback runs, not now: it is set only after construction.
    m_firstPaint = std::make_unique<WebKitFirstPaint>(m_view, m_offscreen, m_content, m_cancellable, [this] {
        if (client())
            client()->enginePictureChanged();
    });
    m_linkTaps = std::make_unique<WebKitLinkTaps>(m_view, m_content, m_cancellable, [this] {
        if (client())
            client()->enginePictureChanged();
    });

    // Connected without the guard, because this callback guards the client's decision itself and
    // has to turn a throw into a refusal.
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(Signals::decidePolicy), this);
    g_signal_connect(m_view, "create", G_CALLBACK(guarded<&Signals::create>), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(guarded<&Signals::loadChanged>), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(guarded<&Signals::loadFailed>), this);
    g_signal_connect(m_view, "load-failed-with-tls-errors", G_CALLBACK(guarded<&Signals::tlsFailed>), this);
    g_signal_connect(m_view, "notify::title", G_CALLBACK(guarded<&Signals::titleChanged>), this);
    g_signal_connect(
        m_view, "notify::estimated-load-progress", G_CALLBACK(guarded<&Signals::progressChanged>), this);
    g_signal_connect(m_view, "notify::is-loading", G_CALLBACK(guarded<&Signals::loadingChanged>), this);
    // The back-forward list is an object of its own, so the destructor disconnects from it
    // separately.
    g_signal_connect(webkit_web_view_get_back_forward_list(m_view), "changed",
        G_CALLBACK(guarded<&Signals::historyChanged>), this);
}

WebKitEngine::~WebKitEngine()
{
    // First of all, so that whatever the following steps set off finds the engine gone: script
    // results and page messages check this flag.
    m_alive.reset();
    WebKitHome::removeView(m_view);
    g_cancellable_cancel(m_cancellable);
    // Disconnected before the helpers go and before loading is stopped. Stopping a load can report
    // a failure, and loadFailed would then use helpers that no longer exist.
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_offscreen, this);
    g_signal_handlers_disconnect_by_data(m_content, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(m_view), this);
    for (auto& [name, handler] : m_handlers)
        webkit_user_content_manager_unregister_script_message_handler_in_world(
            m_content, name.c_str(), kIsolatedWorld);
    // The helpers hold pointers to the view and its content manager, so they are released while
    // both are still there.
    m_linkTaps.reset();
    m_firstPaint.reset();
    m_appPages.reset();
    webkit_web_view_stop_loading(m_view);
    // Taken out of its window first, because destroying a GTK container destroys its children with
    // it.
    if (GtkWidget* parent = gtk_widget_get_parent(m_widget))
        gtk_container_remove(GTK_CONTAINER(parent), m_widget);
    gtk_widget_destroy(m_offscreen);
    gtk_widget_destroy(m_widget);
    WebKitViewLeftovers::viewDestroyed(m_view);
    // The engine's own reference goes last; the steps above still use the view.
    g_object_unref(m_widget);
    g_object_unref(m_content);
    g_object_unref(m_settings);
    g_object_unref(m_cancellable);
}

void WebKitEngine::loadRequest(const WebRequest& request)
{
    appStartsNavigation();
    whenAnswered([this, request] {
        WebKitURIRequest* uriRequest = webkit_uri_request_new(request.url.c_str());
        if (!request.headers.empty()) {
            // WebKit has no header table for a request that is not HTTP, and the headers are then
            // left out. Each name replaces a value already set under it.
            if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest))
                for (const auto& [name, value] : request.headers)
                    soup_message_headers_replace(headers, name.c_str(), value.c_str());
        }
        webkit_web_view_load_request(m_view, uriRequest);
        g_object_unref(uriRequest);
    });
}

void WebKitEngine::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    appStartsNavigation();
    whenAnswered([this, html, baseURL] {
        // A null base address makes WebKit use about:blank as the page's address.
        webkit_web_view_load_html(m_view, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    });
}

void WebKitEngine::loadAppPage(const std::string& html, const std::string& url)
{
    // A navigation of its own, unlike an HTML string: it adds a page to the history.
    m_appPages->add(url, html);
    appStartsNavigation();
    whenAnswered([this, url] { webkit_web_view_load_uri(m_view, url.c_str()); });
}

void WebKitEngine::loadURLInPlace(const std::string& url)
{
    // The page shown goes to the address itself, replacing its own entry of
    // the history; where no page could (no script ran, no load started), the
    // address loads as a new page.
    appStartsNavigation();
    whenAnswered([this, url] {
        // Dumping the address as JSON makes it a quoted script literal: a"b becomes "a\"b", so a
        // quote in it cannot end the string.
        const std::string script = "location.replace(" + foundation::Value(url).dump() + ")";
        auto* call = new ScriptCall { m_alive, [this, url](std::optional<std::string>, std::string error) {
                                         // An empty error means the script ran. With an error, a
                                         // load already under way is left alone; only otherwise is
                                         // the address loaded as a new page, which counts as a new
                                         // ask.
                                         if (error.empty() || webkit_web_view_is_loading(m_view))
                                             return;
                                         appStartsNavigation();
                                         webkit_web_view_load_uri(m_view, url.c_str());
                                     } };
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
            kIsolatedWorld, nullptr, m_cancellable, Signals::scriptDone, call);
    });
}

void WebKitEngine::reload()
{
    appStartsNavigation();
    whenAnswered([this] { webkit_web_view_reload(m_view); });
}

void WebKitEngine::stopLoading()
{
    // Starts no page, so no ask is marked. It still queues during a decision, which keeps it in
    // order with loads asked for before it.
    whenAnswered([this] { webkit_web_view_stop_loading(m_view); });
}

bool WebKitEngine::canGoBack() const { return webkit_web_view_can_go_back(m_view); }

void WebKitEngine::goBack()
{
    // Checked before the ask is marked; otherwise a wait would begin for a page that never starts.
    if (!canGoBack())
        return;
    appStartsNavigation();
    whenAnswered([this] { webkit_web_view_go_back(m_view); });
}

bool WebKitEngine::isLoading() const { return webkit_web_view_is_loading(m_view); }

void WebKitEngine::scrollContentTo(double x, double y) { m_input->scrollContentTo(x, y); }

std::string WebKitEngine::url() const
{
    const char* uri = webkit_web_view_get_uri(m_view);
    // WebKit gives null while the view has no address; callers get an empty string.
    return uri ? uri : "";
}

std::string WebKitEngine::title() const
{
    const char* title = webkit_web_view_get_title(m_view);
    return title ? title : "";
}

double WebKitEngine::estimatedProgress() const { return webkit_web_view_get_estimated_load_progress(m_view); }

void WebKitEngine::evaluateJavaScript(const std::string& script, ScriptResult done)
{
    // Handed over to scriptDone, which frees it on success, failure or cancelling alike. The null
    // world passed below is the page's own, unlike the isolated one loadURLInPlace uses.
    auto* call = new ScriptCall { m_alive, std::move(done) };
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
        nullptr, m_cancellable, Signals::scriptDone, call);
}

std::string WebKitEngine::defaultUserAgent() const
{
    static std::string agent = [] {
        // Read from fresh settings, because `m_settings` may carry a custom agent. The text is
        // kept for all engines after the first call.
        WebKitSettings* settings = webkit_settings_new();
        std::string text = webkit_settings_get_user_agent(settings);
        g_object_unref(settings);
        return text;
    }();
    return agent;
}

void WebKitEngine::setCustomUserAgent(const std::string& userAgent)
{
    // Null makes WebKit go back to its own user agent.
    webkit_settings_set_user_agent(m_settings, userAgent.empty() ? nullptr : userAgent.c_str());
}

void WebKitEngine::addIsolatedScript(WebKitUserContentManager* content, const char* source)
{
    // The null lists limit the script to no addresses: it runs on every page's top frame. The
    // content manager holds its own reference, so the local one is released.
    WebKitUserScript* script = webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kIsolatedWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void WebKitEngine::addUserScript(const std::string& source, ScriptWorld world)
{
    if (world == ScriptWorld::Isolated) {
        addIsolatedScript(m_content, source.c_str());
        return;
    }
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, script);
    webkit_user_script_unref(script);
}

void WebKitEngine::removeAllUserScripts()
{
    // This also removes the scripts the helpers placed in the same manager, so both are put back
    // at once. Without them the first-paint and link-tap helpers would hear nothing from pages
    // loaded later.
    webkit_user_content_manager_remove_all_scripts(m_content);
    m_firstPaint->addReportScript();
    m_linkTaps->addListenScript();
}

void WebKitEngine::setMessageHandler(const std::string& name, MessageHandler handler)
{
    auto it = m_handlers.find(name);
    // An empty handler unregisters the name; for an unknown name nothing happens.
    if (!handler) {
        if (it != m_handlers.end()) {
            webkit_user_content_manager_unregister_script_message_handler_in_world(
                m_content, name.c_str(), kIsolatedWorld);
            m_handlers.erase(it);
        }
        return;
    }
    // Registering and connecting happen only for a name not yet held. For a known name just the
    // stored function changes, since a second connection would deliver each message twice.
    if (it == m_handlers.end()) {
        webkit_user_content_manager_register_script_message_handler_with_reply(
            m_content, name.c_str(), kIsolatedWorld);
        // The name after "::" limits the connection to messages posted to that one handler.
        std::string signal = "script-message-with-reply-received::" + name;
        g_signal_connect_data(m_content, signal.c_str(), G_CALLBACK(Signals::message),
            new Signals::Channel { this, name, m_alive }, Signals::freeChannel, GConnectFlags(0));
    }
    m_handlers[name] = std::move(handler);
}

void WebKitEngine::setSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    fitSize();
}

void WebKitEngine::fitSize()
{
    // The page is laid out at the view's size in points but drawn at the
    // screen's pixel density, so it is as sharp as the views around it.
    const double density = std::clamp(ui::Screen::main().scale(), 1.0, 4.0);
    // At density 1.5, a view of 375 by 667 points gives 562.5 by 1000.5, rounded to 563 by 1001
    // pixels; the zoom of 1.5 set below keeps the layout about 375 points wide.
    const int width = static_cast<int>(std::lround(m_width * density));
    const int height = static_cast<int>(std::lround(m_height * density));
    if (density == m_density && width == m_pixelWidth && height == m_pixelHeight)
        return;
    m_density = density;
    m_pixelWidth = width;
    m_pixelHeight = height;
    webkit_web_view_set_zoom_level(m_view, density);
    gtk_widget_set_size_request(m_widget, width, height);
    gtk_window_resize(GTK_WINDOW(m_offscreen), width, height);
}

WebEngine::Picture WebKitEngine::picture() const
{
    Picture picture;
    // The surface belongs to the offscreen window and is not to be freed by the caller.
    if (m_drawn)
        picture.surface = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(m_offscreen));
    picture.density = m_density > 0 ? m_density : 1;
    return picture;
}

void WebKitEngine::touchDown(double x, double y) { m_linkTaps->touchDown(x, y); }

void WebKitEngine::sendPointer(PointerAction action, double x, double y)
{
    // The page gets the release before m_linkTaps is told of the tap, so the tap is noted once its
    // input is on the way.
    m_input->sendPointer(action, x, y);
    if (action == PointerAction::Release)
        m_linkTaps->tapped();
}
void WebKitEngine::sendScroll(double x, double y, double dx, double dy) { m_input->sendScroll(x, y, dx, dy); }
void WebKitEngine::sendDrag(double x, double y, double dx, double dy) { m_input->sendDrag(x, y, dx, dy); }
void WebKitEngine::sendKey(const ui::KeyEvent& key) { m_input->sendKey(key); }
void WebKitEngine::setFocused(bool focused) { m_input->setFocused(focused); }

} // namespace web
