// Tests of the app in the real GTK window: an X server of the test's own,
// real mouse clicks and keys (xdotool) and screenshots of that server's
// screen. Waits are on the app's state or on what the screen shows, with a
// guard (Guards.h) only against a hang.
#pragma once

#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/host/GtkHost.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/web/WebKitWarmUp.h"
#include "shellui/APNotificationCenter.h"
#include "storepages/RCBookWebViewBaseViewController.h"
#include "tests/app/AppFixture.h"
#include "tests/support/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Runs an outside tool (xdotool) to its end, within a bound: a tool that
// waits on the X server for something that never comes (a synced pointer
// move to a point the pointer cannot reach) is killed and the step fails
// with the command named, instead of holding the test to CTest's limit.
constexpr double kToolSeconds = 30;
inline ::testing::AssertionResult run(std::vector<std::string> args)
{
    std::string command;
    for (const auto& a : args)
        command += (command.empty() ? "" : " ") + a;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr,
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid, &error)) {
        std::string why = error ? error->message : "unknown error";
        if (error)
            g_error_free(error);
        return ::testing::AssertionFailure()
            << command << " did not start (" << why << "; bash scripts/setup installs xdotool)";
    }
    const auto deadline = guardDeadline(kToolSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            g_spawn_close_pid(pid);
            return ::testing::AssertionFailure()
                << command << " had not ended after " << guardSeconds(kToolSeconds) << " s";
        }
        usleep(2000);
    }
    g_spawn_close_pid(pid);
    if (!WIFEXITED(status))
        return ::testing::AssertionFailure() << command << " ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << command << " failed with exit code " << WEXITSTATUS(status);
    return ::testing::AssertionSuccess();
}

class WindowFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(PrivateDisplay::start()) << "Xvfb did not start (bash scripts/setup installs it)";
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
        // As the program does: the web engine starts after the first frame.
        if (startsWebEngine())
            window.afterFirstFrame = [this] { webEngine.start(); };
        ASSERT_TRUE(window.open("window test"));
        delegate = launch();
        ASSERT_TRUE(delegate);
        ASSERT_TRUE(waitFor([&] { return window.paintCount() > 0; }, "the window's first paint"));
    }
    void TearDown() override
    {
        delegate.reset();
        window.close();
        AppFixture::TearDown();
    }

    // A test that shows no web page starts no engine: its web process would
    // only take processor time from the test.
    virtual bool startsWebEngine() const { return true; }

    std::shared_ptr<ui::TabBarController> tabs() const
    {
        return delegate->bookViewController()->tabBarController();
    }
    std::shared_ptr<ui::NavigationController> tabStack(std::size_t index) const
    {
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs()->viewControllers()[index]);
    }
    std::shared_ptr<RCBookWebViewBaseViewController> storePage() const
    {
        return std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(
            delegate->bookViewController()->bookStoreViewController());
    }
    // A page's load has ended and the engine has drawn its content (not
    // only its background).
    static bool loaded(const std::shared_ptr<RCBookWebViewBaseViewController>& page)
    {
        return page && page->progress() >= 1 && page->bookWebView() && !page->bookWebView()->isLoading()
            && page->bookWebView()->hasDrawnContent();
    }

    // Where a point of the app is on the server's screen, in its pixels
    // (GTK's scale multiplies the window's points).
    std::pair<std::string, std::string> screenPixel(ui::Point point) const
    {
        const int scale = gdk_window_get_scale_factor(gtk_widget_get_window(window.widget()));
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(window.widget()), &x, &y);
        return { std::to_string(int((x + point.x) * scale)), std::to_string(int((y + point.y) * scale)) };
    }
    // xdotool's steps after the pointer is moved to `point`.
    void pointerAt(ui::Point point, std::vector<std::string> then)
    {
        auto [px, py] = screenPixel(point);
        // A synced move to where the pointer already is never returns.
        std::vector<std::string> args { "xdotool" };
        if (px + "," + py != m_pointer)
            args.insert(args.end(), { "mousemove", "--sync", px, py });
        args.insert(args.end(), then.begin(), then.end());
        m_pointer = px + "," + py;
        if (args.size() > 1)
            ASSERT_TRUE(run(args));
    }
    // A real click of the mouse's first button at a screen point of the app.
    void click(ui::Point point) { pointerAt(point, { "click", "1" }); }
    // The mouse's wheel turned `steps` notches down (up when negative) at a point.
    void wheel(ui::Point point, int steps)
    {
        for (int i = 0; i < std::abs(steps); ++i)
            pointerAt(point, { "click", steps > 0 ? "5" : "4" });
    }
    // A drag with the first button held, in `moves` steps; the button is let go at `to`.
    void drag(ui::Point from, ui::Point to, int moves = 8)
    {
        pointerAt(from, { "mousedown", "1" });
        for (int i = 1; i <= moves; ++i)
            pointerAt({ from.x + (to.x - from.x) * i / moves, from.y + (to.y - from.y) * i / moves }, {});
        pointerAt(to, { "mouseup", "1" });
    }
    // A click at the middle of a view on screen.
    void click(const ui::View& view) { click(host::HeadlessHost::centerOf(view)); }
    // Keys as typed on the keyboard, into whatever has the focus.
    void typeKeys(const std::string& text) { ASSERT_TRUE(run({ "xdotool", "type", "--delay", "0", text })); }
    void clickTab(std::size_t index) { click({ 375.0 / 8 * double(2 * index + 1), 667 - 25 }); }
    ::testing::AssertionResult waitForTab(std::size_t index)
    {
        return waitFor(
            [&] { return tabs()->selectedIndex() == index; }, "tab " + std::to_string(index) + " selected");
    }
    // Shows the store tab by a click and waits for its page.
    void showStore()
    {
        clickTab(1);
        ASSERT_TRUE(waitForTab(1));
        ASSERT_TRUE(waitFor([&] { return loaded(storePage()); }, "the store page's content drawn"))
            << (storePage() ? storePage()->progress() : -1);
    }

    // What the X server shows of the app's screen now, in points (scale 1).
    GdkPixbuf* grab()
    {
        window.pump();
        gdk_display_sync(gdk_display_get_default());
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(window.widget()), &x, &y);
        return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 375, 667);
    }
    static std::tuple<int, int, int> pixel(GdkPixbuf* shot, int x, int y)
    {
        const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot)
            + x * gdk_pixbuf_get_n_channels(shot);
        return { p[0], p[1], p[2] };
    }
    // Two whole repaints after the last change, so a shot is not of an older frame.
    void waitForRepaints()
    {
        settle(0.5);
        for (int i = 0; i < 2; ++i) {
            const int painted = window.paintCount();
            ui::Application::shared().setNeedsDisplay();
            EXPECT_TRUE(waitFor(
                [&] {
                    window.pump();
                    return window.paintCount() > painted;
                },
                "the window's repaint"));
        }
    }
    // Waits until a screenshot satisfies `looks`, repainting as it goes; keeps the last shot.
    bool screenShows(const std::function<bool(GdkPixbuf*)>& looks)
    {
        return waitFor([&] {
            ui::Application::shared().setNeedsDisplay();
            if (last)
                g_object_unref(last);
            last = grab();
            return last && looks(last);
        });
    }
    std::string describe(const std::vector<std::pair<int, int>>& points) const
    {
        std::string text;
        for (auto [x, y] : points) {
            auto [r, g, b] = pixel(last, x, y);
            text += std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(r) + " "
                + std::to_string(g) + " " + std::to_string(b) + "\n";
        }
        return text;
    }
    void saveShot(const std::string& name)
    {
        if (!last)
            return;
        EXPECT_TRUE(gdk_pixbuf_save(last, (home() / name).c_str(), "png", nullptr, nullptr));
        keepForReview(home() / name);
    }
    // Runs a script in a page and answers its JSON result.
    std::string evaluate(const std::shared_ptr<web::WebView>& view, const std::string& script)
    {
        std::optional<std::string> answer;
        view->evaluateJavaScript(script, [&](auto json, auto) { answer = json.value_or("null"); });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }, "the answer of " + script));
        return answer.value_or("");
    }

    // Where an element of the page is on screen, at its middle; (-1, -1) when it is not in the page.
    ui::Point placeOf(const std::shared_ptr<web::WebView>& view, const std::string& selector)
    {
        foundation::Value rect = foundation::Value::parse(evaluate(view,
            "(function(){var e=document.querySelector('" + selector
                + "');if(!e)return null;var r=e.getBoundingClientRect();"
                  "return {x:r.left+r.width/2,y:r.top+r.height/2};})()"));
        if (!rect.is_object())
            return { -1, -1 };
        return view->convertPointTo({ rect["x"].get<double>(), rect["y"].get<double>() }, nullptr);
    }

    // Moves the clock so slides and fades end. Not settle(): a web page
    // repaints without end, so draining the loop would not finish.
    void step(double seconds)
    {
        for (int i = 0; i < int(seconds * 10); ++i)
            advance(0.1);
        ui::Application::shared().layoutIfNeeded();
    }
    // Waits for `done`, moving the clock as it goes, then lets what slides end.
    bool until(const std::function<bool()>& done)
    {
        const bool happened = waitFor([&] {
            step(0.2);
            return done();
        });
        step(1);
        return happened;
    }
    std::shared_ptr<ui::ViewController> topOfRoot() const
    {
        return delegate->rootNavigationController()->topViewController();
    }
    // The button at the left of a page's bar (its back or menu button), or null.
    static std::shared_ptr<ui::View> backButton(const std::shared_ptr<ui::ViewController>& page)
    {
        for (const auto& item : page->navigationItem().leftBarButtonItems())
            if (item->customView())
                return item->customView();
        return nullptr;
    }
    // A button of an alert by its title.
    static std::shared_ptr<ui::View> alertButton(const ui::View& view, const std::string& title)
    {
        for (const auto& sub : view.subviews()) {
            if (auto button = std::dynamic_pointer_cast<ui::AlertButton>(sub);
                button && button->action().title == title)
                return button;
            if (auto found = alertButton(*sub, title))
                return found;
        }
        return nullptr;
    }

    web::WebKitWarmUp webEngine; // outlives the window that starts it
    host::GtkHost window;
    std::shared_ptr<AppDelegate> delegate;
    GdkPixbuf* last = nullptr;
    std::string m_pointer; // where the last click left the pointer

public:
    ~WindowFixture() override
    {
        if (last)
            g_object_unref(last);
    }
};

// The window at GTK's scale 1 or 2, the test's parameter. GDK reads the
// scale when it opens the display, once a process: each scale is a test of
// its own, and one that finds GTK open at another scale is skipped.
class ScaledWindowFixture : public WindowFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        if (!gdk_display_get_default())
            setenv("GDK_SCALE", std::to_string(GetParam()).c_str(), 1);
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (gdk_window_get_scale_factor(gtk_widget_get_window(window.widget())) != GetParam())
            GTEST_SKIP() << "GTK was opened at another scale in this process; run each scale on its own";
    }
    // The colour a screenshot shows at a point of the app.
    std::tuple<int, int, int> colourAt(GdkPixbuf* shot, ui::Point point) const
    {
        return pixel(shot, int(point.x * GetParam()), int(point.y * GetParam()));
    }
    std::string describeAt(const std::vector<ui::Point>& points) const
    {
        std::vector<std::pair<int, int>> pixels;
        for (auto p : points)
            pixels.emplace_back(int(p.x * GetParam()), int(p.y * GetParam()));
        return describe(pixels);
    }
};

inline std::string scaleName(const ::testing::TestParamInfo<int>& info)
{
    return "x" + std::to_string(info.param);
}

inline bool near(std::tuple<int, int, int> a, std::tuple<int, int, int> b, int tolerance = 24)
{
    return std::abs(std::get<0>(a) - std::get<0>(b)) <= tolerance
        && std::abs(std::get<1>(a) - std::get<1>(b)) <= tolerance
        && std::abs(std::get<2>(a) - std::get<2>(b)) <= tolerance;
}

} // namespace testsupport
