#include "account/QENUserInfo.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENLoginViewController.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

namespace {

class LoginKeepsCookieTest : public AccountScreenFixture { };

// A login answered 200 without a cookie (none, empty, or no text: a number
// became the cookie "7") is a failed login the user sees: the cookie and the
// remembered account stay those of the account kept, and nothing goes on.
TEST_F(LoginKeepsCookieTest, loginAnswerWithoutATextCookieFailsAndKeepsTheCurrentAccount)
{
    const char* replies[] = {
        R"({"code":"200","msg":"ok"})",
        R"({"code":"200","msg":"ok","data":{}})",
        R"({"code":200,"msg":"ok","data":{"I":null}})",
        R"({"code":"200","msg":"ok","data":{"I":""}})",
        R"({"code":200,"msg":"ok","data":{"I":7}})",
        R"({"code":200,"msg":"ok","data":{"I":true}})",
        R"({"code":200,"msg":"ok","data":{"I":["fresh"]}})",
    };
    constexpr const char* kPrevious = "13900139000";
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        auto& info = QENUserInfo::sharedInstance();
        info.cookie = "current";
        info.saveLastLoginAccount(std::string(kPrevious));
        accountService().clearRequests();
        delegate->logins.clear();
        auto screen = show(std::make_shared<QENLoginViewController>());
        paste(*screen->userNameField(), kPhone);
        retype(*screen->passwordField(), "apple pie 7");
        accountService().queueReply("/clientapi/login.php", { 200, reply });
        host.tap(*screen->loginButton()->button());
        ASSERT_TRUE(waitFor([&] { return lastMessage(*screen) == QENLoginSteps::kNoCookieMessage; }));
        ASSERT_TRUE(testsupport::settleExchanges());
        EXPECT_TRUE(delegate->logins.empty());
        EXPECT_EQ(info.cookie, "current");
        EXPECT_EQ(info.lastLoginAccount, kPrevious);
        EXPECT_EQ(requestsTo("/clientapi/user/info.php"), 0u);
    }
}

// A login that names a new cookie still replaces the old one.
TEST_F(LoginKeepsCookieTest, loginAnswerWithACookieReplacesTheCurrentOne)
{
    QENUserInfo::sharedInstance().cookie = "current";
    auto screen = show(std::make_shared<QENLoginViewController>());
    paste(*screen->userNameField(), kPhone);
    retype(*screen->passwordField(), "apple pie 7");
    accountService().queueReply(
        "/clientapi/login.php", { 200, R"({"code":"200","msg":"ok","data":{"I":"fresh"}})" });
    accountService().queueReply("/clientapi/user/info.php", { 200, R"({"code":200,"msg":"ok","data":{}})" });
    host.tap(*screen->loginButton()->button());
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
    EXPECT_EQ(QENUserInfo::sharedInstance().cookie, "fresh");
}

} // namespace
