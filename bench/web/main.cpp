// Opening a store tab to its loaded page, against a bare WebKitGTK view
// loading the same address; and a page-to-app bridge round trip, against an
// empty script-message round trip in a bare view. "first": the process's
// first store tab (its engine processes start) and a second one, each to its
// first drawing and to its loaded page.
#include "account/DUVOApplication.h"
#include "account/User.h"
#include "bench/support/Median.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/web/JavascriptBridge.h"
#include "platform/web/WebKitEngine.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/StorePages.h"
#include "tools/bookservice/BookService.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using benchsupport::median;

namespace {

// The run count is odd, so a sorted list of results has a true middle one; bare goes first in 11
// rounds and the app in 10.
constexpr int kRounds = 21;
// This count is both written into the page's script and used as the divisor of the per-trip
// figures, so the two can't drift apart.
constexpr int kTrips = 300;

const char* kPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>书城</title></head><body>"
                    "<h2>本周推荐</h2><p>山海行记</p><p>星河夜航</p><p>南窗小记</p></body></html>";

// Not owned: it points at the service local to main, which sets it before the first page is
// queued. It is null until then.
bookservice::BookService* g_service = nullptr;

// Queues a single reply, so every opening calls this once before it starts to load.
void queuePage() { g_service->queueReply("preference.index", bookservice::ScriptedReply::text(kPage)); }

// One bare web view in its own offscreen window. The load handler keeps a raw pointer to this
// object, so it must stay at one address for as long as the view lives; copying or moving it would
// leave the handler writing to the wrong place.
struct BareView {
    GtkWidget* window = gtk_offscreen_window_new();
    WebKitWebView* view = nullptr;
    bool finished = false;
    std::string answer;

    explicit BareView(WebKitUserContentManager* content = nullptr)
    {
        view = WEBKIT_WEB_VIEW(
            content ? webkit_web_view_new_with_user_content_manager(content) : webkit_web_view_new());
        // The same 375 by 603 as the view made in bridgeTrips, so both sides lay out an equal
        // area.
        gtk_widget_set_size_request(GTK_WIDGET(view), 375, 603);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show_all(window);
        // WebKit reports the finished event after a failed load too, so the flag means that
        // loading has ended, not that it succeeded. It is never reset: one BareView serves one
        // load.
        g_signal_connect(view, "load-changed",
            G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                if (event == WEBKIT_LOAD_FINISHED)
                    static_cast<BareView*>(data)->finished = true;
            }),
            this);
    }
    // The window holds the view as its child, so destroying the window releases both.
    ~BareView() { gtk_widget_destroy(window); }
};

double openBare(const std::string& url)
{
    // The timed body covers making the view, loading and, as bare leaves scope, tearing it down.
    // Medians over the rounds are taken in main.
    return benchsupport::medianMilliseconds(
        [&] {
            queuePage();
            BareView bare;
            webkit_web_view_load_uri(bare.view, url.c_str());
            foundation::RunLoop::runUntil([&] { return bare.finished; }, 30);
        },
        1);
}

double openTab(host::HeadlessHost& host)
{
    return benchsupport::medianMilliseconds(
        [&] {
            queuePage();
            auto tab = std::make_shared<RCBookStoreViewController>();
            host.keyWindow()->setRootViewController(DUVOBaseNavCtrl::make(tab));
            ui::Application::shared().layoutIfNeeded();
            foundation::RunLoop::runUntil([&] { return tab->progress() >= 1.0f; }, 30);
            // Taking the tab off the window is inside the timed body, as the bare view's
            // destruction is on the other side.
            host.keyWindow()->setRootViewController(nullptr);
        },
        1);
}

// Milliseconds from the tab's making to its page's first drawing (the end of
// its loading sign) and to its loaded page, for the process's first tab and a
// second one.
void firstLoads(host::HeadlessHost& host)
{
    // The order matters: the first pass has to be the process's first store tab, which is why main
    // calls this before any warm-up opening.
    for (const char* which : { "first tab (engine starting)", "second tab" }) {
        queuePage();
        const auto start = std::chrono::steady_clock::now();
        auto since = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        };
        auto tab = std::make_shared<RCBookStoreViewController>();
        host.keyWindow()->setRootViewController(DUVOBaseNavCtrl::make(tab));
        ui::Application::shared().layoutIfNeeded();
        bool signShown = false;
        // Stays -1, and is printed so, if the loading sign is never seen to come and go.
        double drawn = -1;
        foundation::RunLoop::runUntil(
            [&] {
                // The web view may not exist yet on early polls, which counts as no sign.
                auto view = tab->bookWebView();
                const bool sign = view && view->showsLoadingSign();
                signShown = signShown || sign;
                // Drawing is the first poll without the sign after one with it. For polls reading
                // no, yes, yes, no, the fourth sets the time; without signShown the first would,
                // before anything had been drawn.
                if (signShown && !sign && drawn < 0)
                    drawn = since();
                return drawn >= 0 && tab->progress() >= 1.0f;
            },
            60);
        std::printf("%-28s first drawing %7.0f ms, loaded %7.0f ms\n", which, drawn, since());
        host.keyWindow()->setRootViewController(nullptr);
    }
}

// The page sends `kTrips` messages one after another and writes the time into its title.
std::string tripPage(const std::string& send)
{
    // next() tests n before raising it, so with 300 trips calls 1 to 300 each send a message,
    // carrying n from 1 to 300, and call 301 writes the title. The send text must arrange for next
    // to run on the reply; that keeps one message in flight at a time.
    return "<html><body><script>function go(){var n=0,t0=performance.now();function next(){if(n++=="
        + std::to_string(kTrips) + "){document.title='ms:'+(performance.now()-t0);return;}" + send
        + "}next();}</script></body></html>";
}

double waitForTitle(const std::function<std::string()> title)
{
    // The title doubles as the result channel: the "ms:" prefix tells a finished run from an empty
    // or ordinary title.
    foundation::RunLoop::runUntil([&] { return title().rfind("ms:", 0) == 0; }, 60);
    std::string text = title();
    // Skips the three prefix characters, so "ms:45.2" gives 45.2; if the wait ran out, the result
    // is -1.
    return text.rfind("ms:", 0) == 0 ? std::atof(text.c_str() + 3) : -1;
}

double bridgeTrips(const std::string& base)
{
    auto view = web::WebView::make({ 0, 0, 375, 603 });
    auto bridge = web::JavascriptBridge::bridgeForWebView(view, nullptr);
    // The handler hands the data straight back, so the time is that of the message path and not of
    // work in the app.
    bridge->registerHandler("echo", [](const foundation::Value& data, auto respond) { respond(data); });
    view->loadHTMLString(tripPage("appBridge.callHandler('echo',{n:n},next);"), base);
    // A view that has not begun to load is also not loading, hence the second test for an address.
    foundation::RunLoop::runUntil([&] { return !view->isLoading() && !view->url().empty(); }, 30);
    // The condition is never true, so this just keeps the run loop turning for 0.2 seconds before
    // the trips begin; bareTrips does the same.
    foundation::RunLoop::runUntil([] { return false; }, 0.2);
    // The clock starts inside go(), which leaves the view's making and loading out of the figure.
    view->evaluateJavaScript("go()");
    return waitForTitle([&] { return view->title(); });
}

double bareTrips(const std::string& base)
{
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so no message can arrive unheard. The part after
    // "::" must equal the registered name.
    g_signal_connect(content, "script-message-with-reply-received::echo",
        G_CALLBACK(
            +[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
                webkit_script_message_reply_return_value(reply, value);
                // TRUE tells WebKit that the reply has been taken care of here.
                return TRUE;
            }),
        nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
    double result;
    {
        // The inner scope destroys the view before this function drops its own reference to the
        // content manager.
        BareView bare(content);
        std::string page = tripPage("window.webkit.messageHandlers.echo.postMessage({n:n}).then(next);");
        webkit_web_view_load_html(bare.view, page.c_str(), base.c_str());
        foundation::RunLoop::runUntil([&] { return bare.finished; }, 30);
        foundation::RunLoop::runUntil([] { return false; }, 0.2);
        webkit_web_view_evaluate_javascript(
            bare.view, "go()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        result = waitForTitle([&] {
            // WebKit gives a null title while the page has none, and a std::string can't be built
            // from null.
            const char* title = webkit_web_view_get_title(bare.view);
            return std::string(title ? title : "");
        });
    }
    g_object_unref(content);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    foundation::configureAllocator();
    // "trips": only the round trips, for profiling them alone; "first": first loads only.
    const bool tripsOnly = argc > 1 && std::string(argv[1]) == "trips";
    // Any other argument, or none, runs both comparisons in full.
    const bool firstOnly = argc > 1 && std::string(argv[1]) == "first";
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Warning);
    if (!web::WebKitEngine::isAvailable()) {
        std::fprintf(stderr, "no display (run under xvfb-run)\n");
        return 1;
    }
    auto home = std::filesystem::temp_directory_path() / ("bench-web-" + std::to_string(getpid()));
    // The process id in the name gives simultaneous runs separate homes; the directory is removed
    // at the end of a completed run.
    foundation::AppHome::setRoot(home);
    bookservice::BookService service(std::string(READER_SOURCE_DIR) + "/tools/bookservice/data");
    // A result of 0 means the service did not start.
    if (service.start() == 0) {
        std::fprintf(stderr, "cannot start the stand-in\n");
        return 1;
    }
    g_service = &service;
    // Has to precede the building of the store address below, because the environment outranks the
    // settings file and the built-in default. The final 1 replaces a value already present.
    setenv(foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key).c_str(),
        service.baseUrl().c_str(), 1);
    auto user = std::make_shared<User>();
    user->passid = 4242;
    DUVOApplication::sharedApplication().setUser(user);
    host::HeadlessHost host;
    std::string url = DUVORequest::bookStoreRequset().url;
    // Leaves before the warm-up, which would start the engine's processes and spoil the first-tab
    // figure.
    if (firstOnly) {
        firstLoads(host);
        service.stop();
        std::error_code error;
        std::filesystem::remove_all(home, error);
        return 0;
    }

    // Warm up the engine's processes once for each side.
    // The store tab installs the bridge's origins, so it opens once even for "trips".
    openBare(url);
    // Both warm-up times are discarded.
    openTab(host);
    // Each round measures both sides back to back, the order alternating from
    // round to round, and the figure is the median of the rounds' ratios: the
    // two sides of a ratio meet the same moment of the machine, and neither
    // always runs second, after the other's engine processes.
    std::vector<double> bare, tab, tabRatios, bridge, empty, tripRatios;
    for (int round = 0; round < kRounds; ++round) {
        const bool appFirst = round % 2 == 1;
        if (!tripsOnly) {
            double b = 0, t = 0;
            if (appFirst)
                t = openTab(host);
            // The bare side is always measured here; the tab's turn falls before it in odd rounds
            // and after it in even ones.
            b = openBare(url);
            if (!appFirst)
                t = openTab(host);
            bare.push_back(b);
            tab.push_back(t);
            tabRatios.push_back(t / b);
        }
        double r = 0, e = 0;
        if (appFirst)
            r = bridgeTrips(service.baseUrl());
        e = bareTrips(service.baseUrl());
        if (!appFirst)
            r = bridgeTrips(service.baseUrl());
        bridge.push_back(r);
        empty.push_back(e);
        tripRatios.push_back(r / e);
    }
    if (!tripsOnly) {
        std::printf("store tab opened to its loaded page, %d paired rounds\n", kRounds);
        std::printf("  bare WebKitGTK view       %8.1f ms (median)\n", median(bare));
        std::printf("  RCBookStoreViewController %8.1f ms (median)\n", median(tab));
        // Not the ratio of the two medians above. With bare 100, 200, 300 and tab 110, 180, 390
        // the rounds give 1.1, 0.9 and 1.3, so this prints 1.10, while the medians alone would
        // give 180 / 200 = 0.90.
        std::printf("  ratio tab / bare          %8.2f  (median of the rounds' ratios; goal <= 1.1)\n",
            median(tabRatios));
    }
    double e = median(empty), r = median(bridge);
    std::printf("%d page-to-app round trips, %d paired rounds\n", kTrips, kRounds);
    // Milliseconds for all trips become microseconds for one: 45 ms over 300 trips is 45 * 1000 /
    // 300 = 150 us.
    std::printf("  bare script message       %8.1f ms  (%6.1f us/trip, median)\n", e, e * 1000 / kTrips);
    std::printf("  bridge message            %8.1f ms  (%6.1f us/trip, median)\n", r, r * 1000 / kTrips);
    std::printf("  ratio bridge / bare       %8.2f  (median of the rounds' ratios; goal <= 1.2)\n",
        median(tripRatios));
    service.stop();
    std::error_code error;
    // The error_code form reports a failed removal without throwing, so cleaning up can't change
    // the exit code.
    std::filesystem::remove_all(home, error);
    return 0;
}
