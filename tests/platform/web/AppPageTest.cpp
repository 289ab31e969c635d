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

// An address loaded in the place of an app page leaves no way back to it;
// the view keeps the app pages its history can reach and no others (asked
// for again, a page it let go fails to load); a page shown again from the
// history ends the loading sign.
TEST_F(AppPageTest, anAddressInPlaceOfAnAppPageLeavesNoWayBackAndUnreachablePagesGo)
{
    standin::LoopbackServer server;
    server.handleAll([](const httplib::Request& request, httplib::Response& response) {
        response.set_content("<html><head><title>" + request.path.substr(1) + "</title></head><body>"
                + request.path.substr(1) + "</body></html>",
            "text/html");
    });
    ASSERT_NE(server.start(), 0);
    auto view = WebView::make({ 0, 0, 320, 480 });
    struct Failures : web::WebViewDelegate {
        int count = 0;
        void webViewDidFailLoad(WebView&, const web::WebError&) override { ++count; }
    };
    auto failures = std::make_shared<Failures>();
    view->setDelegate(failures);
    auto shows = [&](const std::string& title) {
        return waitFor(
            [&] { return view->title() == title && !view->isLoading() && !view->showsLoadingSign(); },
            "the page " + title + " shown");
    };
    // The app page's address asked for again fails once the view let it go.
    auto letGo = [&](const std::string& page) {
        const int failed = failures->count;
        view->loadURL(page);
        return waitFor(
                   [&] { return failures->count > failed || view->title() == "app page"; }, "the page's load")
            && failures->count > failed;
    };
    const std::string appPage = "<html><head><title>app page</title></head><body>页</body></html>";
    view->loadURL(server.origin() + "/first");
    ASSERT_TRUE(shows("first"));
    std::string page = view->loadAppPage(appPage);
    ASSERT_TRUE(shows("app page"));

    view->loadURLInPlace(server.origin() + "/second");
    ASSERT_TRUE(shows("second"));
    ASSERT_TRUE(view->canGoBack());
    view->goBack();
    ASSERT_TRUE(shows("first")) << "the app page is gone from the history";
    EXPECT_FALSE(view->canGoBack());
    EXPECT_TRUE(letGo(page));
    EXPECT_TRUE(shows("first"));

    // Gone back from, an app page stays within reach until a new page cuts it off.
    page = view->loadAppPage(appPage);
    ASSERT_TRUE(shows("app page"));
    view->goBack();
    ASSERT_TRUE(shows("first"));
    EXPECT_FALSE(letGo(page)) << "kept while the history reaches it";
    ASSERT_TRUE(shows("app page"));
    view->goBack();
    ASSERT_TRUE(shows("first"));
    view->loadURL(server.origin() + "/third");
    ASSERT_TRUE(shows("third"));
    EXPECT_TRUE(letGo(page));
}

} // namespace
