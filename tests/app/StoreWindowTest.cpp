// The store pages in the real GTK window, driven by real mouse clicks and keys
// (xdotool) on an X server of the test's own, and checked on screenshots of
// that server's screen. Waits are on the app's state or on what the screen
// shows, with a generous bound only against a hang.
#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/GtkHost.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "shellui/APNotificationCenter.h"
#include "storepages/RCBookWebViewBaseViewController.h"
#include "tests/app/AppFixture.h"
#include "tests/app/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr double kGuardSeconds = 60; // only against a hang

bool run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    gint status = -1;
    GError* error = nullptr;
    bool ok = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
        nullptr, &status, &error);
    if (error)
        g_error_free(error);
    return ok && g_spawn_check_wait_status(status, nullptr);
}

class StoreWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(PrivateDisplay::start()) << "Xvfb did not start (bash scripts/setup installs it)";
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
        ASSERT_TRUE(window.open("store window test"));
        delegate = launch();
        ASSERT_TRUE(delegate);
        ASSERT_TRUE(waitFor([&] { return window.paintCount() > 0; }, kGuardSeconds));
    }
    void TearDown() override
    {
        delegate.reset();
        window.close();
        AppFixture::TearDown();
    }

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
    // A page's load has ended and the engine has drawn it.
    static bool loaded(const std::shared_ptr<RCBookWebViewBaseViewController>& page)
    {
        return page && page->progress() >= 1 && page->bookWebView() && !page->bookWebView()->isLoading()
            && page->bookWebView()->hasPicture();
    }

    // A real click of the mouse's first button at a screen point of the app.
    void click(ui::Point point)
    {
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(window.widget()), &x, &y);
        ASSERT_TRUE(run({ "xdotool", "mousemove", "--sync", std::to_string(x + int(point.x)),
            std::to_string(y + int(point.y)), "click", "1" }))
            << "xdotool failed (bash scripts/setup installs it)";
    }
    void clickTab(std::size_t index) { click({ 375.0 / 8 * double(2 * index + 1), 667 - 25 }); }
    bool waitForTab(std::size_t index)
    {
        return waitFor([&] { return tabs()->selectedIndex() == index; }, kGuardSeconds);
    }
    // Shows the store tab by a click and waits for its page.
    void showStore()
    {
        clickTab(1);
        ASSERT_TRUE(waitForTab(1));
        ASSERT_TRUE(waitFor([&] { return loaded(storePage()); }, kGuardSeconds))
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
    // Waits until a screenshot satisfies `looks`, repainting as it goes; keeps the last shot.
    bool screenShows(const std::function<bool(GdkPixbuf*)>& looks)
    {
        return waitFor(
            [&] {
                ui::Application::shared().setNeedsDisplay();
                if (last)
                    g_object_unref(last);
                last = grab();
                return last && looks(last);
            },
            kGuardSeconds);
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
        waitFor([&] { return answer.has_value(); }, kGuardSeconds);
        return answer.value_or("");
    }

    host::GtkHost window;
    std::shared_ptr<AppDelegate> delegate;
    GdkPixbuf* last = nullptr;

public:
    ~StoreWindowTest() override
    {
        if (last)
            g_object_unref(last);
    }
};

// A store page with a plain look, so what lies over it is plain to see: a
// blue band at its top, then pale blue, and a text field.
constexpr const char* kPlainPage
    = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>书城</title></head>
<body style="margin:0;background:#e0f0ff"><div style="height:10px;background:#0000ff"></div>
<input id="field" style="margin:40px 20px;width:300px;height:40px;font-size:20px">
<div style="height:2000px"></div></body></html>)";

bool near(std::tuple<int, int, int> a, std::tuple<int, int, int> b, int tolerance = 24)
{
    return std::abs(std::get<0>(a) - std::get<0>(b)) <= tolerance
        && std::abs(std::get<1>(a) - std::get<1>(b)) <= tolerance
        && std::abs(std::get<2>(a) - std::get<2>(b)) <= tolerance;
}

TEST_F(StoreWindowTest, withTheStoreTabShownAClickOnEachTabBarItemSwitchesTabs)
{
    for (std::size_t target : { 0u, 2u, 3u, 1u }) {
        SCOPED_TRACE(target);
        showStore();
        clickTab(target);
        ASSERT_TRUE(waitForTab(target));
        ASSERT_FALSE(tabs()->tabBar()->isHidden());
    }
}

TEST_F(StoreWindowTest, aStorePageStartsBelowTheNavigationBarAndLeavesTheTabBarInPlace)
{
    service().queueReply("preference.index", bookservice::ScriptedReply::text(kPlainPage));
    showStore();
    auto webView = storePage()->bookWebView();
    ui::Rect frame = webView->convertRectTo(webView->bounds(), nullptr);
    EXPECT_EQ(frame.origin, (ui::Point { 0, 64 }));
    EXPECT_EQ(frame.size, (ui::Size { 375, 667 - 64 - 49 }));
    const std::tuple<int, int, int> blue { 0, 0, 255 }, pale { 224, 240, 255 };
    bool shown = screenShows([&](GdkPixbuf* shot) {
        return near(pixel(shot, 187, 66), blue) && near(pixel(shot, 187, 72), blue)
            && near(pixel(shot, 187, 80), pale, 8) && near(pixel(shot, 10, 600), pale, 8);
    });
    saveShot("window-store-page.png");
    ASSERT_TRUE(shown) << describe({ { 187, 66 }, { 187, 72 }, { 187, 80 }, { 10, 600 } });
    // The navigation bar above the page and the tab bar below it are the app's own.
    EXPECT_FALSE(near(pixel(last, 187, 60), blue)) << describe({ { 187, 60 } });
    EXPECT_TRUE(near(pixel(last, 2, 667 - 30), { 255, 255, 255 }, 6)) << describe({ { 2, 637 } });
}

TEST_F(StoreWindowTest, anIndicatorShownOverAStorePageIsVisible)
{
    service().queueReply("preference.index", bookservice::ScriptedReply::text(kPlainPage));
    showStore();
    // The page is on screen (wherever its top may be).
    const std::tuple<int, int, int> pale { 224, 240, 255 };
    ASSERT_TRUE(screenShows([&](GdkPixbuf* shot) { return near(pixel(shot, 187, 333), pale, 8); }))
        << describe({ { 187, 333 } });
    APNotificationCenter::showLoading();
    settle(0.5);
    // The indicator's dark square at the middle of the screen.
    auto darkSquare = [&](GdkPixbuf* shot) {
        int dark = 0;
        for (int y = 333 - 30; y < 333 + 30; ++y)
            for (int x = 187 - 30; x < 187 + 30; ++x) {
                auto [r, g, b] = pixel(shot, x, y);
                dark += r < 90 && g < 90 && b < 90 ? 1 : 0;
            }
        return dark > 60 * 60 / 2;
    };
    bool shown = screenShows(darkSquare);
    saveShot("window-store-indicator.png");
    EXPECT_TRUE(shown) << describe({ { 187, 333 }, { 160, 310 } });
    APNotificationCenter::hideLoading();
}

TEST_F(StoreWindowTest, fromTheStoreToABooksDetailPageAndBackEveryTabIsReachable)
{
    // Something of the page's own, not only a background, between the bars.
    auto showsAPage = [](GdkPixbuf* shot) {
        int inked = 0;
        for (int y = 64; y < 667 - 49; y += 2)
            for (int x = 0; x < 375; x += 2) {
                auto [r, g, b] = pixel(shot, x, y);
                inked += std::max({ r, g, b }) - std::min({ r, g, b }) > 40 || std::max({ r, g, b }) < 150;
            }
        return inked > 2000;
    };
    showStore();
    auto webView = storePage()->bookWebView();
    // The first book of the page's grid, where it is on screen.
    foundation::Value rect = foundation::Value::parse(evaluate(webView,
        "(function(){var r=document.querySelector('.grid-book').getBoundingClientRect();"
        "return {x:r.left+r.width/2,y:r.top+r.height/2};})()"));
    ASSERT_TRUE(rect.is_object()) << rect.dump();
    ui::Point book = webView->convertPointTo({ rect["x"].get<double>(), rect["y"].get<double>() }, nullptr);
    ASSERT_LT(book.y, 667 - 49);
    click(book);
    auto stack = tabStack(1);
    ASSERT_TRUE(waitFor([&] { return stack->viewControllers().size() == 2; }, kGuardSeconds));
    auto detail = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(stack->topViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitFor([&] { return loaded(detail); }, kGuardSeconds));
    settle(0.5);
    EXPECT_TRUE(screenShows(showsAPage)) << "the detail page is not drawn";
    saveShot("window-book-detail.png");

    std::shared_ptr<ui::View> button;
    for (const auto& item : detail->navigationItem().leftBarButtonItems())
        if (item->customView())
            button = item->customView();
    ASSERT_TRUE(button);
    click(button->convertPointTo({ button->bounds().midX(), button->bounds().midY() }, nullptr));
    ASSERT_TRUE(waitFor([&] { return stack->viewControllers().size() == 1; }, kGuardSeconds));
    settle(0.5);
    EXPECT_FALSE(tabs()->tabBar()->isHidden());
    EXPECT_TRUE(screenShows(showsAPage)) << "the store page is not drawn";
    saveShot("window-back-in-store.png");

    for (std::size_t target : { 0u, 1u, 2u, 3u, 0u }) {
        SCOPED_TRACE(target);
        clickTab(target);
        ASSERT_TRUE(waitForTab(target));
        settle(0.3);
    }
}

TEST_F(StoreWindowTest, typingInAPagesFieldGoesThroughTheInputMethod)
{
    service().queueReply("preference.index", bookservice::ScriptedReply::text(kPlainPage));
    showStore();
    auto webView = storePage()->bookWebView();
    // The field sits 50 to 90 points down the page.
    click(webView->convertPointTo({ 150, 70 }, nullptr));
    ASSERT_TRUE(waitFor(
        [&] { return evaluate(webView, "document.activeElement.id") == "\"field\""; }, kGuardSeconds));
    // Keys as typed, and a character composed by its code (the input method's own way).
    ASSERT_TRUE(run({ "xdotool", "type", "--delay", "0", "ab" }));
    ASSERT_TRUE(run({ "xdotool", "key", "--delay", "0", "ctrl+shift+u", "4", "e", "2", "d", "space" }));
    EXPECT_TRUE(
        waitFor([&] { return evaluate(webView, "document.getElementById('field').value") == "\"ab中\""; },
            kGuardSeconds))
        << evaluate(webView, "document.getElementById('field').value");
}

} // namespace
