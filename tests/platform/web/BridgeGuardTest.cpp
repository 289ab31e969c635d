// A page-bridge handler that throws, on the real engine (under Xvfb).
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/web/JavascriptBridge.h"
#include "platform/web/WebView.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using foundation::Value;
using web::JavascriptBridge;
using web::WebView;

struct TitleRecorder : web::WebViewDelegate {
    std::string title;
    void webViewTitleChanged(WebView&, const std::string& changed) override { title = changed; }
};

class BridgeGuardTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        setenv(foundation::Settings::environmentName(JavascriptBridge::kOriginsSetting).c_str(),
            "http://127.0.0.1:18999", 1);
    }
    void TearDown() override
    {
        unsetenv(foundation::Settings::environmentName(JavascriptBridge::kOriginsSetting).c_str());
        TestHome::TearDown();
    }
};

// The handler runs inside the engine's signal with the page's JSON: what it
// throws on a value of the wrong type is logged by its type only, the page's
// callback stays uncalled, and the page's next message is handled.
TEST_F(BridgeGuardTest, aHandlerThatThrowsOnThePagesJSONIsLoggedAndTheNextMessageIsHandled)
{
    std::vector<std::string> lines;
    auto sink = foundation::Log::addSink([&](foundation::Log::Level level, const std::string& line) {
        if (level == foundation::Log::Level::Error)
            lines.push_back(line);
    });
    auto view = WebView::make({ 0, 0, 320, 480 });
    auto recorder = std::make_shared<TitleRecorder>();
    view->setDelegate(recorder);
    auto bridge = JavascriptBridge::bridgeForWebView(view, nullptr);
    std::vector<int> read;
    bridge->registerHandler("read", [&](const Value& data, auto respond) {
        read.push_back(data.at("count").get<int>());
        respond(read.back());
    });
    view->loadHTMLString(R"(<html><body><script>
var seen = [];
appBridge.callHandler('read', {count: 'secret-text'}, function (a) { seen.push('answered ' + a); });
appBridge.callHandler('read', {count: 7}, function (a) { seen.push('answered ' + a); document.title = seen.join('|'); });
</script></body></html>)",
        "http://127.0.0.1:18999/store/");
    ASSERT_TRUE(waitFor([&] { return !recorder->title.empty(); })) << view->url();
    EXPECT_EQ(recorder->title, "answered 7");
    EXPECT_EQ(read, std::vector<int> { 7 });
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("A page-bridge handler threw ")) << lines[0];
    EXPECT_EQ(lines[0].find("secret-text"), std::string::npos) << lines[0];
}

} // namespace
