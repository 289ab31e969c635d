// The app's own pages as pages of the history, on the real engine (under Xvfb).
#include "platform/web/WebView.h"
#include "tests/support/TestHome.h"
#include "tools/standin/LoopbackServer.h"

#include <gtest/gtest.h>

namespace {

using web::WebView;

class AppPageTest : public testsupport::TestHome { };

// An app page follows the page shown, going back shows that page as it was,
// and no page reaches an app page by itself.
TEST_F(AppPageTest, anAppPageFollowsThePageShownAndOnlyTheAppOpensOne)
{
    standin::LoopbackServer server;
    server.handleAll([](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><head><title>first</title></head><body><input id=f></body></html>", "text/html");
    });
    ASSERT_NE(server.start(), 0);
    auto view = WebView::make({ 0, 0, 320, 480 });
    view->loadURL(server.origin() + "/first");
    ASSERT_TRUE(waitFor([&] { return view->title() == "first" && !view->isLoading(); }));
    view->evaluateJavaScript("document.getElementById('f').value = 'kept'");

    const std::string page
        = view->loadAppPage("<html><head><title>app page</title></head><body>页</body></html>");
    EXPECT_EQ(page.rfind(std::string(web::kAppPageScheme) + "://", 0), 0u) << page;
    ASSERT_TRUE(waitFor([&] { return view->title() == "app page" && !view->isLoading(); })) << view->url();
    EXPECT_EQ(view->url(), page);
    EXPECT_TRUE(view->canGoBack());

    // Another app page's address, asked for by a page, is refused.
    const std::string other = std::string(web::kAppPageScheme) + "://page/999999";
    view->evaluateJavaScript(
        "location.href = '" + other + "'; setTimeout(function () { document.title = 'stayed'; }, 300);");
    ASSERT_TRUE(waitFor([&] { return view->title() == "stayed"; })) << view->url() << " " << view->title();
    EXPECT_EQ(view->url(), page);

    view->goBack();
    ASSERT_TRUE(waitFor([&] { return view->title() == "first" && !view->isLoading(); })) << view->url();
    std::optional<std::string> value;
    view->evaluateJavaScript("document.getElementById('f').value", [&](auto json, auto) { value = json; });
    ASSERT_TRUE(waitFor([&] { return value.has_value(); }));
    EXPECT_EQ(value, std::optional<std::string>("\"kept\""));
}

} // namespace
