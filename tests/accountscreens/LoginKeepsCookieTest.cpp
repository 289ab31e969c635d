#include "account/QENUserInfo.h"
#include "accountscreens/QENLoginViewController.h"
#include "tests/accountscreens/AccountScreenFixture.h"

#include <gtest/gtest.h>

namespace {

class LoginKeepsCookieTest : public AccountScreenFixture { };

// A login answer with code 200 but no cookie of its own erased the session's
// cookie: the user-information request and everything after it went without one.
TEST_F(LoginKeepsCookieTest, loginAnswerWithoutACookieKeepsTheCurrentOne)
{
    const char* replies[] = {
        R"({"code":"200","msg":"ok"})",
        R"({"code":"200","msg":"ok","data":{}})",
        R"({"code":200,"msg":"ok","data":{"I":null}})",
        R"({"code":"200","msg":"ok","data":{"I":""}})",
    };
    for (const char* reply : replies) {
        QENUserInfo::sharedInstance().cookie = "current";
        accountService().clearRequests();
        delegate->logins.clear();
        auto screen = show(std::make_shared<QENLoginViewController>());
        paste(*screen->userNameField(), kPhone);
        retype(*screen->passwordField(), "apple pie 7");
        accountService().queueReply("/clientapi/login.php", { 200, reply });
        accountService().queueReply(
            "/clientapi/user/info.php", { 200, R"({"code":200,"msg":"ok","data":{}})" });
        host.tap(*screen->loginButton()->button());
        ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; })) << reply;
        EXPECT_EQ(QENUserInfo::sharedInstance().cookie, "current") << reply;
        bool asked = false;
        for (const auto& request : accountService().requests()) {
            if (request.path == "/clientapi/user/info.php") {
                asked = true;
                EXPECT_EQ(request.header("Cookie"), "I=current") << reply;
            }
        }
        EXPECT_TRUE(asked) << reply;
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
