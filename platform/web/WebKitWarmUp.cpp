#include "platform/web/WebKitWarmUp.h"

#include "platform/foundation/RunLoop.h"
#include "platform/web/WebKitEngine.h"
#include "platform/web/WebKitHome.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace web {

WebKitWarmUp::~WebKitWarmUp()
{
    if (m_idle)
        g_source_remove(m_idle);
    if (m_view) {
        WebKitHome::removeView(m_view);
        gtk_widget_destroy(m_offscreen);
        g_object_unref(m_view);
    }
}

void WebKitWarmUp::start()
{
    if (m_step >= 0 || !WebKitEngine::isAvailable())
        return;
    m_step = 0;
    next();
}

void WebKitWarmUp::next()
{
    m_idle = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            auto* self = static_cast<WebKitWarmUp*>(data);
            self->m_idle = 0;
            foundation::RunLoop::runGuarded([self] { self->runStep(); }, "web engine warm-up");
            if (++self->m_step < kSteps)
                self->next();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void WebKitWarmUp::runStep()
{
    WebKitWebContext* context = WebKitHome::context();
    if (m_step == 0 || WebKitHome::viewToShareWith(context))
        return; // a page came first and started the process itself
    // The first view of a context costs most of a page's making, and starts
    // the web process the next views join.
    // Drawn without compositing, as the pages are, so the process it starts
    // sets up nothing the pages never use.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    m_view = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr)));
    g_object_unref(settings);
    m_offscreen = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(m_offscreen), GTK_WIDGET(m_view));
    WebKitHome::addSharedView(m_view);
    webkit_web_view_load_uri(m_view, "about:blank");
}

} // namespace web
