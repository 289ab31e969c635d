// The pending orders and the retry run: which answers settle an order, which
// orders a run sends, and when the daily entry starts a run.
#include "platform/foundation/UserDefaults.h"
#include "purchases/BatchUploadFailedRechargeOrderHelper.h"
#include "tests/purchases/RechargeFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using foundation::Value;
using services::PaymentQueue;

namespace {

class RechargeOrderRunTest : public RechargeFixture {
protected:
    // Stores an order for a real purchase whose transaction the app finished.
    std::string paidOrder(const std::string& id = kCoins6)
    {
        PaymentQueue::defaultQueue().removeTransactionObserver(&RechargePaymentObserver::shared());
        PaymentQueue::defaultQueue().addPayment(product(id), "7");
        foundation::RunLoop::drain();
        auto transaction = PaymentQueue::defaultQueue().transactions().back();
        const std::string receipt = PaymentQueue::defaultQueue().appStoreReceipt();
        EXPECT_TRUE(PaymentQueue::defaultQueue().finishTransaction(transaction));
        bool saved = false;
        RechargeOrderHelper::saveOrderWithTranscationIdentifier(transaction.transactionIdentifier, id,
            foundation::Crypto::base64Encode(receipt), false, [&](bool ok) { saved = ok; });
        EXPECT_TRUE(waitFor([&] { return saved; }));
        return transaction.transactionIdentifier;
    }
    std::pair<bool, bool> run()
    {
        std::optional<std::pair<bool, bool>> report;
        BatchUploadFailedRechargeOrderHelper().batchUploadFailedRechargeOrderProgressBlock(
            nullptr, [&](bool all, bool had) {
                report = { all, had };
            });
        EXPECT_TRUE(waitFor([&] { return report.has_value(); }));
        return report.value_or(std::make_pair(false, false));
    }
    static bookservice::ScriptedReply refusal(int code)
    {
        return bookservice::ScriptedReply::json(
            Value { { "status", 0 }, { "code", code }, { "message", "x" } });
    }
};

TEST_F(RechargeOrderRunTest, runSettlesConfirmedAndFinallyRefusedOrdersAndKeepsRetryableOnes)
{
    EXPECT_EQ(run(), std::make_pair(true, false)); // nothing to send
    paidOrder();
    paidOrder();
    paidOrder();
    // Answered in order: refused for good, refused for now, confirmed by the service.
    service().queueReply("payment.initPaymentCheck", refusal(60));
    service().queueReply("payment.initPaymentCheck", refusal(51));
    service().clearRequests();
    auto orders = pendingOrders();
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(run(), std::make_pair(false, true));
    EXPECT_EQ(uploads(), 3u);
    EXPECT_EQ(pendingOrders().size(), 1u);
    EXPECT_EQ(ledger().size(), 1u);
}

// A reply that names no refusal (no numeric code, no numeric status, not
// JSON, an HTTP error) is no final answer: the paid order stays for the next
// run, which credits it once.
TEST_F(RechargeOrderRunTest, refusalWithoutANumericCodeKeepsThePaidOrderForTheNextRun)
{
    struct Case {
        const char* name;
        bookservice::ScriptedReply reply;
    };
    const Case cases[] = {
        { "message only",
            bookservice::ScriptedReply::json(Value { { "status", 0 }, { "message", "系统繁忙" } }) },
        { "text code", bookservice::ScriptedReply::json(Value { { "status", 0 }, { "code", "busy" } }) },
        { "status as text", bookservice::ScriptedReply::json(Value { { "status", "0" } }) },
        { "numeric text code",
            bookservice::ScriptedReply::json(Value { { "status", 0 }, { "code", "60" } }) },
        { "status as text with a code",
            bookservice::ScriptedReply::json(Value { { "status", "0" }, { "code", 60 } }) },
        { "null code", bookservice::ScriptedReply::json(Value { { "status", 0 }, { "code", nullptr } }) },
        { "not JSON", bookservice::ScriptedReply::text("<html>busy</html>") },
        { "HTTP error", bookservice::ScriptedReply::statusCode(502) },
        { "cut short", bookservice::ScriptedReply::truncated(R"({"status":0,"code":60})") },
    };
    std::size_t credited = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string transaction = paidOrder();
        service().queueReply("payment.initPaymentCheck", c.reply);
        run();
        auto orders = pendingOrders();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].transationIdentifier, transaction);
        EXPECT_EQ(ledger().size(), credited);

        EXPECT_EQ(run(), std::make_pair(true, true));
        EXPECT_TRUE(pendingOrders().empty());
        ++credited;
        EXPECT_EQ(ledger().size(), credited);
        EXPECT_EQ(ledger().count(transaction), 1u);
    }
    EXPECT_EQ(serviceBalance(), 100 + 600 * static_cast<long long>(credited));
}

// Answers that read as a confirmation but name none: the status is not the
// integer 1 (or the text "1"), or the balance is no whole amount. The first
// upload and the retry run both keep the paid order and the balance; the next
// run, answered by the service, credits it once.
TEST_F(RechargeOrderRunTest, lookalikeConfirmationKeepsThePaidOrderUntilTheServiceCreditsIt)
{
    struct Case {
        const char* name;
        const char* reply;
    };
    const Case cases[] = {
        { "status true", R"({"status":true,"currency":999999})" },
        { "status 1abc", R"({"status":"1abc","currency":999999})" },
        { "status with a blank", R"({"status":" 1","currency":999999})" },
        { "status 1.0 as text", R"({"status":"1.0","currency":999999})" },
        { "status 1.5", R"({"status":1.5,"currency":999999})" },
        { "status 1.0", R"({"status":1.0,"currency":999999})" },
        { "currency missing", R"({"status":1})" },
        { "currency null", R"({"status":1,"currency":null})" },
        { "currency text junk", R"({"status":1,"currency":"999999abc"})" },
        { "currency fraction", R"({"status":1,"currency":999.5})" },
        { "currency negative", R"({"status":1,"currency":-5})" },
        { "currency 1e20", R"({"status":1,"currency":1e20})" },
        { "currency 2^63", R"({"status":1,"currency":9223372036854775808})" },
        { "currency true", R"({"status":1,"currency":true})" },
    };
    std::size_t credited = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto forged = bookservice::ScriptedReply::text(c.reply, "application/json");
        const long long balance = appBalance();
        service().queueReply("payment.initPaymentCheck", forged);
        auto listener = pay();
        ASSERT_EQ(listener->answered.size(), 1u);
        auto orders = pendingOrders();
        ASSERT_EQ(orders.size(), 1u);
        const std::string transaction = orders[0].transationIdentifier;
        EXPECT_EQ(appBalance(), balance);

        service().queueReply("payment.initPaymentCheck", forged);
        EXPECT_EQ(run(), std::make_pair(false, true));
        orders = pendingOrders();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].transationIdentifier, transaction);
        EXPECT_EQ(appBalance(), balance);
        EXPECT_EQ(ledger().size(), credited);

        EXPECT_EQ(run(), std::make_pair(true, true));
        EXPECT_TRUE(pendingOrders().empty());
        ++credited;
        EXPECT_EQ(ledger().size(), credited);
        EXPECT_EQ(ledger().count(transaction), 1u);
        EXPECT_EQ(appBalance(), serviceBalance());
    }
    EXPECT_EQ(serviceBalance(), 100 + 600 * static_cast<long long>(credited));
}

TEST_F(RechargeOrderRunTest, ordersARunNeverSends)
{
    RechargeOrderHelper::saveOrderWithTranscationIdentifier("T-empty", kCoins6, "", false);
    // Another user's order stays for that user.
    auto other = std::make_shared<User>();
    other->passid = 8;
    DUVOApplication::sharedApplication().setUser(other);
    paidOrder();
    auto me = std::make_shared<User>();
    me->passid = kPassId;
    DUVOApplication::sharedApplication().setUser(me);
    waitForWriters();
    EXPECT_EQ(run(), std::make_pair(true, false));
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(pendingOrders().size(), 2u);
}

TEST_F(RechargeOrderRunTest, storingOnePairTwiceKeepsOneOrderAndDeletingAMissingOneChangesNothing)
{
    for (const char* receipt : { "a", "b" })
        RechargeOrderHelper::saveOrderWithTranscationIdentifier("T1", kCoins6, receipt, false);
    RechargeOrderHelper::saveOrderWithTranscationIdentifier("T9", kCoins6, "", true);
    auto orders = pendingOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].recipt, "b");
    EXPECT_EQ(orders[0].other1, "7");
}

TEST_F(RechargeOrderRunTest, dailyEntryRunsAgainUntilARunSettledEverythingThenWaits24Hours)
{
    service().stop();
    paidOrder();
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    ASSERT_TRUE(waitFor([] { return !BatchUploadFailedRechargeOrderHelper::isRunning(); }));
    EXPECT_FALSE(
        foundation::UserDefaults::standard().dateForKey(BatchUploadFailedRechargeOrderHelper::kLastRunKey));

    restart();
    advance(60); // the next launch, a minute later
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    ASSERT_TRUE(waitFor([] { return !BatchUploadFailedRechargeOrderHelper::isRunning(); }));
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_TRUE(
        foundation::UserDefaults::standard().dateForKey(BatchUploadFailedRechargeOrderHelper::kLastRunKey));

    paidOrder();
    service().clearRequests();
    advance(3600);
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    EXPECT_FALSE(BatchUploadFailedRechargeOrderHelper::isRunning());
    advance(24 * 3600);
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    ASSERT_TRUE(waitFor([] { return !BatchUploadFailedRechargeOrderHelper::isRunning(); }));
    EXPECT_EQ(uploads(), 1u);
    EXPECT_TRUE(pendingOrders().empty());
}

// A run under way when a new paid order is stored did not list it: settling
// its own orders marks no day, so the next launch's daily entry sends it.
TEST_F(RechargeOrderRunTest, orderStoredWhileADailyRunIsUnderWayIsSentByTheNextLaunch)
{
    paidOrder(); // left by an earlier launch
    RechargePaymentObserver::install();
    auto gate = holdUploads();
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    ASSERT_TRUE(waitFor([&] { return gate->arrived(); }));
    // Paid while the run's upload is out, with no network for its own.
    net::Reachability::setOverride(false);
    auto listener = pay(kCoins30);
    EXPECT_EQ(listener->notReachable, 1);
    net::Reachability::setOverride(true);
    gate->open();
    ASSERT_TRUE(waitFor([] { return !BatchUploadFailedRechargeOrderHelper::isRunning(); }));
    ASSERT_EQ(pendingOrders().size(), 1u);
    EXPECT_EQ(ledger().size(), 1u);

    advance(60); // the next launch
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    ASSERT_TRUE(waitFor([] { return !BatchUploadFailedRechargeOrderHelper::isRunning(); }));
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_EQ(ledger().size(), 2u);
    EXPECT_EQ(serviceBalance(), 100 + 600 + 3000);
}

} // namespace
