// A cookie the account service names is printable text. One holding CR, LF
// or NUL could never be sent back: were it taken, every account request after
// it would fail until the next start.
#include "account/QENUserCenterNetwork.h"
#include "tests/account/SessionFixture.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class AccountCookieTest : public SessionFixture {
protected:
    // Replies naming a cookie that holds a character a header line cannot carry.
    static constexpr const char* kHostileReplies[] = {
        R"({"code":200,"msg":"ok","data":{"uid":7,"I":"new\r\nX-Injected: 1"}})",
        R"({"code":200,"msg":"ok","data":{"uid":7,"I":"new\r"}})",
        R"({"code":200,"msg":"ok","data":{"uid":7,"I":"new\nmore"}})",
        R"({"code":200,"msg":"ok","data":{"uid":7,"I":"new\u0000more"}})",
    };
};

// The client hands on the reply without the cookie, and the rest as it came.
TEST_F(AccountCookieTest, aReplysCookieWithALineBreakOrNulIsNotHandedOn)
{
    for (const char* hostile : kHostileReplies) {
        SCOPED_TRACE(hostile);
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
    for (const char* hostile : kHostileReplies) {
        SCOPED_TRACE(hostile);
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
