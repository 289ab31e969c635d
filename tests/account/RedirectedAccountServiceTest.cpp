// An account service that redirects every call to another host: every call of
// the client ends in its failure block, and nothing reaches the other host,
// which would have answered each one with a success and a cookie.
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "tests/account/AccountServiceTest.h"
#include "tools/standin/CountingServer.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to its base; the empty subclass gives the test below a suite name of its own.
class RedirectedAccountServiceTest : public AccountServiceTest { };

TEST_F(RedirectedAccountServiceTest, everyCallFailsAndNothingReachesTheOtherHost)
{
    // Has to come before the redirects are switched on, since no account call succeeds after that.
    // The calls that need a logged-in user share this cookie.
    const std::string cookie = registerAccount("13800000031", "secret1");
    standin::CountingServer other;
    // A host that failed to start would also count no requests, so the zero checked at the end
    // means something only if this start worked.
    ASSERT_NE(other.start(), 0);

    const std::string phone = "13800000032";
    // Each row pairs a name for failure messages with a call that takes a success and a failure
    // block. The lambdas capture the cookie and phone by reference, so both must outlive the
    // table, which is run once per redirect status.
    const std::pair<const char*, Send> calls[] = {
        { "password login",
            [](auto ok, auto no) {
                Network::loginWithUsername("13800000031", "secret1", std::nullopt, ok, no);
            } },
        { "QQ login", [](auto ok, auto no) { Network::loginWithTencentID("qq-id", "qq-token", ok, no); } },
        { "phone status",
            [&](auto ok, auto no) { Network::checkPhoneStatusWithProjectId(kMid, phone, ok, no); } },
        { "login code",
            [&](auto ok, auto no) {
                Network::sendQuickLoginCodeWithProjectId(kMid, phone, std::nullopt, ok, no);
            } },
        { "code login",
            [&](auto ok, auto no) { Network::quickLoginWithProjectId(kMid, phone, "123456", ok, no); } },
        { "registration code",
            [&](auto ok, auto no) {
                Network::sendQuickRegisterMobileVerificationCodeWithProjectId(
                    kMid, std::nullopt, phone, ok, no);
            } },
        { "code registration",
            [&](auto ok, auto no) { Network::quickRegisterWithProjectId(kMid, phone, "123456", ok, no); } },
        { "cookie renewal", [&](auto ok, auto no) { Network::autoLogInWithCookie(cookie, ok, no); } },
        { "upgrade",
            [](auto ok, auto no) { Network::upgradeAuthorizeWithPassID("900001", "access", ok, no); } },
        { "user information", [&](auto ok, auto no) { Network::getUserInfoWithCookie(cookie, ok, no); } },
        { "password registration",
            [&](auto ok, auto no) {
                Network::registerWithProjectId(kMid, phone, "secret2", "123456", ok, no);
            } },
        { "binding code",
            [&](auto ok, auto no) {
                Network::sendFirstMobileVerificationCodeByMobileWithProjectId(kMid, phone, cookie, ok, no);
            } },
        { "phone binding",
            [&](auto ok, auto no) {
                Network::bindFirstMobileWithProjectId(kMid, phone, "123456", cookie, ok, no);
            } },
        { "new phone binding",
            [&](auto ok, auto no) {
                Network::bindNewMobileWithProjectId(kMid, phone, "123456", cookie, ok, no);
            } },
        { "e-mail binding",
            [&](auto ok, auto no) {
                Network::bindFirstEmailWithProjectId(kMid, "a@example.com", "123456", cookie, ok, no);
            } },
        { "first password",
            [&](auto ok, auto no) { Network::setPasswordWithProjectId(kMid, "secret3", cookie, ok, no); } },
        { "password change",
            [&](auto ok, auto no) {
                Network::changePasswordWithHistoryPassword("secret1", "secret4", cookie, ok, no);
            } },
        { "recovery code", [](auto ok, auto no) { Network::sendMessageTo("13800000031", kMid, ok, no); } },
        { "password reset",
            [](auto ok, auto no) {
                Network::resetPasswordWithProjectId(kMid, "13800000031", "123456", "secret5", ok, no);
            } },
        { "avatar link", [&](auto ok, auto no) { Network::getAvatarWithCookie(cookie, ok, no); } },
        { "avatar upload",
            [&](auto ok, auto no) {
                // The upload reports a bare HttpError, so this wrapper turns it into the failure
                // that the other rows pass on. It holds the block by copy because it may run after
                // the row's lambda has returned.
                Network::uploadAvatarWithImage(ui::Image::filled(*ui::Color::fromHex("#ff9f51"), { 16, 16 }),
                    cookie, ok, [no](const net::HttpError& error) {
                        no({ error.description, error });
                    });
            } },
    };
    // A client that follows a 302 commonly repeats a POST as a GET without its body, while a 307
    // keeps method and body, so only the latter would carry the passwords along. Both must be
    // refused.
    for (const int status : { 302, 307 }) {
        accountService().redirectEveryRoute(other.origin(), status);
        for (const auto& [name, call] : calls) {
            // The counter keeps running across rows and passes, so each call is judged by its
            // difference. Exactly one more shows that the request did reach the account service,
            // and that the client did not try again after the redirect.
            const auto before = accountService().redirectedCount();
            const auto outcome = send(call);
            EXPECT_EQ(outcome.succeeded, 0) << name << " " << status;
            EXPECT_EQ(outcome.failed, 1) << name << " " << status;
            EXPECT_EQ(accountService().redirectedCount(), before + 1) << name << " " << status;
        }
    }
    // Kept out of the table because its failure block takes no argument. It runs under the 307
    // redirect left by the last pass.
    bool captchaFailed = false;
    Network::getGraphicCodeImageSucceed(nullptr, [&] { captchaFailed = true; });
    ASSERT_TRUE(waitFor([&] { return captchaFailed; }));
    // Read once, after the 21 rows in both passes and the captcha: 43 calls without one request
    // here.
    EXPECT_EQ(other.count(), 0u);
}

} // namespace
