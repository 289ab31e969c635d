// The web view and the bridge on the real engine (under Xvfb) and on the fake.
#include "platform/web/WebView.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "platform/web/WebKitFirstPaint.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/support/EngineWindow.h"
#include "tests/support/TestHome.h"
#include "tests/support/WebProcesses.h"
#include "tools/standin/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using foundation::Value;
using web::JavascriptBridge;
using web::WebView;

// A loopback port nobody listens on.
int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

struct Recorder : web::WebViewDelegate {
    std::vector<web::NavigationAction> decisions;
    std::vector<std::string> titles;
    std::vector<int> failures;
    int finished = 0;
    int started = 0;
    std::function<bool(const web::NavigationAction&)> decide;
    bool webViewShouldStartLoad(WebView&, const web::NavigationAction& action) override
    {
        decisions.push_back(action);
        return decide ? decide(action) : true;
    }
    void webViewDidStartLoad(WebView&) override { ++started; }
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void webViewDidFailLoad(WebView&, const web::WebError& error) override { failures.push_back(error.code); }
    void webViewTitleChanged(WebView&, const std::string& title) override { titles.push_back(title); }
};

// Whether the loading sign shows as the delegate hears of each step of a load.
struct SignRecorder : web::WebViewDelegate {
    std::vector<std::string> signs;
    std::vector<int> failures;
    void note(WebView& view, const char* step)
    {
        signs.push_back(std::string(step) + (view.showsLoadingSign() ? ": sign" : ": no sign"));
    }
    void webViewDidStartLoad(WebView& view) override { note(view, "start"); }
    void webViewDidFinishLoad(WebView& view) override { note(view, "finish"); }
    void webViewDidFailLoad(WebView& view, const web::WebError& error) override
    {
        note(view, "fail");
        failures.push_back(error.code);
    }
};

class WebViewTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        setenv(foundation::Settings::environmentName(JavascriptBridge::kOriginsSetting).c_str(),
            "http://127.0.0.1:18999, http://localhost:18999", 1);
    }
    void TearDown() override
    {
        phoneWindow.reset();
        unsetenv(foundation::Settings::environmentName(JavascriptBridge::kOriginsSetting).c_str());
        // The key window holds the test's views: let go of them, so their web
        // process ends before the home goes.
        ui::Application::shared().reset();
        TestHome::TearDown();
    }
    // A web view in a white window of the phone's screen, below a bar's height.
    std::shared_ptr<WebView> viewInWindow()
    {
        testsupport::usePhoneScreen();
        phoneWindow = std::make_shared<ui::Window>();
        phoneWindow->setBackgroundColor(ui::Color::white(1));
        phoneWindow->makeKeyAndVisible();
        auto view = WebView::make({ 0, 64, 375, 554 });
        phoneWindow->addSubview(view);
        return view;
    }
    // A web view below a bar's height in the headless host's window.
    static std::shared_ptr<WebView> viewIn(host::HeadlessHost& host)
    {
        auto view = WebView::make({ 0, 64, 375, 554 });
        host.keyWindow()->addSubview(view);
        return view;
    }
    std::shared_ptr<ui::Window> phoneWindow;
};

constexpr const char* kCallingPage = R"(<html><head><title>start</title></head><body><script>
var seen = [];
function done(){ document.title = seen.join('|'); }
appBridge.callHandler('echo', {s: '书'}, function(a){ seen.push('echo:' + JSON.stringify(a)); });
appBridge.callHandler('silent', {}, function(a){ seen.push('silent answered'); });
appBridge.callHandler('nobody', {}, function(a){ seen.push('nobody answered'); });
appBridge.send({}, function(a){ seen.push('default:' + a); });
appBridge.callHandler('last', null, function(a){ seen.push('last'); done(); });
</script></body></html>)";

TEST_F(WebViewTest, bridgeAnswersOnceInOrderAndOnlyWhenAHandlerAnswers)
{
    auto view = WebView::make({ 0, 0, 320, 480 });
    std::vector<std::string> order;
    auto bridge = JavascriptBridge::bridgeForWebView(view, [&](const Value&, auto respond) {
        order.push_back("default");
        respond("ack");
    });
    bridge->registerHandler("echo", [&](const Value& data, auto respond) {
        order.push_back("echo");
        respond(data);
        respond("twice"); // only the first answer counts
    });
    bridge->registerHandler("silent", [&](const Value&, auto) { order.push_back("silent"); });
    bridge->registerHandler("last", [&](const Value&, auto respond) { respond("first"); });
    bridge->registerHandler("last", [&](const Value&, auto respond) {
        order.push_back("last");
        respond(nullptr);
    });
    auto recorder = std::make_shared<Recorder>();
    view->setDelegate(recorder);
    view->loadHTMLString(kCallingPage, "http://127.0.0.1:18999/store/index.html");
    ASSERT_TRUE(waitFor([&] {
        return !recorder->titles.empty() && recorder->titles.back().find("last") != std::string::npos;
    })) << testing::PrintToString(recorder->titles)
        << testing::PrintToString(order) << view->url();
    EXPECT_EQ(recorder->titles.back(), "echo:{\"s\":\"书\"}|default:ack|last");
    EXPECT_EQ(order, (std::vector<std::string> { "echo", "silent", "default", "last" }));
}

TEST_F(WebViewTest, pagesOfOtherOriginsAndSubFramesCannotReachTheApp)
{
    // The sub-frame reports to the page, which writes the title once both
    // have looked, so the two never race for it.
    const char* probe = R"(<html><body><script>
var r = [typeof window.appBridge, (window.webkit && window.webkit.messageHandlers) ? 'handlers' : 'none'];
try { window.webkit.messageHandlers.appBridge.postMessage({handler:'echo', data:{}}); r.push('posted'); } catch (e) { r.push('refused'); }
document.dispatchEvent(new CustomEvent('appbridge:send', {detail: JSON.stringify({handler:'echo', data:{}, id:1})}));
function frameSaw(what) { r.push('frame:' + what); setTimeout(function(){ document.title = r.join(','); }, 300); }
</script><iframe srcdoc="<script>parent.frameSaw(typeof appBridge)</script>"></iframe></body></html>)";
    for (const char* base :
        { "http://127.0.0.2:18999/", "http://127.0.0.1:18998/", "https://127.0.0.1:18999/" }) {
        SCOPED_TRACE(base);
        auto view = WebView::make({ 0, 0, 320, 480 });
        int calls = 0;
        auto bridge = JavascriptBridge::bridgeForWebView(view, [&](const Value&, auto) { ++calls; });
        bridge->registerHandler("echo", [&](const Value&, auto) { ++calls; });
        auto recorder = std::make_shared<Recorder>();
        view->setDelegate(recorder);
        view->loadHTMLString(probe, base);
        ASSERT_TRUE(waitFor([&] { return view->title().find("undefined,") == 0; }));
        EXPECT_EQ(view->title(), "undefined,none,refused,frame:undefined");
        // What the page posted reached the app before its title; a script's
        // answer comes after both.
        bool answered = false;
        view->evaluateJavaScript("0", [&](auto, std::string) { answered = true; });
        ASSERT_TRUE(waitFor([&] { return answered; }));
        foundation::RunLoop::drain();
        EXPECT_EQ(calls, 0);
    }
}

TEST_F(WebViewTest, navigationsAreDecidedAndNewWindowsAndFileAddressesRefused)
{
    auto view = WebView::make({ 0, 0, 320, 480 });
    auto recorder = std::make_shared<Recorder>();
    recorder->decide
        = [](const web::NavigationAction& action) { return action.url.find("refuse") == std::string::npos; };
    view->setDelegate(recorder);
    const char* page = R"(<html><body><a id=a href="http://127.0.0.1:18999/refuse-me">x</a><script>
window.open('http://127.0.0.1:18999/popup');
location.href = 'file:///etc/hostname';
setTimeout(function(){ location.href = 'http://127.0.0.1:18999/refuse-me'; }, 50);
setTimeout(function(){ document.title = 'still here'; }, 400);
</script></body></html>)";
    view->loadHTMLString(page, "http://127.0.0.1:18999/page");
    ASSERT_TRUE(waitFor([&] { return view->title() == "still here"; }));
    std::vector<std::string> asked;
    for (const auto& d : recorder->decisions)
        asked.push_back(d.url);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "http://127.0.0.1:18999/refuse-me"), asked.end())
        << testing::PrintToString(asked);
    EXPECT_EQ(std::find(asked.begin(), asked.end(), "http://127.0.0.1:18999/popup"), asked.end());
    EXPECT_EQ(std::find(asked.begin(), asked.end(), "file:///etc/hostname"), asked.end());
    EXPECT_EQ(view->url(), "http://127.0.0.1:18999/page");
}

TEST_F(WebViewTest, failedLoadReportsTheCodeAndScriptsAnswerAsynchronously)
{
    auto view = WebView::make({ 0, 0, 320, 480 });
    auto recorder = std::make_shared<Recorder>();
    view->setDelegate(recorder);
    view->setCustomUserAgent(view->defaultUserAgent() + " test/1");
    view->loadURL("http://127.0.0.1:" + std::to_string(closedPort()) + "/closed");
    ASSERT_TRUE(waitFor([&] { return !recorder->failures.empty(); })) << recorder->started;
    EXPECT_EQ(recorder->failures.front(), web::WebError::kCannotConnectToHost);
    EXPECT_EQ(recorder->finished, 0);

    view->loadHTMLString("<html><head><title>t</title></head></html>", "http://127.0.0.1:18999/");
    ASSERT_TRUE(waitFor([&] { return recorder->finished == 1; }));
    std::optional<std::string> result;
    view->evaluateJavaScript("navigator.userAgent", [&](auto json, std::string) { result = json; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(Value::parse(*result).get<std::string>(), view->defaultUserAgent() + " test/1");
    std::optional<std::string> error;
    view->evaluateJavaScript("throw new Error('x')", [&](auto, std::string e) { error = e; });
    ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
    EXPECT_FALSE(error->empty());
}

TEST_F(WebViewTest, theDocumentIsCompleteFromAFinishedLoadUntilTheNextLoadStarts)
{
    auto view = WebView::make({ 0, 0, 320, 480 });
    auto recorder = std::make_shared<Recorder>();
    view->setDelegate(recorder);
    EXPECT_FALSE(view->documentComplete());
    view->loadHTMLString(
        "<html><body><img src=\"http://127.0.0.1:" + std::to_string(closedPort()) + "/a.png\"></body></html>",
        "http://127.0.0.1:18999/");
    ASSERT_TRUE(waitFor([&] { return recorder->finished == 1; }));
    EXPECT_TRUE(view->documentComplete());
    std::optional<std::string> state;
    view->evaluateJavaScript("document.readyState", [&](auto json, std::string) { state = json; });
    ASSERT_TRUE(waitFor([&] { return state.has_value(); }));
    EXPECT_EQ(*state, "\"complete\"");

    view->loadURL("http://127.0.0.1:" + std::to_string(closedPort()) + "/closed");
    ASSERT_TRUE(waitFor([&] { return recorder->started == 2; }));
    EXPECT_FALSE(view->documentComplete());
    ASSERT_TRUE(waitFor([&] { return !recorder->failures.empty(); }));
    EXPECT_FALSE(view->documentComplete());
}

// Every file and folder under `root`, with its mode ("path 0600"). The
// engine's processes go on writing and removing files (the GL driver's
// shader cache renames its temporary files) during the walk: what vanishes
// before it is looked at is left out, any other failure is an entry.
void addEntriesWithModes(
    const std::filesystem::path& root, const std::filesystem::path& folder, std::vector<std::string>& found)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().lexically_relative(root).string();
        struct stat info { };
        if (::lstat(it->path().c_str(), &info) != 0) {
            if (errno != ENOENT)
                found.push_back(name + " unreadable: " + std::strerror(errno));
            continue;
        }
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
        found.push_back(name + (S_ISDIR(info.st_mode) ? "/ " : " ") + mode);
        if (S_ISDIR(info.st_mode))
            addEntriesWithModes(root, it->path(), found);
    }
    if (error && error != std::errc::no_such_file_or_directory)
        found.push_back(folder.lexically_relative(root).string() + " unreadable: " + error.message());
}

std::vector<std::string> entriesWithModes(const std::filesystem::path& root)
{
    std::vector<std::string> found;
    addEntriesWithModes(root, root, found);
    return found;
}

// The engine's storage and disk cache: under the app's home, every folder
// 0700 and every file 0600; the user's own home, cache, data and config
// folders get nothing. Run in a process whose engine has not started yet
// (as CTest runs each test), so the engine sees the folders set here. The
// session's runtime folder is a folder of its own, as on a desktop, where
// the settings service keeps its shared memory.
TEST_F(WebViewTest, theEngineKeepsItsFilesInTheAppsHomeAndPrivate)
{
    testsupport::TempDir user, runtime;
    const std::pair<const char*, std::filesystem::path> userFolders[] = { { "HOME", user.path() },
        { "XDG_CACHE_HOME", user.path() / ".cache" }, { "XDG_DATA_HOME", user.path() / ".local/share" },
        { "XDG_CONFIG_HOME", user.path() / ".config" }, { "XDG_STATE_HOME", user.path() / ".local/state" },
        { "XDG_RUNTIME_DIR", runtime.path() } };
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const auto& [name, folder] : userFolders) {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, folder.c_str(), 1);
    }
    const mode_t umask = ::umask(022); // the usual one, which would leave 0644 and 0755
    standin::LoopbackServer server;
    server.handleAll([](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "max-age=3600");
        response.set_content(R"(<html><body><script>
localStorage.setItem('shelf', '1');
var open = indexedDB.open('pages', 1);
open.onupgradeneeded = function () { open.result.createObjectStore('s'); };
open.onerror = function () { document.title = 'no storage'; };
open.onsuccess = function () {
  var t = open.result.transaction('s', 'readwrite');
  t.objectStore('s').put('v', 'k');
  t.oncomplete = function () { document.title = 'stored'; };
};
</script></body></html>)",
            "text/html; charset=utf-8");
    });
    ASSERT_NE(server.start(), 0);
    auto view = WebView::make({ 0, 0, 320, 480 });
    view->loadURL(server.origin() + "/page");
    EXPECT_TRUE(waitFor([&] { return !view->title().empty(); }));
    EXPECT_EQ(view->title(), "stored");
    // What the engine wrote, wherever it went: its database and its cached page.
    auto wrote = [&](const std::string& part) {
        for (const auto& root : { home(), user.path() })
            for (const auto& entry : entriesWithModes(root))
                if (entry.find(part) != std::string::npos)
                    return true;
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return wrote("IndexedDB") && wrote("Records"); })) << testing::PrintToString(
        entriesWithModes(home())) << testing::PrintToString(entriesWithModes(user.path()));
    view.reset();
    foundation::RunLoop::drain();

    EXPECT_EQ(entriesWithModes(user.path()), std::vector<std::string> {});
    std::vector<std::string> engineFiles, tooWide;
    for (const auto& folder : { library() / "WebKit", library() / "Caches" / "WebKit" }) {
        for (const auto& entry : entriesWithModes(folder)) {
            engineFiles.push_back(entry);
            const bool isFolder = entry.find("/ ") != std::string::npos;
            if (!entry.ends_with(isFolder ? " 0700" : " 0600"))
                tooWide.push_back(entry);
        }
    }
    EXPECT_FALSE(engineFiles.empty());
    EXPECT_EQ(tooWide, std::vector<std::string> {});
    ::umask(umask);
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

// The web views of one home share one web process: a second view, and one
// made after the first is gone, run in the process the first started, and a
// view made when none is left starts one that works. Views sharing a process
// keep their own bridges, and their own pages' origins decide. Views whose
// process died load again, and a new home's views get a process of their
// own (they keep their storage apart).
TEST_F(WebViewTest, theViewsOfOneHomeShareOneWebProcess)
{
    const testsupport::StartedWebProcesses started;
    auto loads = [&](const std::shared_ptr<WebView>& view, const std::string& title) {
        view->loadHTMLString(
            "<html><head><title>" + title + "</title></head></html>", "http://127.0.0.1:18999/");
        return waitFor([&] { return view->title() == title && !view->isLoading(); });
    };
    auto make = [] { return WebView::make({ 0, 0, 320, 480 }); };
    // Each page asks the app who it is, if it can.
    const std::string asking = R"(<html><body><script>
if (typeof appBridge === 'undefined') document.title = 'no bridge';
else appBridge.callHandler('who', {}, function (a) { document.title = a + ' ' + location.pathname; });
</script></body></html>)";
    std::vector<std::string> asked;
    auto answering = [&](const std::shared_ptr<WebView>& view, const std::string& name) {
        auto bridge = JavascriptBridge::bridgeForWebView(view, nullptr);
        bridge->registerHandler("who", [&asked, name](const Value&, auto respond) {
            asked.push_back(name);
            respond(name);
        });
        return bridge;
    };

    auto first = make();
    auto firstBridge = answering(first, "first");
    first->loadHTMLString(asking, "http://127.0.0.1:18999/1");
    ASSERT_TRUE(waitFor([&] { return first->title() == "first /1"; })) << first->title();
    const std::set<pid_t> shared = started();
    ASSERT_EQ(shared.size(), 1u);
    auto second = make();
    auto secondBridge = answering(second, "second");
    second->loadHTMLString(asking, "http://127.0.0.1:18999/2");
    ASSERT_TRUE(waitFor([&] { return second->title() == "second /2"; })) << second->title();
    EXPECT_EQ(started(), shared);
    second->loadHTMLString(asking, "http://127.0.0.2:18999/3");
    ASSERT_TRUE(waitFor([&] { return second->title() == "no bridge"; })) << second->title();
    first->loadHTMLString(asking, "http://127.0.0.1:18999/4");
    ASSERT_TRUE(waitFor([&] { return first->title() == "first /4"; })) << first->title();
    EXPECT_EQ(asked, (std::vector<std::string> { "first", "second", "first" }));

    first.reset();
    foundation::RunLoop::drain();
    auto third = make();
    ASSERT_TRUE(loads(third, "third"));
    EXPECT_EQ(started(), shared);
    EXPECT_TRUE(loads(second, "second again"));

    // The engine ends the process once none of its views is left; the
    // next view starts another only after that.
    testsupport::ProcessExits exits(shared);
    second.reset();
    third.reset();
    ASSERT_TRUE(waitFor([&] { return exits.allExited(); }));
    auto fourth = make();
    ASSERT_TRUE(loads(fourth, "fourth"));
    auto fifth = make();
    ASSERT_TRUE(loads(fifth, "fifth"));
    const std::set<pid_t> running = started();
    EXPECT_EQ(running.size(), 1u);

    // The process dies while the pages run a script that never ends; their
    // scripts end with an error once the engine knows.
    int ended = 0;
    for (const auto& view : { fourth, fifth })
        view->evaluateJavaScript("for (;;) {}", [&](auto json, std::string error) {
            EXPECT_FALSE(json.has_value());
            EXPECT_FALSE(error.empty());
            ++ended;
        });
    for (pid_t process : running)
        ::kill(process, SIGKILL);
    ASSERT_TRUE(waitFor([&] { return ended == 2; }));
    EXPECT_TRUE(loads(fourth, "fourth after the crash"));
    EXPECT_TRUE(loads(fifth, "fifth after the crash"));
    auto sixth = make();
    EXPECT_TRUE(loads(sixth, "sixth after the crash"));
    const std::set<pid_t> afterCrash = started();
    EXPECT_FALSE(afterCrash.empty());

    foundation::AppHome::setRoot(home() / "other");
    auto elsewhere = make();
    ASSERT_TRUE(loads(elsewhere, "elsewhere"));
    EXPECT_EQ(started().size(), afterCrash.size() + 1);
    EXPECT_TRUE(std::filesystem::exists(home() / "other" / "Library" / "WebKit"));
}

TEST(WebTypes, originsCompareSchemeHostAndPort)
{
    struct Case {
        const char* url;
        const char* origin;
    } cases[] = {
        { "http://127.0.0.1:8360/app/index.php?c=a", "http://127.0.0.1:8360" },
        { "HTTP://Example.COM:80/x", "http://example.com" },
        { "https://h:443", "https://h" },
        { "http://user@evil.com/", "" },
        { "http://evil.com\\@good/", "" },
        { "file:///etc/passwd", "" },
        { "about:blank", "" },
        { "http://h:8x/", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(web::originOf(c.url), c.origin) << c.url;
}

using testsupport::rgbOf;

// The page's picture is part of the view tree: it sits at the view's frame,
// clipped by its ancestors, faded with its alpha, hidden with it, under the
// views above it, and it moves with its superview.
TEST_F(WebViewTest, thePageIsPaintedInItsViewsPlaceClippedFadedAndUnderTheViewsAboveIt)
{
    testsupport::usePhoneScreen();
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::white(1));
    window->makeKeyAndVisible();
    auto holder = std::make_shared<ui::View>(ui::Rect { 0, 60, 375, 300 });
    holder->setClipsToBounds(true);
    window->addSubview(holder);
    auto view = WebView::make({ 10, 20, 200, 400 }); // reaches past the holder's foot
    holder->addSubview(view);
    auto cover = std::make_shared<ui::View>(ui::Rect { 50, 100, 40, 40 });
    cover->setBackgroundColor(ui::Color::rgb(255, 0, 0));
    window->addSubview(cover);
    view->loadHTMLString(
        "<html><body style='margin:0;background:#00aa00'></body></html>", "http://127.0.0.1:18999/");
    auto at = [](int x, int y) {
        ui::Application::shared().layoutIfNeeded();
        return rgbOf(ui::Renderer::snapshotScreen()->pixel(x * 2, y * 2));
    };
    using Rgb = std::tuple<int, int, int>;
    const Rgb green { 0, 170, 0 }, white { 255, 255, 255 };
    ASSERT_TRUE(waitFor([&] { return view->hasPicture() && at(20, 100) == green; })) << view->url();
    struct Probe {
        const char* name;
        int x, y;
        Rgb rgb;
    };
    for (const Probe& p : std::initializer_list<Probe> {
             { "page", 20, 100, green },
             { "page's last row inside the holder", 205, 358, green },
             { "view above the page", 70, 120, { 255, 0, 0 } },
             { "left of the page", 5, 100, white },
             { "above the page", 20, 70, white },
             { "page clipped by the holder", 20, 380, white },
         }) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(at(p.x, p.y), p.rgb);
    }
    view->setAlpha(0.5);
    auto [r, g, b] = at(20, 100);
    EXPECT_NEAR(r, 128, 3);
    EXPECT_NEAR(g, 212, 3);
    EXPECT_NEAR(b, 128, 3);
    view->setAlpha(1);
    view->setHidden(true);
    EXPECT_EQ(at(20, 100), white);
    view->setHidden(false);
    holder->setFrame({ 100, 160, 375, 300 });
    EXPECT_EQ(at(120, 200), green);
    EXPECT_EQ(at(20, 100), white);
}

// A page that takes its time shows the loading sign in its middle from the
// app's ask for it (the engine starts the load a few frames later) until the
// engine first draws it; a failed load, and an ask that starts no load, take
// the sign away as well.
TEST_F(WebViewTest, theLoadingSignShowsFromTheAppsAskUntilThePageFirstDraws)
{
    auto view = viewInWindow();
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    struct Answers { // the page's request is answered whatever the test does
        std::promise<void>& answer;
        bool given = false;
        void give()
        {
            if (!std::exchange(given, true))
                answer.set_value();
        }
        ~Answers() { give(); }
    } answers { answer };
    std::atomic<bool> asked { false };
    standin::LoopbackServer server;
    server.handleAll([&](const httplib::Request&, httplib::Response& response) {
        asked = true;
        answered.wait();
        response.set_content("<html><body style='margin:0;background:#00aa00'></body></html>", "text/html");
    });
    ASSERT_NE(server.start(), 0);
    auto at = [](int x, int y) {
        ui::Application::shared().layoutIfNeeded();
        return rgbOf(ui::Renderer::snapshotScreen()->pixel(x * 2, y * 2));
    };
    using Rgb = std::tuple<int, int, int>;
    const ui::Point middle { 187.5, 64 + 277 };
    const int signX = int(middle.x) - 30, signY = int(middle.y); // on the sign's square, beside its spinner

    EXPECT_FALSE(view->showsLoadingSign());
    view->loadURL(server.origin() + "/slow");
    EXPECT_TRUE(view->showsLoadingSign()) << "from the ask on";
    ASSERT_TRUE(waitFor([&] { return asked.load() && view->showsLoadingSign(); }));
    EXPECT_EQ(view->loadingSign()->center(), (ui::Point { 187.5, 277 }));
    const auto [r, g, b] = at(signX, signY);
    EXPECT_LT(r, 128);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_TRUE(ui::Renderer::snapshotScreen()->writePng(home() / "web-loading-sign.png"));
    keepForReview(home() / "web-loading-sign.png");

    answers.give();
    ASSERT_TRUE(waitFor([&] { return !view->showsLoadingSign(); }));
    EXPECT_TRUE(waitFor([&] { return at(signX, signY) == Rgb { 0, 170, 0 }; }));

    // A load that fails at once: the sign as the delegate hears of each step.
    auto recorder = std::make_shared<SignRecorder>();
    view->setDelegate(recorder);
    view->loadURL("http://127.0.0.1:" + std::to_string(closedPort()) + "/closed");
    ASSERT_TRUE(waitFor([&] { return !recorder->failures.empty(); }));
    EXPECT_EQ(recorder->signs, (std::vector<std::string> { "start: sign", "fail: no sign" }));
    EXPECT_FALSE(view->showsLoadingSign());

    // An ask its delegate refuses starts no load.
    auto refusing = std::make_shared<Recorder>();
    refusing->decide = [](const web::NavigationAction&) { return false; };
    view->setDelegate(refusing);
    view->loadURL(server.origin() + "/refused");
    EXPECT_TRUE(view->showsLoadingSign());
    ASSERT_TRUE(waitFor([&] { return !refusing->decisions.empty(); }));
    EXPECT_FALSE(view->showsLoadingSign());
    EXPECT_EQ(refusing->started, 0);
}

// The page tells of its first content before the view's picture may show it
// (here the redraws of the engine's window are held): the sign waits for the
// picture, a few frames of the engine at most, whatever the picture shows by
// then. A page whose first screen is one flat colour ends it as one with ink
// does.
TEST_F(WebViewTest, afterThePagesReportTheSignWaitsForThePictureAFewFramesAtMost)
{
    auto view = viewInWindow();
    ASSERT_TRUE(waitFor([&] { return view->hasPicture(); }, "the view's first drawing"));
    testsupport::EngineWindow engine(*view);
    ASSERT_TRUE(engine.found());
    standin::LoopbackServer server;
    server.handleAll([&](const httplib::Request& request, httplib::Response& response) {
        const bool white = request.path == "/white";
        response.set_content("<html><head><title>" + request.path.substr(1)
                + "</title></head><body style='margin:0;background:#fff'><h1 style='margin:0;color:"
                + (white ? "#fff" : "#d00000") + "'>内容</h1></body></html>",
            "text/html");
    });
    ASSERT_NE(server.start(), 0);
    // What the view showed as the engine heard the page's report, which may
    // release the picture's hold then.
    bool signAtReport = false, contentAtReport = true, releaseAtReport = false;
    engine.onReport = [&](const auto&) {
        signAtReport = view->showsLoadingSign();
        contentAtReport = view->hasDrawnContent();
        if (releaseAtReport)
            engine.holdPicture(false);
    };
    // The frame of the engine's clock the report of the page at the path came at.
    auto report = [&](const std::string& path) {
        const testsupport::EngineWindow::Report* reported = nullptr;
        EXPECT_TRUE(
            waitFor([&] { return (reported = engine.reportFrom(server.origin() + path)); }, "the report"));
        return reported ? reported->frame : engine.frames();
    };

    engine.holdPicture(true);
    releaseAtReport = true;
    view->loadURL(server.origin() + "/red");
    report("/red");
    EXPECT_TRUE(signAtReport) << "the picture does not show the content yet";
    EXPECT_FALSE(contentAtReport);
    ASSERT_TRUE(waitFor([&] { return !view->showsLoadingSign(); }));
    EXPECT_TRUE(view->hasDrawnContent());
    EXPECT_TRUE(waitFor([&] {
        ui::Application::shared().layoutIfNeeded();
        auto shot = ui::Renderer::snapshotScreen();
        for (int y = 64; y < 64 + 40; ++y)
            for (int x = 0; x < 80; ++x) {
                auto [r, g, b] = rgbOf(shot->pixel(x * 2, y * 2));
                if (r > 150 && g < 90 && b < 90)
                    return true;
            }
        return false;
    })) << "the heading drawn";

    // Held for good: the sign ends all the same, the picture still without the page.
    engine.holdPicture(true);
    releaseAtReport = false;
    view->loadURL(server.origin() + "/held");
    auto reported = report("/held");
    EXPECT_TRUE(signAtReport);
    ASSERT_TRUE(waitFor([&] { return !view->showsLoadingSign(); }));
    EXPECT_LE(engine.frames() - reported, web::WebKitFirstPaint::kFramesAfterReport);
    EXPECT_FALSE(view->hasDrawnContent());
    engine.holdPicture(false);

    view->loadURL(server.origin() + "/white");
    reported = report("/white");
    ASSERT_TRUE(waitFor([&] { return !view->showsLoadingSign(); }, "the one-colour page's sign ended"));
    EXPECT_LE(engine.frames() - reported, web::WebKitFirstPaint::kFramesAfterReport);
    EXPECT_TRUE(view->hasDrawnContent());
}

// The engine first draws a page's background, and a page whose text or
// pictures are still on their way looks blank: the sign stays over the
// background until the page draws content of its own, even while the load
// goes on.
TEST_F(WebViewTest, theLoadingSignStaysOverABlankPageUntilItsContentDraws)
{
    auto view = viewInWindow();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> pictureAsked { false };
    standin::LoopbackServer server;
    struct Release { // the held picture is answered whatever the test does, before the server stops
        std::promise<void>& promise;
        ~Release() { promise.set_value(); }
    } releasing { release };
    server.handleAll([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/held.png") {
            pictureAsked = true;
            released.wait();
            response.status = 404;
            return;
        }
        response.set_content(
            "<html><body style='margin:0;background:#00aa00'><img src='/held.png'></body></html>",
            "text/html");
    });
    ASSERT_NE(server.start(), 0);
    auto at = [](int x, int y) {
        ui::Application::shared().layoutIfNeeded();
        return rgbOf(ui::Renderer::snapshotScreen()->pixel(x * 2, y * 2));
    };
    using Rgb = std::tuple<int, int, int>;
    auto recorder = std::make_shared<SignRecorder>();
    view->setDelegate(recorder);

    view->loadURL(server.origin() + "/page");
    ASSERT_TRUE(waitFor([&] { return pictureAsked.load() && at(20, 100) == Rgb { 0, 170, 0 }; }));
    EXPECT_TRUE(view->isLoading());
    EXPECT_FALSE(view->hasDrawnContent());
    EXPECT_TRUE(view->showsLoadingSign()) << "the background alone is no content";

    view->evaluateJavaScript("document.body.appendChild(document.createTextNode('内容'))");
    ASSERT_TRUE(waitFor([&] { return !view->showsLoadingSign(); }));
    EXPECT_TRUE(view->hasDrawnContent());
    EXPECT_TRUE(view->isLoading()) << "the picture is still held";
    EXPECT_EQ(recorder->signs, (std::vector<std::string> { "start: sign" }));
}

// The engine hears of a tap's navigation only once the click has been to
// the page and back. A tap on a link shows the sign from its lift-off all the
// same (the web process is held still from the lift here, so nothing of the
// page comes first), until the new page draws, the app refuses the
// navigation, or the page has handled the click without one (a page that
// stops its mouseups from going further cannot hide that). A tap on no link,
// or on a jump within the page, shows none once the look under the finger
// has answered; one that lifts before shows it until the answer.
TEST_F(WebViewTest, aTapOnALinkShowsTheSignFromItsLiftUntilWhereItLeadsIsKnown)
{
    testsupport::usePhoneScreen();
    host::HeadlessHost host;
    auto view = viewIn(host);
    standin::LoopbackServer server;
    server.handleAll([](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/next") {
            response.set_content(
                "<html><head><title>next</title></head><body><h1>内容</h1></body></html>", "text/html");
            return;
        }
        response.set_content(R"(<html><head><title>links</title></head><body style='margin:0'>
<a href='/next' style='display:block;height:60px'>next</a>
<a href='/elsewhere' onclick='return false' style='display:block;height:60px'>cancelled</a>
<a href='/refused' style='display:block;height:60px'>refused</a>
<a href='#part' style='display:block;height:60px'>jump</a>
<p id=part style='height:60px;margin:0'>text</p>
<script>var clicks = 0; addEventListener('click', function () { ++clicks; }, true);
addEventListener('mouseup', function (event) { event.stopImmediatePropagation(); }, true);</script></body></html>)",
            "text/html");
    });
    ASSERT_NE(server.start(), 0);
    auto recorder = std::make_shared<Recorder>();
    recorder->decide = [](const web::NavigationAction& action) { return !action.url.ends_with("/refused"); };
    view->setDelegate(recorder);
    struct Case {
        const char* name;
        double y; // in the page
        bool rested; // the look under the finger answered before the lift
        bool signAtLift;
        bool loads;
    };
    const Case cases[] = {
        { "a link to another page", 30, true, true, true },
        { "a link to another page, lifted at once", 30, false, true, true },
        { "a link whose click the page cancels", 90, true, true, false },
        { "a link the app refuses", 150, true, true, false },
        { "a jump within the page", 210, true, false, false },
        { "text", 270, true, false, false },
        { "text, lifted at once", 270, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->loadURL(server.origin() + "/links");
        ASSERT_TRUE(
            waitFor([&] { return view->title() == "links" && !view->showsLoadingSign(); }, "the links"));
        const std::size_t started = std::size_t(recorder->started);
        const ui::Point at { 100, 64 + c.y };
        testsupport::HeldWebProcesses held;
        if (!c.rested)
            held.hold();
        ASSERT_TRUE(host.touchDown(at));
        if (c.rested) {
            bool answered = false;
            view->evaluateJavaScript("0", [&](auto, auto) { answered = true; });
            ASSERT_TRUE(waitFor([&] { return answered; }, "a script sent after the touch answered"));
            held.hold();
        }
        ASSERT_TRUE(held.holding());
        host.touchUp(at);
        EXPECT_EQ(view->showsLoadingSign(), c.signAtLift);
        held.release();
        if (c.loads) {
            bool gap = false;
            ASSERT_TRUE(waitFor(
                [&] {
                    const bool drawn = view->title() == "next" && view->hasDrawnContent();
                    gap = gap || (!drawn && !view->showsLoadingSign());
                    return drawn && !view->showsLoadingSign();
                },
                "the next page drawn"));
            EXPECT_FALSE(gap) << "the sign went before the next page drew";
            continue;
        }
        auto clicks = [&] {
            std::optional<std::string> answer;
            view->evaluateJavaScript("clicks", [&](auto json, auto) { answer = json.value_or("error"); });
            waitFor([&] { return answer.has_value(); });
            return answer.value_or("");
        };
        ASSERT_TRUE(waitFor([&] { return clicks() == "1" && !view->showsLoadingSign(); }, "the sign's end"));
        EXPECT_EQ(std::size_t(recorder->started), started) << "no load";
        EXPECT_EQ(view->title(), "links");
    }
}

// Taps click, drags scroll and wheel scrolls reach the page at page points
// where the page is on top; keys reach it while it is the first responder.
TEST_F(WebViewTest, inputReachesThePageAtPagePointsOnlyWhereItIsOnTop)
{
    testsupport::usePhoneScreen();
    WebView::setEngineFactory(web::FakeWebEngine::factory());
    host::HeadlessHost host;
    auto window = host.keyWindow();
    auto holder = std::make_shared<ui::View>(ui::Rect { 0, 64, 375, 554 });
    window->addSubview(holder);
    auto view = WebView::make(holder->bounds());
    holder->addSubview(view);
    auto bar = std::make_shared<ui::View>(ui::Rect { 0, 570, 375, 49 }); // over the page's foot
    window->addSubview(bar);
    auto field = std::make_shared<ui::TextField>(ui::Rect { 0, 620, 375, 40 });
    window->addSubview(field);
    auto& engine = static_cast<web::FakeWebEngine&>(view->engine());
    WebView::setEngineFactory(nullptr);
    std::size_t seen = 0;
    auto take = [&] { // the input since the last look
        std::vector<std::string> input(engine.input().begin() + long(seen), engine.input().end());
        seen = engine.input().size();
        return input;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(engine.size(), (std::pair<int, int> { 375, 554 }));

    ASSERT_TRUE(host.tap({ 100, 200 }));
    EXPECT_EQ(take(), (Lines { "move 100,136", "press 100,136", "release 100,136" }));
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(engine.focused());

    host.drag({ 100, 300 }, { 100, 220 }, 4);
    Lines dragged = take();
    ASSERT_FALSE(dragged.empty());
    double moved = 0;
    for (const auto& line : dragged) {
        ASSERT_EQ(line.rfind("scroll 100,", 0), 0u) << line; // no press while dragging
        moved += std::stod(line.substr(line.find(",", line.find(" by ")) + 1));
    }
    EXPECT_EQ(moved, 80); // the content follows the finger from where it went down

    host.tap({ 100, 590 });
    EXPECT_TRUE(take().empty()) << "the bar over the page takes its own taps";
    EXPECT_TRUE(window->sendScrollWheel({ 30, 100 }, 0, 50));
    EXPECT_EQ(take(), (Lines { "scroll 30,36 by 0,50" }));
    EXPECT_FALSE(window->sendScrollWheel({ 30, 590 }, 0, 50));
    EXPECT_TRUE(take().empty());

    ui::KeyEvent key;
    key.keyval = 'a';
    EXPECT_TRUE(ui::Application::shared().sendKey(key));
    key.pressed = false;
    EXPECT_TRUE(ui::Application::shared().sendKey(key));
    EXPECT_EQ(take(), (Lines { "key 97 down", "key 97 up" }));
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(engine.focused());
    EXPECT_FALSE(ui::Application::shared().sendKey(key)) << "a text field types the text way";
    EXPECT_TRUE(take().empty());
    host.tap({ 100, 200 });
    take();
    ASSERT_TRUE(engine.focused());
    view->removeFromSuperview();
    EXPECT_FALSE(engine.focused()) << "a page out of the window has no focus";
    EXPECT_FALSE(ui::Application::shared().sendKey(key));
}

// The real engine: a tap clicks the link under it at its page point, a drag
// scrolls the page, and typed keys reach the field the tap focused.
TEST_F(WebViewTest, theEngineClicksScrollsAndTypesWhereThePageIsTouched)
{
    testsupport::usePhoneScreen();
    host::HeadlessHost host;
    auto view = viewIn(host);
    const char* page = R"(<html><body style='margin:0'>
<a id=a href='#' style='display:block;height:100px;background:#fcc'
 onclick='document.title="clicked "+event.clientX+","+event.clientY;return false'>link</a>
<input id=i style='display:block;height:40px;width:300px;margin-top:20px'>
<div style='height:3000px'></div></body></html>)";
    view->loadHTMLString(page, "http://127.0.0.1:18999/");
    ASSERT_TRUE(
        waitFor([&] { return !view->isLoading() && view->hasDrawnContent(); }, "the page's content drawn"));
    auto script = [&](const std::string& text) {
        std::optional<std::string> answer;
        view->evaluateJavaScript(text, [&](auto json, auto) { answer = json.value_or("error"); });
        waitFor([&] { return answer.has_value(); });
        return answer.value_or("");
    };
    ASSERT_TRUE(host.tap({ 150, 64 + 40 }));
    ASSERT_TRUE(waitFor([&] { return view->title().rfind("clicked", 0) == 0; }));
    EXPECT_EQ(view->title(), "clicked 150,40");

    ASSERT_TRUE(host.tap({ 100, 64 + 140 }));
    ASSERT_TRUE(waitFor([&] { return script("document.activeElement.id") == "\"i\""; }));
    ui::KeyEvent key;
    for (unsigned keyval : { 'w', 'e', 'b' }) {
        key.keyval = keyval;
        key.pressed = true;
        ASSERT_TRUE(ui::Application::shared().sendKey(key));
        key.pressed = false;
        ui::Application::shared().sendKey(key);
    }
    EXPECT_TRUE(waitFor([&] { return script("document.getElementById('i').value") == "\"web\""; }));

    host.drag({ 200, 500 }, { 200, 300 }, 10);
    double scrolled = 0;
    EXPECT_TRUE(waitFor([&] {
        scrolled = std::atof(script("window.scrollY").c_str());
        return scrolled > 0;
    }));
    EXPECT_NEAR(scrolled, 200, 4); // the content follows the finger
}

// The app's scroll of a page and a drag's steps reach the page's scripts
// as numbers whatever the locale's decimal mark: GTK takes the process's
// locale from the environment, and a German one writes 1.5 as "1,5".
TEST_F(WebViewTest, underACommaDecimalLocaleTheAppsScrollAndADragMoveThePage)
{
    testsupport::usePhoneScreen();
    host::HeadlessHost host;
    auto view = viewIn(host);
    view->loadHTMLString("<html><body style='margin:0'><div style='height:4000px'>页</div></body></html>",
        "http://127.0.0.1:18999/");
    ASSERT_TRUE(
        waitFor([&] { return !view->isLoading() && view->hasDrawnContent(); }, "the page's content drawn"));
    // A German locale built for the test (it needs the package locales), set
    // for the process once GTK has started, as GTK sets the one the
    // environment names.
    const std::filesystem::path locales = home() / "locales";
    std::filesystem::create_directories(locales);
    const std::string build
        = "localedef -c -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    std::system(build.c_str());
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    setenv("LOCPATH", locales.c_str(), 1);
    const bool set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    struct Restore {
        std::string before;
        ~Restore() { std::setlocale(LC_NUMERIC, before.c_str()); }
    } restore { before };
    ASSERT_TRUE(set) << build;
    char written[16];
    std::snprintf(written, sizeof written, "%.1f", 1.5);
    ASSERT_STREQ(written, "1,5") << "the locale writes a decimal comma";

    // The page's offset once the scripts sent before have run: a view's
    // scripts run in order, so a step that moved nothing fails at once.
    auto offset = [&] {
        std::optional<std::string> answer;
        view->evaluateJavaScript("window.scrollY", [&](auto json, auto) { answer = json.value_or("error"); });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }, "the page's offset"));
        const Value read = Value::parse(answer.value_or("-1"), nullptr, false);
        return read.is_number() ? read.get<double>() : -1.0;
    };

    view->scrollContentTo(0, 150.5);
    EXPECT_NEAR(offset(), 150.5, 1) << "the app's scroll";
    host.drag({ 200, 500 }, { 200, 300 }, 10);
    EXPECT_NEAR(offset(), 350.5, 1) << "a drag";
}

// A drag made as soon as the page first shows moves the content under the
// finger with it: the document, then an inner scroller under the finger.
TEST_F(WebViewTest, aDragAsThePageFirstShowsMovesTheContentUnderTheFinger)
{
    testsupport::usePhoneScreen();
    host::HeadlessHost host;
    auto view = viewIn(host);
    view->loadHTMLString(R"(<html><body style='margin:0'>
<div id=box style='height:200px;overflow:auto;background:#ccf'><div style='height:1000px'></div></div>
<div style='height:3000px'></div></body></html>)",
        "http://127.0.0.1:18999/");
    ASSERT_TRUE(waitFor([&] { return !view->isLoading() && view->hasPicture(); }));
    std::pair<double, double> offsets; // the document's and the inner scroller's
    auto read = [&] {
        std::optional<std::string> answer;
        view->evaluateJavaScript("[window.scrollY, document.getElementById('box').scrollTop]",
            [&](auto json, auto) { answer = json.value_or("error"); });
        waitFor([&] { return answer.has_value(); });
        const auto value = Value::parse(answer.value_or("[0,0]"));
        offsets = { value[0].get<double>(), value[1].get<double>() };
        return offsets;
    };
    const struct {
        const char* name;
        ui::Point from, to;
        std::pair<double, double> after;
    } drags[] = {
        { "the document, below the scroller", { 200, 500 }, { 200, 400 }, { 100, 0 } },
        { "the scroller, still in sight", { 200, 150 }, { 200, 70 }, { 100, 80 } },
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.name);
        host.drag(drag.from, drag.to, 10);
        EXPECT_TRUE(waitFor([&] {
            read();
            return std::abs(offsets.first - drag.after.first) <= 4
                && std::abs(offsets.second - drag.after.second) <= 4;
        })) << offsets.first
            << "," << offsets.second;
    }
}

} // namespace
