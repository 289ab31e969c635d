// The recharge page's ways to end without coins: refusals before the payment
// (no product, a failed lookup, payments not allowed), a paid order that could
// not be stored, a refusal without a code, and the offer of the other payment
// page, which only an address of the book service itself may open.
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/store/Coordinator.h"
#include "purchases/RewardEntries.h"
#include "storepages/StorePageSupport.h"
#include "tests/purchases/RechargePageFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <utility>

using foundation::Value;
using services::PaymentQueue;

namespace {

// Holds the store file's write lock from a connection of its own, as another
// process using the file would, until released.
class StoreLockHolder {
public:
    // Opening without the create flag makes a missing file fail instead of leaving a new one
    // behind. BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
    // first write. A failure only shows in isLocked(), which the test has to check.
    explicit StoreLockHolder(const std::filesystem::path& file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            m_locked = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreLockHolder()
    {
        release();
        sqlite3_close(m_db);
    }
    bool isLocked() const { return m_locked; }
    void release()
    {
        // The exchange lets release() be called early by a test and again by the destructor: only
        // the first call finds the flag set and rolls back.
        if (std::exchange(m_locked, false))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
    bool m_locked = false;
};

// Adds store settings passed through environment variables to the page fixture, and a way to
// answer the chain of alerts that a refusal opens.
class RechargePageRefusalsTest : public RechargePageFixture {
protected:
    void TearDown() override
    {
        // The variables belong to the process and would reach later tests. A failed ASSERT leaves
        // the test before its own unsetenv, so they are cleared here as well.
        for (const auto* setting :
            { &PaymentQueue::kLookupFailsSetting, &PaymentQueue::kCanMakePaymentsSetting })
            unsetenv(variable(*setting).c_str());
        RechargePageFixture::TearDown();
    }
    static void set(const foundation::Setting& setting, const char* value)
    {
        setenv(variable(setting).c_str(), value, 1);
    }
    static std::string serviceAddress(const std::string& path) { return StorePageSupport::hostRoot() + path; }
    // Answers the top alert with `button`; false when there is none.
    bool answerAlert(const std::string& button)
    {
        if (!host::chooseAlertButton(host, button))
            return false;
        // Lets the closing alert go and a following one come up, so the caller can look at the
        // next alert straight away.
        settle();
        return true;
    }
};

TEST_F(RechargePageRefusalsTest, lookupAndCannotPayRefusalsEndTheIndicatorAndOfferTheOtherPayment)
{
    struct Case {
        const char* name;
        const foundation::Setting* setting;
        const char* value;
        const char* code;
        const char* message;
    };
    // The middle row needs no setting, because its product code alone makes the lookup come back
    // without a product; the loop skips null settings.
    const Case cases[] = {
        { "lookup failed", &PaymentQueue::kLookupFailsSetting, "1", kCoins6,
            MineRechargeVCtrl::kLookupFailedMessage },
        { "no such product", nullptr, nullptr, "com.reader.coins.0", MineRechargeVCtrl::kNoProductMessage },
        { "payments not allowed", &PaymentQueue::kCanMakePaymentsSetting, "0", kCoins6,
            MineRechargeVCtrl::kCannotPayMessage },
    };
    // Sent once before the loop, since the page keeps the address over several attempts.
    send("setOtherPayUrl", { { "url", serviceAddress("/app/index.php?c=payment&a=other") } });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting)
            set(*c.setting, c.value);
        tapRecharge(c.code);
        EXPECT_EQ(topAlertMessage(), c.message);
        EXPECT_FALSE(indicatorShown());
        ASSERT_TRUE(answerAlert("确定"));
        // The offer comes only after the refusal's own alert is confirmed. Declining it leaves the
        // page in place for the next case.
        EXPECT_EQ(topAlertMessage(), MineRechargeVCtrl::kOtherPayQuestion);
        ASSERT_TRUE(answerAlert("取消"));
        if (c.setting)
            unsetenv(variable(*c.setting).c_str());
    }
    EXPECT_EQ(unfinished(), 0u);
    // Lets exchanges still under way finish first, so that a late upload would be counted by the
    // check for zero.
    testsupport::settleExchanges();
    EXPECT_EQ(uploads(), 0u);
    EXPECT_TRUE(ledger().empty());
}

TEST_F(RechargePageRefusalsTest, otherPaymentIsOfferedOnlyForAnAddressOfTheServiceItself)
{
    const std::string root = StorePageSupport::hostRoot();
    const std::string port = root.substr(root.rfind(':'));
    struct Case {
        std::string url;
        bool anonymous;
        bool offered;
    };
    // Two of the refused addresses begin with the whole root, so comparing prefixes would let them
    // through: one continues the authority with another domain, the other turns the root's host
    // and port into user info before a different host. The https row replaces the first four
    // characters, "http", and so differs only in scheme.
    const Case cases[] = {
        { root + "/app/index.php?c=payment&a=other", false, true },
        { root + "/app/index.php?c=payment&a=other", true, false },
        { "", false, false },
        { "http://127.0.0.2" + port + "/app/index.php?c=payment&a=other", false, false },
        { root + ".example.com/app/index.php", false, false },
        { root + "@127.0.0.2/app/index.php", false, false },
        { "https" + root.substr(4) + "/app/index.php", false, false },
    };
    setOutcomes(R"({"*":"cancelled"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.anonymous ? " (anonymous)" : ""));
        // Written on every pass, so the anonymous row does not carry over into the rows after it.
        DUVOApplication::sharedApplication().user()->is_auto_register = c.anonymous ? 1 : 0;
        send("setOtherPayUrl", { { "url", c.url } });
        tapRecharge();
        settle();
        EXPECT_TRUE(said(MineRechargeVCtrl::kCancelledMessage));
        EXPECT_FALSE(indicatorShown());
        if (!c.offered) {
            EXPECT_FALSE(host::topAlert(host));
            continue;
        }
        ASSERT_EQ(topAlertMessage(), MineRechargeVCtrl::kOtherPayQuestion);
        ASSERT_TRUE(answerAlert("确定"));
        // An accepted offer loads in the recharge page's own web view, with the address unchanged.
        EXPECT_EQ(page->bookWebView()->url(), c.url);
    }
}

TEST_F(RechargePageRefusalsTest, paidOrderThatCannotBeStoredStaysUnfinishedAndTheNextLaunchCreditsIt)
{
    auto& stack = RCCoreDataManager::defaultManager();
    // With no waiting time the save fails at once on the held lock instead of blocking until the
    // default timeout.
    stack.persistentStoreCoordinator()->setWriteLockTimeout(0);
    auto other = std::make_unique<StoreLockHolder>(stack.storeURL());
    ASSERT_TRUE(other->isLocked());
    tapRecharge();
    ASSERT_TRUE(waitFor([&] {
        foundation::RunLoop::drain();
        return said(MineRechargeVCtrl::kRechargeFailedMessage);
    }));
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(unfinished(), 1u) << "the paid transaction waits in the payment queue";
    testsupport::settleExchanges();
    EXPECT_EQ(uploads(), 0u);
    EXPECT_TRUE(ledger().empty());

    // The lock has to go before the relaunch below, or storing the order would fail again.
    other->release();
    stack.persistentStoreCoordinator()->setWriteLockTimeout(store::Coordinator::kDefaultWriteLockTimeout);
    // The next launch: the queue read afresh, the observer registered again.
    foundation::AppHome::setRoot(home());
    // Registering the observer again hands it the unfinished transaction, which is then stored,
    // uploaded and finished without a second payment.
    RechargePaymentObserver::install();
    // The service's ledger fills before the app has handled the reply, so the wait also covers the
    // observer's remaining work on the order.
    ASSERT_TRUE(waitFor([&] { return ledger().size() == 1 && !RechargePaymentObserver::shared().isBusy(); }));
    EXPECT_EQ(unfinished(), 0u);
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_EQ(appBalance(), serviceBalance());
}

// A reply that names no refusal shows its message like a refusal, and ends
// the indicator with it, but keeps the paid order, also when restore
// purchases gets it; the next restore sends it again and it is credited once.
TEST_F(RechargePageRefusalsTest, refusalWithoutACodeShowsItsMessageAndKeepsThePaidOrder)
{
    const auto busy = bookservice::ScriptedReply::json(Value { { "status", 0 }, { "message", "系统繁忙" } });
    service().queueReply("payment.initPaymentCheck", busy);
    tapRecharge();
    ASSERT_TRUE(waitFor([&] {
        foundation::RunLoop::drain();
        return uploads() == 1 && !RechargePaymentObserver::shared().isBusy();
    }));
    EXPECT_TRUE(said("系统繁忙"));
    // The indicator stays up as long as the message does, so time has to pass by that span before
    // it can be gone.
    settle(RechargePaymentObserver::kRefusalIndicatorSeconds);
    EXPECT_FALSE(indicatorShown());
    ASSERT_EQ(pendingOrders().size(), 1u);
    EXPECT_TRUE(ledger().empty());

    // Returns whether all orders were confirmed and whether there were any; a restore that never
    // reports fails the expectation and gives false for both.
    auto restore = [&] {
        std::optional<std::pair<bool, bool>> heard;
        RewardEntries::restorePurchases([&](bool all, bool had) { heard = { all, had }; });
        EXPECT_TRUE(waitFor([&] { return heard.has_value(); }));
        return heard.value_or(std::make_pair(false, false));
    };
    // One busy reply is queued for two restores: the first uses it up and reports (false, true),
    // the second is answered by the service itself and reports (true, true).
    service().queueReply("payment.initPaymentCheck", busy);
    EXPECT_EQ(restore(), std::make_pair(false, true));
    ASSERT_EQ(pendingOrders().size(), 1u);
    EXPECT_EQ(restore(), std::make_pair(true, true));
    EXPECT_TRUE(pendingOrders().empty());
    // The order went out three times, once from the payment and once from each restore, yet it is
    // credited a single time.
    EXPECT_EQ(ledger().size(), 1u);
    EXPECT_EQ(appBalance(), serviceBalance());
}

} // namespace
