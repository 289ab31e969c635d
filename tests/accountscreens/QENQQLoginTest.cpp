#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENOtherLoginViewController.h"
#include "accountscreens/QENQQLoginViewController.h"
#include "accountscreens/QENSwipeOtherLoginViewController.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/services/ServiceCalls.h"
#include "platform/web/FakeWebEngine.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/support/Exchanges.h"
#include "tests/support/WebProcesses.h"
#include "tools/standin/LoopbackServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <set>
#include <utility>

namespace {

struct TokenRecorder : QQLoginDelegate {
    std::vector<std::optional<std::string>> tokens;
    void tencentLoginEnded(const std::optional<std::string>& token) override { tokens.push_back(token); }
};

class QENQQLoginTest : public AccountScreenFixture {
protected:
    void SetUp() override
    {
        AccountScreenFixture::SetUp();
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
        services::QQOpenPlatform::setAppId(QENUserCenterConfig::appTencentAppID());
    }
    web::FakeWebEngine& engine() { return *web::FakeWebEngine::made().back(); }
    // The authorisation page's form, sent as the page would send it; answers the redirect's target.
    std::string grant(const std::string& qq, const std::string& state)
    {
        httplib::Client client("127.0.0.1", accountService().port());
        auto result = client.Post("/oauth2.0/authorize",
            httplib::Params { { "client_id", QENUserCenterConfig::appTencentAppID() },
                { "redirect_uri", QENQQLoginViewController::redirectAddress() }, { "state", state },
                { "qq", qq } });
        return result && result->status == 302 ? result->get_header_value("Location") : std::string();
    }
    // A page that has ended its flow leaves the stack and, with the test's
    // reference dropped, is freed: its web view and web process go with it.
    void expectFreed(std::shared_ptr<QENQQLoginViewController>& held)
    {
        const std::weak_ptr<QENQQLoginViewController> page = std::exchange(held, nullptr);
        foundation::RunLoop::drain();
        ASSERT_TRUE(host::settle(host));
        foundation::RunLoop::drain();
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_TRUE(page.expired()) << "the page the flow left is freed";
    }
};

// The token comes only from the redirect address (scheme, host and path),
// as exactly "access_token" of its fragment, percent-decoded, and only with
// the page's own state beside it ("$S" below); other pages with a "#" go on,
// and a redirect without a token or with another state ends with nothing.
TEST_F(QENQQLoginTest, tokenIsTakenOnlyFromTheRedirectAddressWithThePagesState)
{
    const std::optional<std::string> none;
    const struct {
        const char* name;
        std::string url;
        bool ends;
        std::optional<std::string> token;
    } cases[] = {
        { "token after the expiry",
            "tencent100000001://www.qq.com#expires_in=7776000&access_token=AB12&state=$S", true, "AB12" },
        { "token first", "tencent100000001://www.qq.com#access_token=first&expires_in=1&state=$S", true,
            "first" },
        { "state first", "tencent100000001://www.qq.com#state=$S&access_token=first", true, "first" },
        { "percent-decoded", "tencent100000001://WWW.QQ.COM/#access_token=a%2Bb%3D&x=1&state=$S", true,
            "a+b=" },
        { "only the exact key", "tencent100000001://www.qq.com#xaccess_token=no&access_token=yes&state=$S",
            true, "yes" },
        { "not from the query", "tencent100000001://www.qq.com?access_token=no#expires_in=1&state=$S", true,
            none },
        { "empty token", "tencent100000001://www.qq.com#access_token=&expires_in=1&state=$S", true, none },
        { "no state", "tencent100000001://www.qq.com#access_token=AB12&expires_in=1", true, none },
        { "another state", "tencent100000001://www.qq.com#access_token=AB12&state=0123456789abcdef", true,
            none },
        { "the state only in the query", "tencent100000001://www.qq.com?state=$S#access_token=AB12", true,
            none },
        { "an empty state", "tencent100000001://www.qq.com#access_token=AB12&state=", true, none },
        { "a stray #", "http://127.0.0.1:1/oauth2.0/help#access_token=stray&state=$S", false, none },
        { "another host", "tencent100000001://evil.example#access_token=x&state=$S", false, none },
        { "another path", "tencent100000001://www.qq.com/other#access_token=x&state=$S", false, none },
        { "another scheme", "tencent999://www.qq.com#access_token=x&state=$S", false, none },
    };
    std::set<std::string> states;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = std::make_shared<TokenRecorder>();
        auto page = std::make_shared<QENQQLoginViewController>();
        page->setDelegate(recorder);
        show(std::make_shared<QENBaseViewController>());
        navigation->pushViewController(page, false);
        host.advance(0.5);
        EXPECT_EQ(engine().loadedURLs().front(), page->urlString());
        EXPECT_EQ(page->state().size(), 32u);
        states.insert(page->state());
        std::string url = c.url;
        if (auto at = url.find("$S"); at != std::string::npos)
            url.replace(at, 2, page->state());
        engine().pageNavigates({ url, url, true, web::NavigationType::LinkClicked });
        host.advance(0.5);
        ASSERT_EQ(recorder->tokens.size(), c.ends ? 1u : 0u);
        if (c.ends) {
            EXPECT_EQ(recorder->tokens.front(), c.token);
        }
        EXPECT_EQ(navigation->viewControllers().size(), c.ends ? 1u : 2u);
    }
    EXPECT_EQ(states.size(), std::size(cases)) << "a new state for every page";
}

TEST_F(QENQQLoginTest, authorisationAddressCarriesTheClientTheRedirectAndTheState)
{
    EXPECT_EQ(QENQQLoginViewController::authorizationAddress("3806157249", "5f0c"),
        accountService().baseUrl()
            + "/oauth2.0/authorize?response_type=token&client_id=3806157249"
              "&redirect_uri=tencent100000001%3A%2F%2Fwww.qq.com&scope=get_user_info&display=mobile"
              "&state=5f0c");
}

// From "其他方式登录": the QQ button opens the web page (the QQ client here has
// no single sign-on), the page's grant ends it, and the token logs in.
TEST_F(QENQQLoginTest, qqWebLoginEndsWithTheAccountLoggedIn)
{
    services::QQOpenPlatform::setClient(true, false);
    auto screen = show(std::make_shared<QENOtherLoginViewController>());
    ASSERT_FALSE(screen->tencentLoginButton()->isHidden());
    screenshot("other-login.png");
    host.tap(*screen->tencentLoginButton());
    host.advance(0.5);
    auto page = std::dynamic_pointer_cast<QENQQLoginViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    const std::string location = grant("20002", page->state());
    ASSERT_FALSE(location.empty());
    engine().pageNavigates({ location, location, true, web::NavigationType::FormSubmitted });
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(QENUserInfo::sharedInstance().username.value_or("").rfind("qq_", 0), 0u);
    const auto requests = accountService().requests();
    const auto login = std::find_if(
        requests.begin(), requests.end(), [](const auto& r) { return r.path == "/clientapi/qq/remote.php"; });
    ASSERT_NE(login, requests.end());
    EXPECT_EQ(login->formValue("appid"), QENUserCenterConfig::appTencentAppID());
    EXPECT_EQ(location.find(login->formValue("access_token")), location.find("access_token=") + 13);
    EXPECT_FALSE(QENUserInfo::sharedInstance().lastLoginAccount.has_value()); // not remembered after QQ
}

// Single sign-on: the client's reply address completes the authorisation;
// the library's other answers become messages.
TEST_F(QENQQLoginTest, singleSignOnRepliesReachTheScreen)
{
    services::QQOpenPlatform::setClient(true, true);
    auto screen = show(std::make_shared<QENOtherLoginViewController>());
    host.tap(*screen->tencentLoginButton());
    EXPECT_EQ(services::ServiceCalls::of("qq").back().value("permissions"), "get_user_info");
    EXPECT_TRUE(services::QQOpenPlatform::handleOpenURL("tencent" + QENUserCenterConfig::appTencentAppID()
        + "://qzapp/mqzone/0#access_token=sso-7&expires_in=1"));
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));

    const std::pair<std::function<void()>, const char*> answers[] = {
        { [&] { screen->tencentDidNotLogin(true); }, "用户取消登录" },
        { [&] { screen->tencentDidNotLogin(false); }, "登录失败" },
        { [&] { screen->tencentDidNotNetWork(); }, "无网络" },
    };
    for (const auto& [answer, message] : answers) {
        answer();
        EXPECT_EQ(lastMessage(*screen), message);
    }
}

// No token: "QQ帐号验证失败", 1 s on "其他方式登录", 2 s on the tab page.
TEST_F(QENQQLoginTest, missingTokenEndsTheQQIndicator)
{
    services::QQOpenPlatform::setClient(true, false);
    const std::pair<std::shared_ptr<QENAccountLoginViewController>, double> screens[]
        = { { std::make_shared<QENOtherLoginViewController>(), 1 },
              { std::make_shared<QENSwipeOtherLoginViewController>(), 2 } };
    for (const auto& [made, seconds] : screens) {
        auto screen = show(made);
        screen->tencentLoginEnded(std::nullopt);
        auto huds = ui::ProgressHUD::allOn(*screen->view());
        ASSERT_EQ(huds.size(), 1u);
        EXPECT_EQ(huds.front()->labelText(), "QQ帐号验证失败");
        EXPECT_FALSE(screen->qqIndicator()) << "the indicator's last text, then it goes";
        advance(seconds - 0.1);
        EXPECT_TRUE(huds.front()->isShowing());
        advance(0.2);
        EXPECT_FALSE(huds.front()->isShowing());
    }
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(requestsTo("/clientapi/qq/remote.php"), 0u);
}

// The QQ part shows only with an app id, and without a client only when the
// module is not told to hide it.
TEST_F(QENQQLoginTest, qqPartShowsOnlyWhenItCanWork)
{
    auto& config = QENUserCenterConfig::sharedInstance();
    const struct {
        bool appId;
        bool installed;
        bool hideWhenUninstalled;
        bool shown;
    } cases[] = { { true, true, true, true }, { true, false, true, false }, { true, false, false, true },
        { false, true, false, false } };
    for (const auto& c : cases) {
        config.tencentAppID = c.appId ? std::optional(QENUserCenterConfig::appTencentAppID()) : std::nullopt;
        config.hideQQloginIconWhenUninstalled = c.hideWhenUninstalled;
        services::QQOpenPlatform::setClient(c.installed, false);
        auto screen = show(std::make_shared<QENOtherLoginViewController>());
        EXPECT_EQ(!screen->tencentLoginButton()->isHidden(), c.shown);
        EXPECT_EQ(!screen->remindLabel()->isHidden(), c.shown);
    }
}

// The real engine: the stand-in's page is submitted, its redirect to the
// app's address is caught before the engine tries to load it, and the token
// it carried reaches the delegate.
TEST_F(QENQQLoginTest, realEngineHandsOverTheGrantedToken)
{
    web::WebView::setEngineFactory(nullptr);
    auto recorder = std::make_shared<TokenRecorder>();
    auto page = std::make_shared<QENQQLoginViewController>();
    page->setDelegate(recorder);
    show(std::make_shared<QENBaseViewController>());
    navigation->pushViewController(page, false);
    ASSERT_TRUE(
        waitFor([&] { return !page->webView()->isLoading() && page->webView()->title() == "QQ帐号授权"; }));
    // The page's blue bar, once the engine has drawn it under the navigation bar.
    ASSERT_TRUE(waitFor([&] {
        host.advance(0.05);
        auto shot = host.screenshot();
        return shot && testsupport::rgbOf(shot->pixel(375, 160)) == std::make_tuple(0x1e, 0x8e, 0xe6);
    }));
    screenshot("qq-web-login.png");
    page->webView()->evaluateJavaScript("document.getElementById('grant').click()");
    ASSERT_TRUE(waitFor([&] { return !recorder->tokens.empty(); }));
    ASSERT_TRUE(recorder->tokens.front().has_value());
    EXPECT_EQ(recorder->tokens.front()->size(), 32u);
    expectFreed(page);
}

// The real engine: the QQ page runs in a web process of its own, not in the
// one the store's pages share.
TEST_F(QENQQLoginTest, realEngineRunsTheQQPageApartFromTheStorePages)
{
    web::WebView::setEngineFactory(nullptr);
    const testsupport::StartedWebProcesses started;
    auto store = web::WebView::make({ 0, 0, 320, 480 });
    store->loadHTMLString("<html><head><title>store</title></head></html>", "http://127.0.0.1:18999/");
    ASSERT_TRUE(waitFor([&] { return store->title() == "store" && !store->isLoading(); }));
    ASSERT_EQ(started().size(), 1u);
    auto page = std::make_shared<QENQQLoginViewController>();
    show(std::make_shared<QENBaseViewController>());
    navigation->pushViewController(page, false);
    ASSERT_TRUE(
        waitFor([&] { return !page->webView()->isLoading() && page->webView()->title() == "QQ帐号授权"; }));
    EXPECT_EQ(started().size(), 2u);
}

// The real engine: a page of another origin, reached from the QQ page, sends
// the user to the redirect address with a token of its own, by a form
// answered with a redirect or by a link the user taps; neither hands the app
// a token. The stand-in's own grant, with the page's state, still does (the
// test above).
TEST_F(QENQQLoginTest, realEngineTakesNoTokenFromAPageOfAnotherOrigin)
{
    web::WebView::setEngineFactory(nullptr);
    const std::string planted
        = QENQQLoginViewController::redirectAddress() + "#access_token=planted&expires_in=7776000";
    standin::LoopbackServer other;
    other.handleAll([&](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST") {
            response.status = 302;
            response.set_header("Location", planted);
            return;
        }
        response.set_content("<html><head><title>other</title></head><body style='margin:0'>"
                             "<a id=a href='"
                + planted
                + "' style='display:block;height:300px;background:#cfc'>QQ</a>"
                  "<form id=f method=post action=/grant><input name=x value=1></form></body></html>",
            "text/html; charset=utf-8");
    });
    ASSERT_NE(other.start(), 0);
    const struct {
        const char* name;
        std::function<void(QENQQLoginViewController&)> act;
    } ways[] = {
        { "a form answered with a redirect",
            [](QENQQLoginViewController& page) {
                page.webView()->evaluateJavaScript("document.getElementById('f').submit()");
            } },
        { "a link tapped",
            [&](QENQQLoginViewController&) {
                host.tap({ 187, 64 + 150 });
            } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto recorder = std::make_shared<TokenRecorder>();
        auto page = std::make_shared<QENQQLoginViewController>();
        page->setDelegate(recorder);
        show(std::make_shared<QENBaseViewController>());
        navigation->pushViewController(page, false);
        ASSERT_TRUE(waitFor([&] { return page->webView()->title() == "QQ帐号授权"; }));
        page->webView()->evaluateJavaScript("location.href = '" + other.origin() + "/'");
        ASSERT_TRUE(
            waitFor([&] { return page->webView()->title() == "other" && !page->webView()->isLoading(); }));
        way.act(*page);
        ASSERT_TRUE(waitFor([&] { return !recorder->tokens.empty(); }));
        EXPECT_EQ(recorder->tokens.front(), std::nullopt);
        expectFreed(page);
    }
}

} // namespace
