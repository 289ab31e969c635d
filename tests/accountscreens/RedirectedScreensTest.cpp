// The login and binding screens against an account service that redirects
// every call to another host: each says the network failed, nothing reaches
// that host (which would answer yes with a cookie), and the session's cookie
// stays as it was.
#include "account/DUVOApplication.h"
#include "account/QENUserInfo.h"
#include "account/User.h"
#include "accountscreens/QENBondViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/Exchanges.h"
#include "tools/standin/CountingServer.h"

#include <gtest/gtest.h>

namespace {

// Adds a second server as the redirect target and puts a known user and cookie in the session.
// Each test can then show that the target was never called and that the cookie did not change.
class RedirectedScreensTest : public AccountScreenFixture {
protected:
    void SetUp() override
    {
        // The base comes first, since the account service and the screens' host belong to it.
        AccountScreenFixture::SetUp();
        ASSERT_NE(other.start(), 0);
        DUVOApplication::sharedApplication().setUser(std::make_shared<User>());
        QENUserInfo::sharedInstance().cookie = "current";
    }
    // Waits until the service redirected one more request, then for the reply's handling.
    void awaitRedirect(std::size_t before)
    {
        // The caller has to read the count before its tap. Read afterwards, it could already
        // include the redirect, and this wait would look for one that never comes.
        ASSERT_TRUE(waitFor([&] { return accountService().redirectedCount() > before; }));
        ASSERT_TRUE(testsupport::settleExchanges());
        settleReplies();
    }
    standin::CountingServer other;
};

TEST_F(RedirectedScreensTest, passwordLoginSaysTheNetworkFailed)
{
    // Both kinds are tried because HTTP clients commonly follow a 302 with a GET, while a 307
    // repeats the method and body, which here would hand the password to the other host.
    for (const int status : { 302, 307 }) {
        accountService().redirectEveryRoute(other.origin(), status);
        // A new screen for each status, so the last message cannot be left over from the previous
        // pass.
        auto screen = show(std::make_shared<QENLoginViewController>());
        paste(*screen->userNameField(), kPhone);
        retype(*screen->passwordField(), "apple pie 7");
        const auto before = accountService().redirectedCount();
        host.tap(*screen->loginButton()->button());
        awaitRedirect(before);
        ASSERT_TRUE(waitFor([&] { return !screen->isLoggingIn(); })) << status;
        EXPECT_EQ(lastMessage(*screen), QENUserCenterNetwork::kNetworkErrorMessage) << status;
        EXPECT_TRUE(delegate->logins.empty()) << status;
        EXPECT_EQ(QENUserInfo::sharedInstance().cookie, "current") << status;
    }
    // Checked after both passes, so a single followed redirect of either kind fails the test.
    EXPECT_EQ(other.count(), 0u);
}

TEST_F(RedirectedScreensTest, phoneBindingCodeAndSubmitSayTheNetworkFailed)
{
    for (const int status : { 302, 307 }) {
        accountService().redirectEveryRoute(other.origin(), status);
        auto bond = std::make_shared<QENBondViewController>();
        bond->setBondKind(0);
        show(bond);
        type(*bond->verificationModeTextField(), kNewPhone);
        auto before = accountService().redirectedCount();
        host.tap(*bond->getVerificationCodeButton());
        awaitRedirect(before);
        EXPECT_EQ(lastMessage(*bond), QENUserCenterNetwork::kNetworkErrorMessage) << status;

        // No code ever arrives, since that request was redirected too. Any typed code will do, as
        // the button only has to become enabled for the submit request to go out.
        type(*bond->verificationCodeTextField(), "123456");
        ASSERT_TRUE(bond->submitButton()->enabled()) << status;
        // Read again, because the code request has already raised the count and the submit needs a
        // redirect of its own.
        before = accountService().redirectedCount();
        host.tap(*bond->submitButton()->button());
        awaitRedirect(before);
        EXPECT_EQ(lastMessage(*bond), QENUserCenterNetwork::kNetworkErrorMessage) << status;
        // A failed binding must not leave the typed number in the user's details.
        EXPECT_FALSE(QENUserInfo::sharedInstance().phone.has_value()) << status;
        EXPECT_EQ(QENUserInfo::sharedInstance().cookie, "current") << status;
    }
    EXPECT_EQ(other.count(), 0u);
}

} // namespace
