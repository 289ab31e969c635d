// Whose balance the app shows, and how new, when answers cross on the way:
// the book stand-in credits a payment and its answer is held there while the
// app moves on (another account signs in, the login sync or a second
// confirmation comes first). Each case ends with the balance shown (the
// record every page reads) and stored (the "UserInfo" row) equal to the
// service's. And no order waits for another: a payment made while an older
// order hangs, fails or throws is sent and credited at once.
#include "account/session/AccountSession.h"
#include "account/session/UserCurrencyRequest.h"
#include "account/session/UserInfoManager.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "platform/net/Reachability.h"
#include "purchases/BatchUploadFailedRechargeOrderHelper.h"
#include "purchases/RechargeUploader.h"
#include "tests/purchases/RechargeFixture.h"
#include "tests/support/Exchanges.h"
#include "tests/support/HeldRoute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using foundation::Value;
using testsupport::HeldRoute;

namespace {

class RechargeBalanceTest : public RechargeFixture {
protected:
    void SetUp() override
    {
        RechargeFixture::SetUp();
        // The session's start: the balance's re-ask among its hooks.
        AccountSession::install({});
    }
    void TearDown() override
    {
        service().setRouteHook(nullptr);
        for (auto& gate : m_gates)
            gate->open();
        RechargeFixture::TearDown();
    }

    // Holds the first `count` answers of `route` once the service made them
    // (a payment is credited by then), each at a gate of its own.
    void holdAnswers(const std::string& route, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            m_gates.push_back(std::make_shared<HeldRoute>(route));
        auto gates = m_gates;
        auto made = std::make_shared<std::atomic<std::size_t>>(0);
        service().setRouteHook([route, gates, made](const std::string& asked, bool answered) {
            if (asked != route || !answered)
                return;
            if (const std::size_t i = made->fetch_add(1); i < gates.size())
                gates[i]->waitHere();
        });
    }
    HeldRoute& gate(std::size_t i) { return *m_gates.at(i); }

    std::shared_ptr<RecordedListener> startPayment()
    {
        auto listener = std::make_shared<RecordedListener>();
        RechargePaymentObserver::shared().addPayment(product(kCoins6), listener);
        return listener;
    }
    // Lets every answer and what it started (the re-ask) end.
    void settle()
    {
        EXPECT_TRUE(testsupport::settleExchanges());
        EXPECT_TRUE(testsupport::settleExchanges());
        waitForWriters();
    }
    long long storedBalance()
    {
        waitForWriters();
        auto stored = UserInfoManager::userInfo();
        return stored ? stored->currency_total : -1;
    }
    // The balance the service gives the signed-in account, taken as the side menu takes it.
    long long refreshedBalance()
    {
        std::optional<bool> taken;
        UserCurrencyRequest::send([&](bool answered) { taken = answered; });
        EXPECT_TRUE(waitFor([&] { return taken.has_value(); }, "the balance refresh"));
        EXPECT_TRUE(taken.value_or(false));
        return appBalance();
    }

    std::vector<std::shared_ptr<HeldRoute>> m_gates;
};

// A's confirmation came while B (or nobody, user 0) was signed in, and B's
// record and row took A's balance.
TEST_F(RechargeBalanceTest, aConfirmationAnsweredAfterTheAccountChangedLeavesTheNewAccountsBalance)
{
    holdAnswers("payment.initPaymentCheck", 2);
    for (const std::int64_t other : { 8, 0 }) {
        SCOPED_TRACE("signed in as " + std::to_string(other) + " when the answer came");
        const std::size_t i = other == 8 ? 0 : 1;
        auto buyer = std::make_shared<User>();
        buyer->passid = kPassId;
        DUVOApplication::sharedApplication().setUser(buyer);
        auto listener = startPayment();
        ASSERT_TRUE(waitFor([&] { return gate(i).arrived(); }, "the payment credited"));

        auto user = std::make_shared<User>();
        user->passid = other;
        DUVOApplication::sharedApplication().setUser(user);
        const long long shown = refreshedBalance();
        gate(i).open();
        ASSERT_TRUE(waitFor([&] { return listener->heard() > 0; }, "the confirmation"));
        ASSERT_EQ(listener->answered.size(), 1u);
        EXPECT_EQ(listener->answered[0].status, 1);
        settle();
        EXPECT_EQ(appBalance(), shown);
        EXPECT_EQ(storedBalance(), shown);
        EXPECT_EQ(refreshedBalance(), shown) << "the service's balance of the account signed in";
    }
    EXPECT_EQ(ledger().size(), 2u);
    EXPECT_EQ(serviceBalance(), 100 + 2 * 600);
}

// The sync's balance was made before two recharges and came after them: the
// app showed the balance from before both.
TEST_F(RechargeBalanceTest, aLoginSyncAnsweredAfterTwoConfirmationsLeavesTheNewestBalance)
{
    DUVOApplication::sharedApplication().user()->cookie = "uid=7&s=balance";
    holdAnswers("login.syncUserInfo", 1);
    DUVOApplication::sharedApplication().syncDeruRavaUserCenterWithCookie(
        DUVOApplication::sharedApplication().user()->cookie, nullptr);
    ASSERT_TRUE(waitFor([&] { return gate(0).arrived(); }, "the sync's answer made"));

    for (int i = 0; i < 2; ++i) {
        auto listener = pay();
        ASSERT_EQ(listener->answered.size(), 1u);
        EXPECT_EQ(appBalance(), serviceBalance());
    }
    gate(0).open();
    settle();
    EXPECT_EQ(serviceBalance(), 100 + 2 * 600);
    EXPECT_EQ(appBalance(), serviceBalance());
    EXPECT_EQ(storedBalance(), serviceBalance());
    EXPECT_EQ(requestsOf("app", "ajaxUserInfo").size(), 1u) << "the balance asked once more";
}

// The second payment's answer came first and the first's last: its older
// balance stood.
TEST_F(RechargeBalanceTest, twoConfirmationsAnsweredInTheReverseOrderLeaveTheNewestBalance)
{
    holdAnswers("payment.initPaymentCheck", 2);
    auto first = startPayment();
    ASSERT_TRUE(waitFor([&] { return gate(0).arrived(); }, "the first payment credited"));
    auto second = startPayment();
    ASSERT_TRUE(waitFor([&] { return gate(1).arrived(); }, "the second payment credited"));

    gate(1).open();
    ASSERT_TRUE(waitFor([&] { return second->heard() > 0; }, "the second's confirmation"));
    gate(0).open();
    ASSERT_TRUE(waitFor([&] { return first->heard() > 0; }, "the first's confirmation"));
    settle();
    EXPECT_EQ(serviceBalance(), 100 + 2 * 600);
    EXPECT_EQ(appBalance(), serviceBalance());
    EXPECT_EQ(storedBalance(), serviceBalance());
    EXPECT_EQ(requestsOf("app", "ajaxUserInfo").size(), 1u) << "the balance asked once more";
}

// A payment went only once every older order was answered: behind an
// answer held at the service, one that never came, or one cut short.
TEST_F(RechargeBalanceTest, aNewPaymentIsSentAndCreditedWhileAnOlderOrderHangs)
{
    enum class First { Held, Stalled, CutShort };
    for (const First first : { First::Held, First::Stalled, First::CutShort }) {
        SCOPED_TRACE(first == First::Held ? "held" : first == First::Stalled ? "stalled" : "cut short");
        // A paid order left for the launch's retry run.
        const std::size_t pendingBefore = pendingOrders().size();
        net::Reachability::setOverride(false);
        ASSERT_EQ(pay()->notReachable, 1);
        net::Reachability::setOverride(true);

        // The run's upload reaches the service and waits there: its answer
        // made (the coins credited), or a scripted one that never comes or
        // is cut short once let go.
        auto release = std::make_shared<HeldRoute>("payment.initPaymentCheck");
        m_gates.push_back(release);
        if (first == First::Held) {
            service().setRouteHook([release](const std::string& route, bool answered) {
                if (route == "payment.initPaymentCheck" && answered && !release->arrived())
                    release->waitHere();
            });
        } else {
            auto reply = first == First::Stalled ? bookservice::ScriptedReply::stalled()
                                                 : bookservice::ScriptedReply::truncated(R"({"status":1})");
            reply.hold = [release] { release->waitHere(); };
            service().queueReply("payment.initPaymentCheck", reply);
        }
        bool runEnded = false;
        BatchUploadFailedRechargeOrderHelper().batchUploadFailedRechargeOrderProgressBlock(
            nullptr, [&](bool, bool) { runEnded = true; });
        ASSERT_TRUE(waitFor([&] { return release->arrived(); }, "the older order at the service"));

        const auto credited = ledger().size();
        // Sent at once, it is answered in moments; a shorter guard than the
        // default, so an order queued behind the held one fails the test soon.
        auto listener = startPayment();
        ASSERT_TRUE(waitFor([&] { return listener->heard() > 0; },
            "the new payment's answer while the older order is on its way", 10));
        ASSERT_EQ(listener->answered.size(), 1u);
        EXPECT_EQ(listener->answered[0].status, 1);
        EXPECT_EQ(ledger().size(), credited + 1);
        EXPECT_FALSE(runEnded) << "the older order is still on its way";
        EXPECT_EQ(appBalance(), serviceBalance());

        if (first == First::Stalled)
            foundation::RunLoop::advance(DUVOMKNetworkAPIClient::kDefaultTimeoutSeconds + 1);
        release->open();
        service().setRouteHook(nullptr);
        ASSERT_TRUE(waitFor([&] { return runEnded; }, "the retry run's end"));
        settle();
        EXPECT_EQ(appBalance(), serviceBalance());
        EXPECT_EQ(storedBalance(), serviceBalance());
        EXPECT_EQ(pendingOrders().size(), first == First::Held ? pendingBefore : pendingBefore + 1);
    }
}

// A completion that threw stopped the callers after it from hearing, and
// every order after it from being sent until the next launch.
TEST_F(RechargeBalanceTest, aCompletionThatThrowsStopsNoOtherCallerOrOrder)
{
    holdAnswers("payment.initPaymentCheck", 1);
    const RechargeOrder first { kCoins6, "order-that-throws", "not-a-receipt", "7" };
    const RechargeOrder next { kCoins6, "order-after-it", "not-a-receipt", "7" };
    bool threw = false;
    std::shared_ptr<DUVOResponse> joined, after;
    RechargeUploader::shared().upload(first, false, [&](auto) {
        threw = true;
        throw std::runtime_error("a caller's fault");
    });
    RechargeUploader::shared().upload(first, false, [&](auto response) { joined = response; });
    ASSERT_TRUE(waitFor([&] { return gate(0).arrived(); }, "the first order answered"));
    RechargeUploader::shared().upload(next, false, [&](auto response) { after = response; });

    gate(0).open();
    ASSERT_TRUE(waitFor([&] { return threw; }, "the throwing completion"));
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_TRUE(joined && joined->errorCode() == 51) << "the caller that joined the upload heard its answer";
    EXPECT_TRUE(after && after->errorCode() == 51) << "the next order was sent and answered";
    EXPECT_EQ(uploads(), 2u);
}

} // namespace
