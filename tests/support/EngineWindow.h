#pragma once

// The real engine of a web view seen from outside, through GTK: the
// offscreen window it draws the page in (found as the toplevel offscreen
// window whose surface is the view's picture), the frames of that window's
// clock, the page's own reports of its first content (heard on the page's
// message channel after the engine has heard them), and a hold of the
// window's redraws, so the view's picture lags the page.

#include "platform/web/WebKitFirstPaint.h"
#include "platform/web/WebView.h"

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace testsupport {

class EngineWindow {
public:
    // A report of the page's first content: the page's address and the
    // frame of the engine's clock it came at.
    struct Report {
        std::string url;
        long long frame = 0;
    };

    // The view has drawn once (`hasPicture()`), so its picture names the window.
    explicit EngineWindow(web::WebView& view)
    {
        cairo_surface_t* picture = view.engine().picture().surface;
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it && picture && !m_window; it = it->next)
            if (GTK_IS_OFFSCREEN_WINDOW(it->data)
                && gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(it->data)) == picture)
                m_window = GTK_WIDGET(g_object_ref(it->data));
        g_list_free(windows);
        GtkWidget* child = m_window ? gtk_bin_get_child(GTK_BIN(m_window)) : nullptr;
        if (!child || !WEBKIT_IS_WEB_VIEW(child))
            return;
        m_page = WEBKIT_WEB_VIEW(g_object_ref(child));
        m_content
            = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(m_page)));
        // Connected after the engine's own handler, so this one runs once the engine heard the report.
        g_signal_connect(m_content,
            (std::string("script-message-received::") + web::WebKitFirstPaint::kContentDrawnMessage).c_str(),
            G_CALLBACK(+[](WebKitUserContentManager*, gpointer, gpointer data) {
                static_cast<EngineWindow*>(data)->reported();
            }),
            this);
    }
    ~EngineWindow()
    {
        holdPicture(false);
        if (m_content) {
            g_signal_handlers_disconnect_by_data(m_content, this);
            g_object_unref(m_content);
        }
        if (m_page)
            g_object_unref(m_page);
        if (m_window)
            g_object_unref(m_window);
    }
    EngineWindow(const EngineWindow&) = delete;
    EngineWindow& operator=(const EngineWindow&) = delete;

    bool found() const { return m_content != nullptr; }

    // Holds the window's redraws (its updates frozen) until released.
    void holdPicture(bool hold)
    {
        GdkWindow* window = m_window ? gtk_widget_get_window(m_window) : nullptr;
        if (hold == m_held || !window)
            return;
        m_held = hold;
        if (hold)
            gdk_window_freeze_updates(window);
        else
            gdk_window_thaw_updates(window);
    }

    // The frames the window's clock has run.
    long long frames() const
    {
        GdkFrameClock* clock = m_window ? gtk_widget_get_frame_clock(m_window) : nullptr;
        return clock ? gdk_frame_clock_get_frame_counter(clock) : 0;
    }

    const std::vector<Report>& reports() const { return m_reports; }
    // The first report from the page at `url`, if any came.
    const Report* reportFrom(const std::string& url) const
    {
        for (const auto& report : m_reports)
            if (report.url == url)
                return &report;
        return nullptr;
    }
    // Runs at each report, as it comes.
    std::function<void(const Report&)> onReport;

private:
    void reported()
    {
        const char* url = webkit_web_view_get_uri(m_page);
        m_reports.push_back({ url ? url : "", frames() });
        if (onReport)
            onReport(m_reports.back());
    }

    GtkWidget* m_window = nullptr;
    WebKitWebView* m_page = nullptr;
    WebKitUserContentManager* m_content = nullptr;
    bool m_held = false;
    std::vector<Report> m_reports;
};

} // namespace testsupport
