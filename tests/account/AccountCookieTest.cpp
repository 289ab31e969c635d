// A cookie the account service names goes back as "Cookie: I=<cookie>", so
// it must be a cookie value. One holding CR, LF or NUL could never be sent
// back, "abc; evil=1" would add a cookie to every request after it, and one of
// 100 KB would fail every account request until the next login.
#include "account/QENUserCenterNetwork.h"
#include "tests/account/SessionFixture.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class AccountCookieTest : public SessionFixture {
protected:
    // Replies naming a cookie that is no cookie value, or too long a one.
    static std::vector<std::string> hostileReplies()
    {
        // As they stand in JSON.
        const std::vector<std::string> cookies = { R"(new\r\nX-Injected: 1)", R"(new\r)", R"(new\nmore)",
            R"(new\u0000more)", "abc; evil=1", "a;b", R"(a\u007fb)", "a,b", "a b", R"(a\"b)", R"(a\\b)", "书",
            std::string(4097, 'c'), std::string(100 << 10, 'c') };
        std::vector<std::string> replies;
        for (const auto& cookie : cookies)
            replies.push_back(R"({"code":200,"msg":"ok","data":{"uid":7,"I":")" + cookie + R"("}})");
        return replies;
    }
};

// The client hands on the reply without the cookie, and the rest as it came.
TEST_F(AccountCookieTest, aReplysCookieThatIsNoCookieValueOrPast4KBIsNotHandedOn)
{
    for (const std::string& hostile : hostileReplies()) {
        SCOPED_TRACE(hostile.substr(0, 80));
        accountService().queueReply("/clientapi/authorize.php", { 200, hostile });
        auto reply = std::make_shared<std::optional<Value>>();
        QENUserCenterNetwork::autoLogInWithCookie(
            "current", [reply](const Value& value) { *reply = value; }, nullptr);
        ASSERT_TRUE(waitFor([reply] { return reply->has_value(); }));
        const Value& data = (**reply)["data"];
        EXPECT_FALSE(data.contains("I"));
        EXPECT_EQ(data.value("uid", 0), 7);
        EXPECT_EQ((**reply).value("code", 0), 200);
    }
}

// A renewal that names such a cookie keeps the account's own, syncs nothing,
// and the next request that names the account still goes out with it.
TEST_F(AccountCookieTest, aRenewalNamingAnUnsendableCookieKeepsTheCurrentOne)
{
    for (const std::string& hostile : hostileReplies()) {
        SCOPED_TRACE(hostile.substr(0, 80));
        ASSERT_NO_FATAL_FAILURE(renewalWillBeAnswered(hostile));
        session().loginWithBlock([](bool) {});
        ASSERT_TRUE(waitFor([this] { return accountService().requests().size() >= 1; }));
        ASSERT_TRUE(settleExchanges());
        EXPECT_EQ(session().user()->cookie, "current");
        EXPECT_EQ(requestsTo("login.syncUserInfo"), 0u);

        auto answered = std::make_shared<bool>(false);
        session().withAccountCookie([answered](const DUVOApplication::Text& cookie) {
            QENUserCenterNetwork::getUserInfoWithCookie(
                cookie, [answered](const Value&) { *answered = true; },
                [answered](const QENUserCenterNetwork::Failure&) { *answered = true; });
        });
        ASSERT_TRUE(waitFor([answered] { return *answered; }));
        bool sent = false;
        for (const auto& request : accountService().requests()) {
            if (request.path == "/clientapi/user/info.php") {
                sent = true;
                EXPECT_NE(request.header("Cookie").find("I=current"), std::string::npos);
            }
        }
        EXPECT_TRUE(sent) << "the request never reached the service";
    }
}

} // namespace
