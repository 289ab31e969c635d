#pragma once

// The real engine of a web view seen from outside, through GTK: the
// offscreen window it draws the page in (found as the toplevel offscreen
// window whose surface is the view's picture), the frames of that window's
// clock, the page's own reports of its first content (heard on the page's
// message channel after the engine has heard them), a hold of the
// window's redraws, so the view's picture lags the page, and the address of
// the engine's history entry shown. `decideHeld` holds the web processes
// while the app decides a navigation.

#include "platform/web/WebKitFirstPaint.h"
#include "platform/web/WebView.h"
#include "tests/support/WebProcesses.h"

#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>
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

    // The address of the history's entry shown: what the engine loads to show
    // that entry again once its back-forward cache no longer holds the page.
    std::string shownEntry() const
    {
        WebKitBackForwardListItem* item = m_page
            ? webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(m_page))
            : nullptr;
        const char* url = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
        return url ? url : "";
    }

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

// Runs `act`, which leads `view` to a navigation to `address`, with the
// program's web processes held still (`HeldWebProcesses`) from the moment the
// app starts deciding that navigation until it has decided: what the app
// sends the page meanwhile (its asks, then its answer) reaches the page at
// once, as on a busy machine. The view's delegate decides as before.
inline ::testing::AssertionResult decideHeld(
    web::WebView& view, const std::string& address, const std::function<void()>& act)
{
    class HoldAtDecision : public web::WebViewDelegate {
    public:
        HoldAtDecision(std::shared_ptr<web::WebViewDelegate> page, std::string address)
            : m_page(std::move(page))
            , m_address(std::move(address))
        {
        }
        bool decided() const { return m_decided; }
        void release() { m_held.release(); }

        bool webViewShouldStartLoad(web::WebView& view, const web::NavigationAction& action) override
        {
            if (action.url == m_address && !m_decided) {
                m_decided = true;
                m_held.hold();
            }
            return m_page->webViewShouldStartLoad(view, action);
        }
        void webViewDidStartLoad(web::WebView& view) override { m_page->webViewDidStartLoad(view); }
        void webViewDidFinishLoad(web::WebView& view) override { m_page->webViewDidFinishLoad(view); }
        void webViewDidFailLoad(web::WebView& view, const web::WebError& error) override
        {
            m_page->webViewDidFailLoad(view, error);
        }
        void webViewTitleChanged(web::WebView& view, const std::string& title) override
        {
            m_page->webViewTitleChanged(view, title);
        }
        void webViewProgressChanged(web::WebView& view, double progress) override
        {
            m_page->webViewProgressChanged(view, progress);
        }

    private:
        std::shared_ptr<web::WebViewDelegate> m_page;
        std::string m_address;
        bool m_decided = false;
        HeldWebProcesses m_held;
    };

    auto page = view.delegate();
    if (!page)
        return ::testing::AssertionFailure() << "the view has no delegate";
    auto hold = std::make_shared<HoldAtDecision>(page, address);
    view.setDelegate(hold);
    act();
    auto decided = ::testing::Test::HasFatalFailure()
        ? ::testing::AssertionFailure() << "the navigation to " << address << " was not started"
        : waitFor([&] { return hold->decided(); }, "the decision of " + address);
    hold->release();
    view.setDelegate(page);
    return decided;
}

} // namespace testsupport
