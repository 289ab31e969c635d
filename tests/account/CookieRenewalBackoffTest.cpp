#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "tests/account/SessionFixture.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class CookieRenewalBackoffTest : public SessionFixture {
protected:
    // A real account on the account service, with its cookie.
    std::string accountCookie(const std::string& phone)
    {
        auto sent = std::make_shared<int>(0);
        QENUserCenterNetwork::sendQuickRegisterMobileVerificationCodeWithProjectId(
            QENUserCenterConfig::kProjectionIDDefault, std::nullopt, phone, [sent](const Value&) { ++*sent; },
            nullptr);
        waitFor([sent] { return *sent > 0; });
        auto cookie = std::make_shared<std::string>();
        QENUserCenterNetwork::quickRegisterWithProjectId(
            QENUserCenterConfig::kProjectionIDDefault, phone, accountService().lastCodeTo(phone),
            [cookie](const Value& reply) { *cookie = reply.value("data", Value::object()).value("I", "-"); },
            nullptr);
        waitFor([cookie] { return !cookie->empty(); });
        return *cookie;
    }

    std::size_t renewals()
    {
        std::size_t count = 0;
        for (const auto& request : accountService().requests())
            count += request.path == "/clientapi/authorize.php";
        return count;
    }

    // Moves the clock on a second at a time, letting each step's exchanges
    // (renewal, then the sync it starts) end before the next.
    void passSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            advance(1);
            for (int link = 0; link < 3; ++link)
                ASSERT_TRUE(settleExchanges());
        }
    }
};

// With the book service unreachable, every failed sync started the restore
// again at once, and each start renewed the account cookie: eleven renewals
// within seconds. The tries now wait longer each time.
TEST_F(CookieRenewalBackoffTest, unreachableBookServiceRenewsTheCookieAFewTimesAMinuteAtMost)
{
    auto user = std::make_shared<User>();
    user->passid = 900001;
    user->cookie = accountCookie("13800138003");
    session().setUser(user);
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAccount));
    accountService().clearRequests();
    books().stop();

    session().loginWithBlock([](bool) {});
    passSeconds(1);
    EXPECT_EQ(renewals(), 1u);
    passSeconds(59);
    EXPECT_GE(renewals(), 2u);
    EXPECT_LE(renewals(), 3u);
    for (int minute = 0; minute < 20; ++minute) {
        const auto before = renewals();
        passSeconds(60);
        EXPECT_LE(renewals() - before, 2u) << "minute " << minute + 2;
    }
    // The tries are still bounded in number, and the session kept a cookie.
    EXPECT_EQ(renewals(), 1u + DUVOApplication::kMaxRetries);
    EXPECT_TRUE(session().user()->cookie.has_value());
}

} // namespace
