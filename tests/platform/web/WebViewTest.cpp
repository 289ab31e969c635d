// The web view and the bridge on the real engine (under Xvfb) and on the fake.
#include "platform/web/WebView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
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
        unsetenv(foundation::Settings::environmentName(JavascriptBridge::kOriginsSetting).c_str());
        TestHome::TearDown();
    }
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

} // namespace

#include "platform/host/GtkHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtk/gtk.h>

namespace {

TEST_F(WebViewTest, inTheWindowTheEnginesWidgetSitsWhereTheViewIsDrawnAndHidesWithIt)
{
    ui::Application::shared().reset();
    host::GtkHost host;
    ASSERT_TRUE(host.open("web"));
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto holder = std::make_shared<ui::View>(ui::Rect { 0, 60, 375, 500 });
    window->addSubview(holder);
    auto view = WebView::make({ 10, 20, 200, 300 });
    holder->addSubview(view);
    view->loadHTMLString("<html><body style='background:#0a0'></body></html>", "http://127.0.0.1:18999/");
    auto* widget = static_cast<GtkWidget*>(view->engine().nativeWidget());
    auto placed = [&] {
        host.pump();
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (!GTK_IS_OVERLAY(parent) || !gtk_widget_get_visible(widget))
            return false;
        // Overlay children sit in windows of their own: ask where the widget lands in the overlay.
        int x = -1, y = -1;
        gtk_widget_translate_coordinates(widget, parent, 0, 0, &x, &y);
        return x == 10 && y == 80 && gtk_widget_get_allocated_width(widget) == 200
            && gtk_widget_get_allocated_height(widget) == 300;
    };
    ASSERT_TRUE(waitFor([&] {
        ui::Application::shared().setNeedsDisplay();
        return placed();
    })) <<
        [&] {
            GtkWidget* parent = gtk_widget_get_parent(widget);
            int x = -1, y = -1;
            if (parent)
                gtk_widget_translate_coordinates(widget, parent, 0, 0, &x, &y);
            return std::string(parent ? G_OBJECT_TYPE_NAME(parent) : "none") + " at " + std::to_string(x)
                + "," + std::to_string(y);
        }();
    view->removeFromSuperview();
    ui::Application::shared().setNeedsDisplay();
    ASSERT_TRUE(waitFor([&] {
        host.pump();
        return !gtk_widget_get_visible(widget);
    }));
    view.reset(); // the widget leaves the window with its view
    host.close();
    ui::Application::shared().reset();
}

} // namespace
