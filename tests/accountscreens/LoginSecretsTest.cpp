/*
 * Runs three logins that succeed and one that fails in a single test, collecting the password,
 * hash, code, token and cookie of each as it goes, then searches for them in what the app wrote.
 * Secrets and cookies go into separate lists because the session stores may hold a cookie but none
 * of the rest. Capturing starts before the first account is made and ends after the last reply has
 * settled, so the search covers the whole run.
 */
#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENOtherLoginViewController.h"
#include "accountscreens/QENQQLoginViewController.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/web/FakeWebEngine.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/EverythingLogged.h"
#include "tests/support/HomeFiles.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// Gives both searches of the home one way to read it, so they differ only in whether the session
// stores are included.
class LoginSecretsTest : public AccountScreenFixture {
protected:
    // Every file of the app's home; the two session stores only on request.
    std::string homeFiles(bool withSessionStores)
    {
        return testsupport::homeFiles(home(), withSessionStores);
    }
};

// The password login with its captcha, a registration by SMS code and a QQ
// web login, then a failure: no password, hash, code, token or cookie reaches
// the log, the standard output or error, or the home (the session's two
// stores keep the cookie by design, and nothing else of these).
TEST_F(LoginSecretsTest, loginFlowsLeaveNoSecretBehind)
{
    // With the fake engine the QQ page navigates only when the test tells it to.
    web::WebView::setEngineFactory(web::FakeWebEngine::factory());
    services::QQOpenPlatform::setClient(true, false);
    testsupport::EverythingLogged logged;
    std::vector<std::string> secrets;
    std::vector<std::string> cookies;
    const std::string password = "kiwi-Crumble-42";
    makeAccount(kPhone, password);
    // The hash is listed on its own because text holding only the MD5 would not match the plain
    // password.
    secrets.insert(secrets.end(), { password, foundation::Crypto::md5Hex(password) });

    // Password login, with a captcha after a wrong password.
    auto login = show(std::make_shared<QENLoginViewController>());
    paste(*login->userNameField(), kPhone);
    type(*login->passwordField(), "wrong-Password-1");
    host.tap(*login->loginButton()->button());
    // Without this wait the second tap would land while the first login is still running.
    ASSERT_TRUE(waitFor([&] { return !login->isLoggingIn(); }));
    host.tap(*login->loginButton()->button());
    ASSERT_TRUE(waitFor([&] { return !login->isLoggingIn() && login->captchaHeight() > 0; }));
    secrets.push_back("wrong-Password-1");
    // The captcha's answer is read from the service only once its picture has arrived, so the
    // answer typed belongs to the picture shown.
    ASSERT_TRUE(waitFor(
        [&] { return login->captchaButton()->backgroundImageForState(ui::ControlStateNormal) != nullptr; }));
    retype(*login->passwordField(), password);
    type(*login->captchaField(), accountService().lastCaptcha());
    host.tap(*login->loginButton()->button());
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
    // Copied now because the next login replaces the cookie. The login count is never cleared, so
    // the later waits look for 2 and then 3.
    cookies.push_back(*QENUserInfo::sharedInstance().cookie);

    // Registration by SMS code.
    auto code = show(QENCheckIdentifyingCodeViewController::initWithPhoneNumber(kNewPhone));
    ASSERT_TRUE(waitFor([&] { return code->timeCount() > 0; }));
    const std::string sms = accountService().lastCodeTo(kNewPhone);
    type(*code->verifyTextField(), sms);
    host.tap(*code->nextStepBtn()->button());
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 2; }));
    secrets.push_back(sms);
    cookies.push_back(*QENUserInfo::sharedInstance().cookie);

    // QQ through its web page.
    auto other = show(std::make_shared<QENOtherLoginViewController>());
    host.tap(*other->tencentLoginButton());
    host.advance(0.5);
    auto qqPage = std::dynamic_pointer_cast<QENQQLoginViewController>(navigation->topViewController());
    ASSERT_TRUE(qqPage);
    // Plays the user's consent by posting straight to the service. The client does not follow
    // redirects by default, so the 302 and its Location header can be read here.
    httplib::Client client("127.0.0.1", accountService().port());
    auto granted = client.Post("/oauth2.0/authorize",
        httplib::Params { { "client_id", QENUserCenterConfig::appTencentAppID() },
            { "redirect_uri", QENQQLoginViewController::redirectAddress() }, { "state", qqPage->state() },
            { "qq", "30003" } });
    ASSERT_TRUE(granted && granted->status == 302);
    const std::string location = granted->get_header_value("Location");
    // The newest engine made is the one of the page just opened; handing it the redirect finishes
    // the login.
    web::FakeWebEngine::made().back()->pageNavigates(
        { location, location, true, web::NavigationType::Other });
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 3; }));
    secrets.push_back(*services::QQOpenPlatform::accessTokenInFragment(location));
    cookies.push_back(*QENUserInfo::sharedInstance().cookie);

    // A failure is logged as well.
    accountService().queueReply("/clientapi/login.php", { 503, "busy " + password, "text/plain" });
    host.tap(*other->loginButton()->button());
    retype(*other->userNameField(), kPhone);
    retype(*other->passwordField(), password);
    host.tap(*other->loginButton()->button());
    // The end of the failed login is read from the screen, not from the delegate's count as for
    // the three successes.
    ASSERT_TRUE(waitFor(
        [&] { return !other->isLoggingIn() && !other->loginButton()->button()->currentTitle().empty(); }));
    settleReplies();
    foundation::Log::crashReport("login flows finished");
    web::WebView::setEngineFactory(nullptr);

    const std::string everything = logged.finish(library() / "Logs") + homeFiles(false);
    // Proves that the capture holds the login traffic; with nothing captured, each search below
    // would pass.
    ASSERT_NE(everything.find("/clientapi/login.php"), std::string::npos);
    for (const auto& secret : secrets) {
        // An empty secret would be found in any text, and a very short one could turn up by
        // chance.
        ASSERT_GE(secret.size(), 6u);
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
        EXPECT_EQ(homeFiles(true).find(secret), std::string::npos) << secret;
    }
    // Cookies are searched for only in the text read without the session stores, which are meant
    // to hold them.
    for (const auto& cookie : cookies)
        EXPECT_EQ(everything.find(cookie), std::string::npos) << cookie;
}

} // namespace
