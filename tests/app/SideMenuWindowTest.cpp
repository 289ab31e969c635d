// The side menu in the real GTK window, driven by real mouse clicks
// (xdotool) on an X server of the test's own: opened from the shelf, its
// header and rows, the about page reached through my account and left again
// by the back buttons, and a web row of the book service's menu opened.
// Screenshots of each step are kept for people to look at.
#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/GtkHost.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SideMenuController.h"
#include "shellui/NavigationLook.h"
#include "sidemenu/DUVOAboutVCtrl.h"
#include "sidemenu/DUVOIndividualCenterVCtrl.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "storepages/DUVOLeftSideWebVCtrl.h"
#include "tests/app/AppFixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

constexpr double kMenuGuardSeconds = 60; // only against a hang

// An X server for this process alone, started before GTK opens the display.
class SideMenuDisplay {
public:
    static bool start()
    {
        static SideMenuDisplay display;
        return display.m_running;
    }
    ~SideMenuDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    SideMenuDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "600x800x24", "-nolisten", "tcp",
                nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (m_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        m_running = true;
    }
    pid_t m_pid = -1;
    bool m_running = false;
};

bool runXdotool(std::vector<std::string> args)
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

class SideMenuWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(SideMenuDisplay::start()) << "Xvfb did not start (bash scripts/setup installs it)";
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
        ASSERT_TRUE(window.open("side menu window test"));
        delegate = launch();
        ASSERT_TRUE(delegate);
        ASSERT_TRUE(waitFor([&] { return window.paintCount() > 0; }, kMenuGuardSeconds));
    }
    void TearDown() override
    {
        delegate.reset();
        window.close();
        AppFixture::TearDown();
    }

    // A real click of the mouse's first button on a view's centre.
    void click(const ui::View& view)
    {
        const ui::Point point = host::HeadlessHost::centerOf(view);
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(window.widget()), &x, &y);
        const std::string px = std::to_string(x + int(point.x)), py = std::to_string(y + int(point.y));
        // A synced move to where the pointer already is never returns.
        std::vector<std::string> args { "xdotool" };
        if (px + "," + py != m_pointer)
            args.insert(args.end(), { "mousemove", "--sync", px, py });
        args.insert(args.end(), { "click", "1" });
        m_pointer = px + "," + py;
        ASSERT_TRUE(runXdotool(args)) << "xdotool failed (bash scripts/setup installs it)";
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
        const bool happened = waitFor(
            [&] {
                step(0.2);
                return done();
            },
            kMenuGuardSeconds);
        step(1);
        return happened;
    }
    std::shared_ptr<ui::ViewController> topOfRoot() const
    {
        return delegate->rootNavigationController()->topViewController();
    }
    std::shared_ptr<DUVOLeftSideVCtrl> menu() const
    {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->sideMenuViewController()->leftMenuViewController());
        return nav ? std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(nav->viewControllers().front()) : nullptr;
    }
    // The back button of the page on show.
    std::shared_ptr<ui::View> backButton() const { return host.findByTag(NavigationLook::kEditButtonTag); }
    // What the X server shows of the app's screen now, in points.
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
    // Once the screen shows what `looks` wants (after the slides ended), the
    // shot is kept under `name`; false when it never does.
    bool shoot(const std::string& name, const std::function<bool(GdkPixbuf*)>& looks = nullptr)
    {
        step(1);
        GdkPixbuf* shot = nullptr;
        const bool shown = waitFor(
            [&] {
                ui::Application::shared().setNeedsDisplay();
                if (shot)
                    g_object_unref(shot);
                shot = grab();
                return shot && (!looks || looks(shot));
            },
            kMenuGuardSeconds);
        if (shot) {
            EXPECT_TRUE(gdk_pixbuf_save(shot, (home() / name).c_str(), "png", nullptr, nullptr));
            g_object_unref(shot);
            keepForReview(home() / name);
        }
        return shown;
    }

    host::GtkHost window;
    std::shared_ptr<AppDelegate> delegate;
    std::string m_pointer;
};

TEST_F(SideMenuWindowTest, theMenuOpensFromTheShelfLeadsToTheAboutPageAndBackAndOpensAWebRow)
{
    // The shelf's menu button, at the left of its bar.
    auto shelf = delegate->bookViewController()->bookshelfViewController();
    ASSERT_TRUE(shelf);
    const auto& items = shelf->navigationItem().leftBarButtonItems();
    ASSERT_FALSE(items.empty());
    auto item = items.back();
    ASSERT_TRUE(item && item->customView());
    click(*item->customView());
    ASSERT_TRUE(until([&] { return delegate->sideMenuViewController()->isMenuVisible(); }));
    auto left = menu();
    ASSERT_TRUE(left);
    // The service's menu replaces the built-in rows; its web row comes last.
    ASSERT_TRUE(until([&] { return host.findByText("新人礼包") != nullptr; }));
    EXPECT_FALSE(left->nameLabel()->text().empty());
    EXPECT_NE(left->coinLabel()->text().find("阅读币"), std::string::npos);
    EXPECT_TRUE(host.findByText("阅读记录"));
    shoot("sidemenu_window_menu.png");

    // My account, then the about page, then back twice to the open menu.
    auto mine = host.findByText("我的");
    ASSERT_TRUE(mine);
    click(*mine);
    ASSERT_TRUE(
        until([&] { return std::dynamic_pointer_cast<DUVOIndividualCenterVCtrl>(topOfRoot()) != nullptr; }));
    auto aboutRow = host.findByText("关于墨川");
    ASSERT_TRUE(aboutRow);
    click(*aboutRow);
    ASSERT_TRUE(until([&] { return std::dynamic_pointer_cast<DUVOAboutVCtrl>(topOfRoot()) != nullptr; }));
    shoot("sidemenu_window_about.png");
    for (int page = 0; page < 2; ++page) {
        auto back = backButton();
        ASSERT_TRUE(back) << "page " << page;
        const auto before = topOfRoot();
        click(*back);
        ASSERT_TRUE(until([&] { return topOfRoot() != before; }));
    }
    EXPECT_EQ(delegate->rootNavigationController()->viewControllers().size(), 1u);
    ASSERT_TRUE(delegate->sideMenuViewController()->isMenuVisible());

    // The web row: the book service's own page, loaded and drawn.
    auto webRow = host.findByText("新人礼包");
    ASSERT_TRUE(webRow);
    click(*webRow);
    ASSERT_TRUE(
        until([&] { return std::dynamic_pointer_cast<DUVOLeftSideWebVCtrl>(topOfRoot()) != nullptr; }));
    auto web = std::dynamic_pointer_cast<DUVOLeftSideWebVCtrl>(topOfRoot());
    // The engine loads and draws in real time.
    ASSERT_TRUE(waitFor(
        [&] {
            return web->progress() >= 1 && web->bookWebView() && !web->bookWebView()->isLoading()
                && web->bookWebView()->hasPicture();
        },
        kMenuGuardSeconds));
    EXPECT_EQ(web->title(), "新人礼包");
    // The page's orange banner under the bar.
    EXPECT_TRUE(shoot("sidemenu_window_web_row.png", [](GdkPixbuf* shot) {
        auto [r, g, b] = pixel(shot, 187, 120);
        return r > 200 && g < 200 && b < 150;
    })) << "the web row's page is not drawn";
}

} // namespace
