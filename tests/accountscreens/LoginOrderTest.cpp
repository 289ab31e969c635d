// Logins keep their order: the user leaves a login whose reply is held and
// logs in as another account by the other way; the first login's replies
// land after the second's, at either of its steps. The newest finished login
// stays the account.
#include "account/QENUserInfo.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "platform/host/Driving.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

constexpr const char* kPassword = "pear tart 5";
constexpr const char* kPasswordPath = "/clientapi/login.php";
constexpr const char* kSmsPath = "/clientapi/phone/login";
constexpr const char* kUserInfoPath = "/clientapi/user/info.php";
const std::string kFirst = "13900000001";
const std::string kSecond = "13900000002";

class LoginOrderTest : public AccountScreenFixture {
protected:
    void SetUp() override
    {
        AccountScreenFixture::SetUp();
        show(std::make_shared<ui::ViewController>());
        makeAccount(kFirst, kPassword);
        makeAccount(kSecond, kPassword);
    }
    void pushScreen(const std::shared_ptr<QENBaseViewController>& screen)
    {
        navigation->pushViewController(screen, false);
        host.advance(0.5);
    }
    void leave()
    {
        navigation->popToRootViewController(false);
        ASSERT_TRUE(host::settle(host));
    }
    // A password login of `phone` sent from the entry screen.
    void sendPasswordLogin(const std::string& phone)
    {
        auto screen = std::make_shared<QENLoginViewController>();
        screen->setDelegate(delegate);
        pushScreen(screen);
        paste(*screen->userNameField(), phone);
        paste(*screen->passwordField(), kPassword);
        host.tap(*screen->loginButton()->button());
    }
    // An SMS-code login of `phone`, its code asked for and typed, then sent.
    void sendSmsLogin(const std::string& phone)
    {
        auto screen = QENCheckIdentifyingCodeViewController::initWithPhoneNumber(phone);
        screen->setDelegate(delegate);
        pushScreen(screen);
        ASSERT_TRUE(waitFor([&] { return screen->timeCount() > 0; }));
        paste(*screen->verifyTextField(), accountService().lastCodeTo(phone));
        host.tap(*screen->nextStepBtn()->button());
    }
    void sendLogin(bool byPassword, const std::string& phone)
    {
        if (byPassword)
            sendPasswordLogin(phone);
        else
            sendSmsLogin(phone);
    }
    // Lets the oldest held reply of `path` go, and waits till the app, on
    // its landing, asked for the user information the `infoRequests`-th time
    // and that request is held with `held` others.
    void releaseLoginReply(const std::string& path, std::size_t infoRequests, std::size_t held)
    {
        ASSERT_TRUE(accountService().releaseOldestHeld(path));
        ASSERT_TRUE(waitFor([&] {
            return requestsTo(kUserInfoPath) == infoRequests && accountService().heldReplies() == held;
        })) << "the user information asked for";
    }
    // Every reply in, the newer login, with `cookie`, is the account, and the
    // delegate was told once.
    void expectNewerKept(const std::optional<std::string>& cookie)
    {
        ASSERT_TRUE(testsupport::settleExchanges());
        settleReplies();
        ASSERT_TRUE(testsupport::settleExchanges());
        auto& info = QENUserInfo::sharedInstance();
        EXPECT_EQ(delegate->logins.size(), 1u) << "the delegate is told once";
        EXPECT_EQ(info.cookie, cookie);
        EXPECT_EQ(info.lastLoginAccount, kSecond);
        EXPECT_EQ(info.phone, kSecond);
    }
};

struct LoginWays {
    const char* name;
    bool firstByPassword;
};
constexpr LoginWays kLoginWays[] = { { "password, then SMS", true }, { "SMS, then password", false } };

// A's reply, held while B logged in by the other way, lands after B finished:
// no cookie, no remembered account, no second call of the delegate.
TEST_F(LoginOrderTest, olderLoginLandingAfterANewerOneFinishedChangesNothing)
{
    for (const auto& c : kLoginWays) {
        SCOPED_TRACE(c.name);
        delegate->logins.clear();
        const char* firstPath = c.firstByPassword ? kPasswordPath : kSmsPath;
        accountService().holdReplies(firstPath, true);
        sendLogin(c.firstByPassword, kFirst);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
        leave();

        sendLogin(!c.firstByPassword, kSecond);
        // The delegate hears a login after its user information came: the second login is over.
        ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; })) << "the second login finishes";
        const auto secondCookie = QENUserInfo::sharedInstance().cookie;
        ASSERT_TRUE(secondCookie);
        EXPECT_EQ(delegate->logins[0]["data"]["I"], *secondCookie);
        leave();

        accountService().holdReplies(firstPath, false);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 0; }));
        expectNewerKept(secondCookie);
    }
}

// Both logins' replies land, the newer first, before either's user
// information; then the newer's user information, then the older's. The older
// login passes its first check (nothing had finished yet) and is stopped when
// its user information comes.
TEST_F(LoginOrderTest, olderUserInformationLandingAfterANewerLoginFinishedChangesNothing)
{
    for (const auto& c : kLoginWays) {
        SCOPED_TRACE(c.name);
        delegate->logins.clear();
        accountService().clearRequests();
        const char* firstPath = c.firstByPassword ? kPasswordPath : kSmsPath;
        const char* secondPath = c.firstByPassword ? kSmsPath : kPasswordPath;
        for (const char* path : { firstPath, secondPath, kUserInfoPath })
            accountService().holdReplies(path, true);
        sendLogin(c.firstByPassword, kFirst);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
        leave();
        sendLogin(!c.firstByPassword, kSecond);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 2; }));
        leave();

        releaseLoginReply(secondPath, 1, 2);
        const auto secondCookie = QENUserInfo::sharedInstance().cookie;
        ASSERT_TRUE(secondCookie);
        releaseLoginReply(firstPath, 2, 2);
        ASSERT_NE(QENUserInfo::sharedInstance().cookie, secondCookie)
            << "the older login passed its first check";

        ASSERT_TRUE(accountService().releaseOldestHeld(kUserInfoPath));
        ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; })) << "the second login finishes";
        EXPECT_EQ(delegate->logins[0]["data"]["I"], *secondCookie);
        ASSERT_TRUE(accountService().releaseOldestHeld(kUserInfoPath));
        for (const char* path : { firstPath, secondPath, kUserInfoPath })
            accountService().holdReplies(path, false);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 0; }));
        expectNewerKept(secondCookie);
    }
}

} // namespace
