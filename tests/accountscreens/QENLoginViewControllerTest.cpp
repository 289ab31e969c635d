#include "accountscreens/QENLoginViewController.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENRecoverPasswordLink.h"
#include "platform/foundation/Crypto.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

constexpr const char* kPassword = "apple pie 7";

class QENLoginViewControllerTest : public AccountScreenFixture {
protected:
    std::shared_ptr<QENLoginViewController> open()
    {
        screen = show(std::make_shared<QENLoginViewController>());
        return screen;
    }
    void fill(const std::string& account, const std::string& password)
    {
        paste(*screen->userNameField(), account);
        retype(*screen->passwordField(), password);
    }
    void tapLogin() { host.tap(*screen->loginButton()->button()); }
    std::shared_ptr<QENLoginViewController> screen;
};

// Only an 11-digit mobile number starting with 1 is filled in from the last login.
TEST_F(QENLoginViewControllerTest, lastAccountIsPrefilledOnlyWhenItIsAMobileNumber)
{
    const std::pair<const char*, const char*> cases[] = { { "13912345678", "13912345678" },
        { "reader01", "" }, { "1391234567", "" }, { "139123456789", "" } };
    for (const auto& [last, shown] : cases) {
        QENUserInfo::sharedInstance().saveLastLoginAccount(std::string(last));
        open();
        EXPECT_EQ(screen->userNameField()->text(), shown) << last;
        EXPECT_FALSE(screen->loginButton()->enabled());
    }
}

// The account and password are checked before anything is sent.
TEST_F(QENLoginViewControllerTest, badAccountOrBlankPasswordSendsNothing)
{
    open();
    const struct {
        const char* account;
        const char* password;
        const char* message;
    } cases[] = { { "23800138000", "secret", "请输入手机号" }, { "1380013800", "secret", "请输入手机号" },
        { "   ", "secret", "请输入手机号" }, { "138 0013 8000", "   ", "请输入密码" } };
    for (const auto& c : cases) {
        fill(c.account, c.password);
        EXPECT_TRUE(screen->loginButton()->enabled()) << c.account; // lengths count spaces
        tapLogin();
        EXPECT_EQ(lastMessage(*screen), c.message) << c.account;
    }
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(requestsTo("/clientapi/login.php"), 0u);
}

// A wrong password, then a 304 that shows the captcha row with a fresh image
// and disables the button; with the captcha typed the login goes through, the
// cookie and the account (without its spaces) are kept, the user information
// is fetched, and the delegate gets the login reply.
TEST_F(QENLoginViewControllerTest, captchaRowAppearsOn304AndTheLoginThenReachesTheDelegate)
{
    makeAccount(kPhone, kPassword);
    open();
    screenshot("login-password.png");
    fill("138 0013 8000", "wrong one");
    tapLogin();
    ASSERT_TRUE(waitFor([&] { return !screen->isLoggingIn(); }));
    EXPECT_EQ(lastMessage(*screen), "用户名或密码错误");
    EXPECT_EQ(screen->captchaHeight(), 0);
    EXPECT_EQ(screen->loginButton()->button()->currentTitle(), "登录 ");

    tapLogin();
    ASSERT_TRUE(waitFor([&] { return !screen->isLoggingIn(); }));
    EXPECT_EQ(screen->captchaHeight(), 44);
    EXPECT_FALSE(screen->bottomInputAreaView()->isHidden());
    EXPECT_FALSE(screen->loginButton()->enabled());
    EXPECT_EQ(screen->loginButton()->frame().minY(), 13 + 90 + 12 + 44 + 12);
    ASSERT_TRUE(waitFor(
        [&] { return screen->captchaButton()->backgroundImageForState(ui::ControlStateNormal) != nullptr; }));
    EXPECT_EQ(requestsTo("/captcha.php"), 1u);
    screenshot("login-password-captcha.png");

    retype(*screen->passwordField(), kPassword);
    EXPECT_FALSE(screen->loginButton()->enabled()); // the captcha is wanted too
    type(*screen->captchaField(), accountService().lastCaptcha());
    EXPECT_TRUE(screen->loginButton()->enabled());
    tapLogin();
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
    const auto& reply = delegate->logins.front();
    EXPECT_EQ(reply["code"], 200);
    const auto& info = QENUserInfo::sharedInstance();
    EXPECT_EQ(info.cookie, reply["data"]["I"].get<std::string>());
    EXPECT_EQ(info.lastLoginAccount, kPhone);
    EXPECT_EQ(info.phone, kPhone);
    const auto sent = accountService().requests();
    const auto login = std::find_if(
        sent.rbegin(), sent.rend(), [](const auto& r) { return r.path == "/clientapi/login.php"; });
    EXPECT_EQ(login->formValue("username"), kPhone);
    EXPECT_EQ(login->formValue("password"), foundation::Crypto::md5Hex(kPassword));
    EXPECT_TRUE(std::any_of(
        sent.rbegin(), login, [](const auto& r) { return r.path == "/clientapi/user/info.php"; }));
}

// Regression: a second tap while the login ran sent a second request.
TEST_F(QENLoginViewControllerTest, loginButtonIsDisabledWhileItsRequestRuns)
{
    open();
    fill(kPhone, kPassword);
    accountService().queueReply("/clientapi/login.php", { 200, "", "application/json", true });
    tapLogin();
    ASSERT_TRUE(waitForRequests("/clientapi/login.php", 1));
    EXPECT_FALSE(screen->loginButton()->enabled());
    EXPECT_EQ(screen->loginButton()->button()->currentTitle(), "  登录中...");
    tapLogin();
    screen->login();
    settleReplies();
    EXPECT_EQ(requestsTo("/clientapi/login.php"), 1u);
    EXPECT_TRUE(screen->isLoggingIn());
}

// Regression: the account remembered was the field's text when the reply came.
TEST_F(QENLoginViewControllerTest, rememberedAccountIsTheOneTheLoginWasSentWith)
{
    makeAccount(kPhone, kPassword);
    open();
    fill(kPhone, kPassword);
    accountService().holdReplies("/clientapi/login.php", true);
    tapLogin();
    ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
    screen->userNameField()->setText("13900000000");
    accountService().holdReplies("/clientapi/login.php", false);
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
    EXPECT_EQ(QENUserInfo::sharedInstance().lastLoginAccount, kPhone);
}

// Replies that end in the failure path give the button back and say so; a
// failed user-information request after a good login says so too.
TEST_F(QENLoginViewControllerTest, failuresGiveTheButtonBackAndTellTheUser)
{
    makeAccount(kPhone, kPassword);
    open();
    fill(kPhone, kPassword);
    accountService().queueReply("/clientapi/login.php", { 200, "<html>busy</html>", "text/html" });
    tapLogin();
    ASSERT_TRUE(waitFor([&] { return !screen->isLoggingIn(); }));
    EXPECT_EQ(lastMessage(*screen), "网络错误，请稍后再试");
    EXPECT_EQ(screen->loginButton()->button()->currentTitle(), "登录 ");
    EXPECT_TRUE(screen->loginButton()->enabled());

    accountService().queueReply("/clientapi/user/info.php", { 502, "", "text/plain" });
    tapLogin();
    ASSERT_TRUE(waitForRequests("/clientapi/user/info.php", 1));
    ASSERT_TRUE(waitFor([&] { return lastMessage(*screen) == "网络错误，请稍后再试"; }));
    EXPECT_TRUE(delegate->logins.empty());
    EXPECT_TRUE(QENUserInfo::sharedInstance().cookie.has_value());
}

// "忘记密码？" says the page is not there until the recovery screens install
// theirs; a finished recovery comes back to this screen and reaches the delegate.
TEST_F(QENLoginViewControllerTest, forgotPasswordOpensTheRecoveryAndComesBack)
{
    open();
    host.tap(*screen->forgotPasswordButton());
    EXPECT_EQ(lastMessage(*screen), QENRecoverPasswordLink::kNotBuiltMessage);

    std::weak_ptr<QENUserCenterProtocol> recoveryDelegate;
    QENRecoverPasswordLink::setMaker([&](std::weak_ptr<QENUserCenterProtocol> given) {
        recoveryDelegate = given;
        return std::make_shared<ui::ViewController>();
    });
    host.tap(*screen->forgotPasswordButton());
    host.advance(0.5);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    recoveryDelegate.lock()->resetPassword("new secret");
    host.advance(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(delegate->resets, (std::vector<std::string> { "new secret" }));
    QENRecoverPasswordLink::setMaker(nullptr);
}

} // namespace
