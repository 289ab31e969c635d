// Logins keep their order: the user leaves a login whose reply is held, logs
// in as another account by the other way, and only then does the first reply
// land. The newest finished login stays the account.
#include "account/QENUserInfo.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "platform/host/Driving.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr const char* kPassword = "pear tart 5";
constexpr const char* kPasswordPath = "/clientapi/login.php";
constexpr const char* kSmsPath = "/clientapi/phone/login";

class LoginOrderTest : public AccountScreenFixture {
protected:
    void SetUp() override
    {
        AccountScreenFixture::SetUp();
        show(std::make_shared<ui::ViewController>());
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
};

// A's reply, held while B logged in by the other way, lands after B finished:
// no cookie, no remembered account, no second call of the delegate.
TEST_F(LoginOrderTest, olderLoginLandingAfterANewerOneFinishedChangesNothing)
{
    const std::string first = "13900000001", second = "13900000002";
    makeAccount(first, kPassword);
    makeAccount(second, kPassword);
    const struct {
        const char* name;
        bool firstByPassword;
    } cases[] = { { "password, then SMS", true }, { "SMS, then password", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->logins.clear();
        const char* firstPath = c.firstByPassword ? kPasswordPath : kSmsPath;
        accountService().holdReplies(firstPath, true);
        sendLogin(c.firstByPassword, first);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
        leave();

        sendLogin(!c.firstByPassword, second);
        // The delegate hears a login after its user information came: the second login is over.
        ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; })) << "the second login finishes";
        const auto secondCookie = QENUserInfo::sharedInstance().cookie;
        ASSERT_TRUE(secondCookie);
        EXPECT_EQ(delegate->logins[0]["data"]["I"], *secondCookie);
        leave();

        accountService().holdReplies(firstPath, false);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 0; }));
        ASSERT_TRUE(testsupport::settleExchanges());
        settleReplies();
        ASSERT_TRUE(testsupport::settleExchanges());
        auto& info = QENUserInfo::sharedInstance();
        EXPECT_EQ(delegate->logins.size(), 1u) << "the delegate is told once";
        EXPECT_EQ(info.cookie, secondCookie);
        EXPECT_EQ(info.lastLoginAccount, second);
        EXPECT_EQ(info.phone, second);
    }
}

} // namespace
