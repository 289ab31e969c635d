// A tap on a root tab to the first frame the window shows with the change
// (the tab selected, and for a web page its loading sign), in the real GTK
// window: the first web page of a run (书城), a later one (分类), against a
// native tab switch (back to 书架) in the same run; and the lift of a finger
// that rested on a link inside a page (书城's 完本) to the first frame with
// the sign. Each run is a fresh
// process with a fresh home, so its first web page is the engine's first;
// the tap comes a while after the app's first frame, as a user's would. Taps
// are button events put in GDK's queue for the window's drawing area, so
// they take the window's own path to the app; each frame after a tap is read
// back from the X server and looked at. Ratios are the medians of each run's
// own ratio.
//
//   xvfb-run -a build/release/bench/taps/bench_taps [--runs N] [--pause SECONDS] [--cold]
//
// --cold leaves the engine's warm-up out, so the first web page starts the
// engine itself.
#include "app/AppDelegate.h"
#include "app/RCBookViewController.h"
#include "bench/support/AppProcess.h"
#include "bench/support/Median.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/host/GtkHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/web/WebKitWarmUp.h"
#include "storepages/RCBookWebViewBaseViewController.h"
#include "tools/bookservice/BookService.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using benchsupport::median;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTabWidth = 375.0 / 4;
// Where the web pages sit between the bars, and the sign's square in their middle.
constexpr double kPageTop = 64, kPageBottom = 667 - 49;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Run {
public:
    explicit Run(host::GtkHost& window)
        : m_window(window)
        , m_area(gtk_bin_get_child(GTK_BIN(window.widget())))
    {
    }

    // Runs the loop for a while, as a user's eyes would.
    void pause(double seconds)
    {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end)
            g_main_context_iteration(nullptr, TRUE); // the window's tick wakes it every 16 ms
    }

    bool runUntil(const std::function<bool()>& done, double seconds = 60)
    {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() >= end)
                return false;
            g_main_context_iteration(nullptr, TRUE); // the window's tick wakes it every 16 ms
        }
        return true;
    }

    // Taps a tab and answers the milliseconds to the first frame that shows
    // it selected (and the loading sign over its web page when `web`); -1
    // when none did within a minute.
    double tapTab(int index, bool web)
    {
        const int painted = m_window.paintCount();
        const auto start = Clock::now();
        button(GDK_BUTTON_PRESS, (index + 0.5) * kTabWidth, 667 - 25);
        button(GDK_BUTTON_RELEASE, (index + 0.5) * kTabWidth, 667 - 25);
        return firstFrame(start, painted,
            [&](GdkPixbuf* shot) { return selectedTab(shot) == index && (!web || showsSign(shot)); });
    }

    // Taps a link of a web tab's page, brought into view, with a finger that
    // rests on it 0.1 s as a person's does; answers the milliseconds from the
    // lift to the first frame that shows the sign, -1 when none did.
    double tapLink(const std::shared_ptr<ui::ViewController>& tab, const std::string& selector)
    {
        auto page = webPageOf(tab);
        auto view = page ? page->bookWebView() : nullptr;
        if (!view)
            return -1;
        std::optional<std::string> answer;
        view->evaluateJavaScript("(function(){var e=document.querySelector('" + selector
                + "');if(!e)return null;e.scrollIntoView({block:'center'});"
                  "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()",
            [&](auto json, auto) { answer = json.value_or("null"); });
        if (!runUntil([&] { return answer.has_value(); }))
            return -1;
        const foundation::Value place = foundation::Value::parse(*answer, nullptr, false);
        if (!place.is_array() || place.size() != 2)
            return -1;
        const ui::Point at
            = view->convertPointTo({ place[0].get<double>(), place[1].get<double>() }, nullptr);
        pause(0.5);
        button(GDK_BUTTON_PRESS, at.x, at.y);
        pause(0.1);
        const int painted = m_window.paintCount();
        const auto start = Clock::now();
        button(GDK_BUTTON_RELEASE, at.x, at.y);
        return firstFrame(start, painted, [&](GdkPixbuf* shot) { return showsSign(shot); });
    }

    // A web tab's page has drawn its content and the loop has had its rest.
    bool waitForPage(const std::shared_ptr<ui::ViewController>& page)
    {
        auto web = webPageOf(page);
        const bool loaded = web && runUntil([&] {
            auto view = web->bookWebView();
            return view && view->hasDrawnContent() && !view->showsLoadingSign();
        });
        pause(0.5);
        return loaded;
    }

private:
    static std::shared_ptr<RCBookWebViewBaseViewController> webPageOf(
        const std::shared_ptr<ui::ViewController>& tab)
    {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(tab);
        return nav ? std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(nav->topViewController())
                   : nullptr;
    }

    // The milliseconds from `start` to the first frame painted after
    // `painted` that `shows` the change, each read back from the X server.
    double firstFrame(Clock::time_point start, int painted, const std::function<bool(GdkPixbuf*)>& shows)
    {
        int seen = painted;
        while (millisecondsSince(start) < 60000) {
            g_main_context_iteration(nullptr, TRUE);
            if (m_window.paintCount() == seen)
                continue;
            seen = m_window.paintCount();
            const double at = millisecondsSince(start);
            GdkPixbuf* shot = grab();
            const bool shown = shot && shows(shot);
            if (shot)
                g_object_unref(shot);
            if (shown)
                return at;
        }
        return -1;
    }

    void button(GdkEventType type, double x, double y)
    {
        GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(m_area)));
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = 1;
        event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        gdk_event_set_device(event, device);
        gdk_event_put(event);
        gdk_event_free(event);
    }

    // What the X server shows of the window now.
    GdkPixbuf* grab() const
    {
        gdk_display_sync(gdk_display_get_default());
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(m_window.widget()), &x, &y);
        return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 375, 667);
    }

    int scale(GdkPixbuf* shot) const { return std::max(1, gdk_pixbuf_get_width(shot) / 375); }

    std::tuple<int, int, int> colourAt(GdkPixbuf* shot, double x, double y) const
    {
        const int s = scale(shot);
        const guchar* p = gdk_pixbuf_get_pixels(shot) + int(y * s) * gdk_pixbuf_get_rowstride(shot)
            + int(x * s) * gdk_pixbuf_get_n_channels(shot);
        return { p[0], p[1], p[2] };
    }

    // The tab whose title and picture show the selected orange.
    int selectedTab(GdkPixbuf* shot) const
    {
        int best = -1, most = 8;
        for (int tab = 0; tab < 4; ++tab) {
            int orange = 0;
            for (double y = 667 - 47; y < 667 - 2; y += 1)
                for (double x = tab * kTabWidth + 4; x < (tab + 1) * kTabWidth - 4; x += 1) {
                    auto [r, g, b] = colourAt(shot, x, y);
                    orange += std::abs(r - 237) < 40 && std::abs(g - 148) < 40 && std::abs(b - 75) < 40;
                }
            if (orange > most) {
                most = orange;
                best = tab;
            }
        }
        return best;
    }

    // The sign's dark square, beside its spinner, in the middle of the page.
    bool showsSign(GdkPixbuf* shot) const
    {
        auto [r, g, b] = colourAt(shot, 375 / 2.0 - 30, (kPageTop + kPageBottom) / 2);
        return r < 128 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
    }

    host::GtkHost& m_window;
    GtkWidget* m_area;
};

int runChild(const std::filesystem::path& home, double pauseSeconds, bool warm)
{
    foundation::AppHome::setRoot(home);
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
    // As the program does: the engine outlives the window.
    web::WebKitWarmUp webEngine;
    host::GtkHost window;
    if (!window.open("bench")) {
        std::fprintf(stderr, "no display (run under xvfb-run)\n");
        return 1;
    }
    if (warm)
        window.afterFirstFrame = [&webEngine] { webEngine.start(); };
    AppDelegate::initialize();
    auto delegate = AppDelegate::shared();
    delegate->didFinishLaunchingWithOptions(foundation::Value());
    delegate->applicationDidBecomeActive();
    Run run(window);
    if (!run.runUntil([&] {
            return delegate->window()->rootViewController() == delegate->rootNavigationController()
                && delegate->bookViewController() && window.paintCount() > 0;
        })) {
        std::fprintf(stderr, "the shelf never showed\n");
        return 1;
    }
    run.pause(pauseSeconds);
    auto book = delegate->bookViewController();
    auto tabs = book->tabBarController()->viewControllers();
    const double first = run.tapTab(1, true);
    const bool firstLoaded = run.waitForPage(tabs[1]);
    const double link = run.tapLink(tabs[1], "a.entry[data-event=bookstore_finished]");
    const bool linkLoaded = run.waitForPage(tabs[1]);
    const double native = run.tapTab(0, false);
    run.pause(0.5);
    const double later = run.tapTab(2, true);
    const bool laterLoaded = run.waitForPage(tabs[2]);
    const double nativeAgain = run.tapTab(0, false);
    run.pause(0.5);
    if (!firstLoaded || !linkLoaded || !laterLoaded)
        std::fprintf(stderr, "a web page never loaded\n");
    std::printf("%.2f %.2f %.2f %.2f %.2f\n", first, native, later, nativeAgain, link);
    std::fflush(stdout);
    delegate.reset();
    book.reset();
    tabs.clear();
    AppDelegate::resetShared();
    window.close();
    ui::Application::shared().reset();
    return first < 0 || native < 0 || later < 0 || nativeAgain < 0 || link < 0 ? 1 : 0;
}

struct Times {
    double first = -1, native = -1, later = -1, nativeAgain = -1, link = -1;
};

Times runOnce(const std::string& self, const std::filesystem::path& home, double pauseSeconds, bool warm)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(self.c_str(), self.c_str(), "--child", home.c_str(), std::to_string(pauseSeconds).c_str(),
            warm ? "warm" : "cold", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Times times;
    if (std::sscanf(out.c_str(), "%lf %lf %lf %lf %lf", &times.first, &times.native, &times.later,
            &times.nativeAgain, &times.link)
            != 5
        || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "a run failed (status %d): %s\n", status, out.c_str());
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    benchsupport::setUpAppProcess();
    if (argc == 5 && std::string(argv[1]) == "--child")
        return runChild(argv[2], std::atof(argv[3]), std::string(argv[4]) == "warm");
    int runs = 7;
    double pauseSeconds = 1;
    bool warm = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--pause" && i + 1 < argc)
            pauseSeconds = std::max(0.0, std::atof(argv[++i]));
        else if (arg == "--cold")
            warm = false;
    }

    bookservice::BookService service(benchsupport::bookServiceData());
    if (!benchsupport::startBookService(service))
        return 1;
    const std::string self = benchsupport::selfPath();
    const auto base = std::filesystem::temp_directory_path() / ("bench-taps-" + std::to_string(getpid()));

    std::vector<double> first, later, link, native, firstRatio, laterRatio, linkRatio;
    for (int i = 0; i < runs; ++i) {
        const auto home = base / std::to_string(i);
        std::filesystem::create_directories(home);
        const Times t = runOnce(self, home, pauseSeconds, warm);
        if (t.first < 0 || t.native < 0 || t.later < 0 || t.nativeAgain < 0 || t.link < 0)
            continue;
        const double switchTime = (t.native + t.nativeAgain) / 2;
        std::printf("run %d: first web page %7.1f ms, later %7.1f ms, link %7.1f ms, native switch %6.1f / "
                    "%6.1f ms\n",
            i + 1, t.first, t.later, t.link, t.native, t.nativeAgain);
        first.push_back(t.first);
        later.push_back(t.later);
        link.push_back(t.link);
        native.push_back(switchTime);
        firstRatio.push_back(t.first / switchTime);
        laterRatio.push_back(t.later / switchTime);
        linkRatio.push_back(t.link / switchTime);
    }
    std::error_code error;
    std::filesystem::remove_all(base, error);
    service.stop();
    if (first.empty())
        return 1;
    std::printf(
        "tap to the first frame showing the change, %zu runs (medians), %.1f s after the first frame%s\n",
        first.size(), pauseSeconds, warm ? "" : ", engine not warmed up");
    std::printf("  native tab switch (书架)        %7.1f ms\n", median(native));
    std::printf("  first web page of a run (书城)  %7.1f ms  ratio %5.2f (goal < 2)\n", median(first),
        median(firstRatio));
    std::printf(
        "  a later web page (分类)         %7.1f ms  ratio %5.2f\n", median(later), median(laterRatio));
    std::printf("  a link inside a page (完本)     %7.1f ms  ratio %5.2f\n", median(link), median(linkRatio));
    return 0;
}
