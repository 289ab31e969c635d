// The money path of a recharge against the book stand-in over HTTP: a paid
// transaction becomes a stored order, is finished, uploaded, credited once
// by the service, and the order leaves the store only on a final answer.
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"
#include "purchases/BatchUploadFailedRechargeOrderHelper.h"
#include "purchases/RechargeUploader.h"
#include "tests/purchases/RechargeFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using foundation::Value;
using services::PaymentQueue;

namespace {

// Drives whole purchases and compares what the service holds (ledger, balance) with what the app
// holds (pending orders, user balance, unfinished queue transactions). Tests start either with
// pay(), which returns once the listener has heard an end, or by putting a payment in the queue
// with the observer removed, then resetting the home and installing the observer again to play a
// new launch. The rule they check is that a paid transaction is kept somewhere until it is
// credited: first in the queue, then as a stored order. Uploads run asynchronously, so tests let
// exchanges settle before asserting that nothing was sent.
class RechargeCoreTest : public RechargeFixture { };

TEST_F(RechargeCoreTest, paidRechargeIsCreditedOnceAndTheOrderLeaves)
{
    // Must exist before pay(), so that the balance change posted during the payment is recorded;
    // exactly one is expected below.
    PostedNotifications changed { { RechargeUploader::kBalanceChangedNotification } };
    const long long before = serviceBalance();
    auto listener = pay();
    ASSERT_EQ(listener->answered.size(), 1u);
    EXPECT_EQ(listener->answered[0].status, 1);
    const auto credited = ledger();
    ASSERT_EQ(credited.size(), 1u);
    EXPECT_EQ(credited.begin()->second, 600);
    EXPECT_EQ(serviceBalance(), before + 600);
    // The app's figure comes from the signed-in user and the service's from its state file, so
    // equality shows that the answer's balance reached the user.
    EXPECT_EQ(appBalance(), serviceBalance());
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_EQ(unfinished(), 0u);
    EXPECT_EQ(changed.posted.size(), 1u);
    EXPECT_EQ(uploads(), 1u);
    // The upload carries the signed receipt that lists the transaction.
    const auto request = service().requests().back();
    auto receipt = foundation::Crypto::base64Decode(request.param.value("receipt_data", ""));
    ASSERT_TRUE(receipt);
    // Checks the receipt with the key from the app's own settings; the first entry must name the
    // transaction that the ledger credited.
    auto entries = PaymentQueue::verifiedReceiptEntries(
        *receipt, foundation::Settings::shared().string(PaymentQueue::kReceiptKeySetting));
    ASSERT_TRUE(entries);
    EXPECT_EQ((*entries)[0]["transaction_id"], credited.begin()->first);
}

TEST_F(RechargeCoreTest, paymentsThatAreNotPaidChangeNothing)
{
    struct Case {
        const char* outcome;
        int failedCode; // -1: nothing heard
    };
    // A cancelled payment reaches the listener as code 2 and a failed one as code 0. A deferred
    // one reports no code, so -1 selects the other branch.
    const Case cases[] = { { "cancelled", 2 }, { "failed", 0 }, { "deferred", -1 } };
    const long long before = appBalance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Builds for example {"*":"cancelled"}, which replaces the "purchased" outcome set in
        // SetUp for the payments that follow.
        setOutcomes(std::string(R"({"*":")") + c.outcome + "\"}");
        auto listener = std::make_shared<RecordedListener>();
        // pay() would not do here: it waits for heard() to rise, and a deferral is not counted in
        // heard().
        RechargePaymentObserver::shared().addPayment(product(kCoins6), listener);
        foundation::RunLoop::drain();
        if (c.failedCode >= 0) {
            ASSERT_TRUE(waitFor([&] { return listener->heard() > 0; }));
            EXPECT_EQ(listener->failed, std::vector<int> { c.failedCode });
        } else {
            ASSERT_TRUE(waitFor([&] { return listener->deferred > 0; }));
            EXPECT_EQ(listener->deferred, 1);
            EXPECT_EQ(listener->heard(), 0) << "waiting for approval is no end";
        }
    }
    // An upload still on its way would escape the zero counts below, so all exchanges must end
    // first.
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(uploads(), 0u);
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_TRUE(ledger().empty());
    EXPECT_EQ(appBalance(), before);
}

TEST_F(RechargeCoreTest, code55ResubmitsFiveTimesThenTellsThePageAndKeepsTheOrder)
{
    // Six replies cover the first upload and its five resubmissions, so every one of them meets
    // code 55 and none is left over for the next payment.
    for (int i = 0; i < 6; ++i)
        service().queueReply("payment.initPaymentCheck",
            bookservice::ScriptedReply::json(
                Value { { "status", 0 }, { "code", 55 }, { "message", "稍后再试" } }));
    auto listener = pay();
    EXPECT_EQ(uploads(), 6u);
    ASSERT_EQ(listener->answered.size(), 1u);
    EXPECT_EQ(listener->answered[0].code, 55);
    // Code 55 is not a final answer, so the order has to survive for a later run even though the
    // listener was already told.
    EXPECT_EQ(pendingOrders().size(), 1u);
    EXPECT_TRUE(ledger().empty());

    // No confirmation since: the next 55 is not sent again.
    service().queueReply("payment.initPaymentCheck",
        bookservice::ScriptedReply::json(
            Value { { "status", 0 }, { "code", 55 }, { "message", "稍后再试" } }));
    pay(kCoins30);
    // Six uploads from the first payment plus one from this one. A resubmission would make eight,
    // and would find no scripted reply waiting.
    EXPECT_EQ(uploads(), 7u);
    EXPECT_EQ(pendingOrders().size(), 2u);

    // A retry run credits both.
    std::optional<std::pair<bool, bool>> report;
    // No scripted replies remain, so the service now judges both orders itself. The first flag of
    // the report tells whether every order went through; it is false in the forged receipt test,
    // where one stays.
    BatchUploadFailedRechargeOrderHelper().batchUploadFailedRechargeOrderProgressBlock(
        nullptr, [&](bool all, bool had) {
            report = { all, had };
        });
    ASSERT_TRUE(waitFor([&] { return report.has_value(); }));
    EXPECT_EQ(*report, std::make_pair(true, true));
    EXPECT_EQ(ledger().size(), 2u);
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_EQ(appBalance(), serviceBalance());
}

TEST_F(RechargeCoreTest, serviceStoppedKeepsTheOrderAndTheNextRunCreditsIt)
{
    service().stop();
    auto listener = pay();
    ASSERT_EQ(listener->answered.size(), 1u);
    // Here the answer carries an error instead of a reply from the service, which must not be
    // taken as a refusal that ends the order.
    EXPECT_TRUE(listener->answered[0].transportError);
    ASSERT_EQ(pendingOrders().size(), 1u);
    // The transaction is finished once its order is stored, so from here on the stored order is
    // the app's only means of getting the coins credited.
    EXPECT_EQ(unfinished(), 0u);

    restart();
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    // This entry point takes no callback, so the end of the run is seen by polling isRunning().
    ASSERT_TRUE(waitFor([&] { return !BatchUploadFailedRechargeOrderHelper::isRunning(); }));
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_EQ(ledger().size(), 1u);
    EXPECT_EQ(appBalance(), serviceBalance());
}

TEST_F(RechargeCoreTest, noNetworkAfterPaymentStoresTheOrderAndTellsThePage)
{
    net::Reachability::setOverride(false);
    auto listener = pay();
    // Being told that the network is missing counts as an end in heard(), which is why pay()
    // returns without any upload.
    EXPECT_EQ(listener->notReachable, 1);
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(pendingOrders().size(), 1u);
    EXPECT_EQ(unfinished(), 0u);
}

TEST_F(RechargeCoreTest, transactionLeftUnfinishedIsHandledWhenTheObserverRegisters)
{
    // A purchase made while nobody observes, as when the app died before start-up finished.
    PaymentQueue::defaultQueue().removeTransactionObserver(&RechargePaymentObserver::shared());
    // Goes straight to the queue, past the observer's addPayment, so no listener is attached and
    // the purchase stays unfinished.
    PaymentQueue::defaultQueue().addPayment(product(kCoins30), "7");
    foundation::RunLoop::drain();
    ASSERT_EQ(unfinished(), 1u);
    // The next run reads the queue's file afresh.
    foundation::AppHome::setRoot(home());
    ASSERT_EQ(unfinished(), 1u);
    RechargePaymentObserver::install();
    // The ledger fills at the service before the app has handled the answer. Waiting for isBusy()
    // to clear as well keeps the checks on the queue and the orders from running too early.
    ASSERT_TRUE(waitFor([&] { return ledger().size() == 1 && !RechargePaymentObserver::shared().isBusy(); }));
    EXPECT_EQ(ledger().begin()->second, 3000);
    EXPECT_EQ(unfinished(), 0u);
    EXPECT_TRUE(pendingOrders().empty());
}

TEST_F(RechargeCoreTest, paymentBackAtALaunchOfAnotherAccountIsCreditedOnlyToItsBuyerAtItsNextLaunch)
{
    // A's purchase left in the queue: the app died before its order was stored.
    PaymentQueue::defaultQueue().removeTransactionObserver(&RechargePaymentObserver::shared());
    // The buyer's id travels with the payment, so the order can name its owner whoever is signed
    // in when the transaction comes back.
    PaymentQueue::defaultQueue().addPayment(product(kCoins30), std::to_string(kPassId));
    foundation::RunLoop::drain();
    ASSERT_EQ(unfinished(), 1u);
    const long long before = serviceBalance();
    auto userOf = [](std::int64_t passid) {
        auto user = std::make_shared<User>();
        user->passid = passid;
        return user;
    };
    // Each launch: the home read afresh, the one observer, the daily retry.
    auto launch = [&](std::shared_ptr<User> user) {
        // The account has to be in place before install(), because registering the observer is
        // what gets the waiting transaction handled.
        DUVOApplication::sharedApplication().setUser(std::move(user));
        foundation::AppHome::setRoot(home());
        RechargePaymentObserver::install();
        BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
        // All three must hold: the transaction finished, the observer idle and the retry run over.
        // Any one alone could be true while the others still work.
        EXPECT_TRUE(waitFor([&] {
            return unfinished() == 0 && !RechargePaymentObserver::shared().isBusy()
                && !BatchUploadFailedRechargeOrderHelper::isRunning();
        }));
        EXPECT_TRUE(testsupport::settleExchanges());
    };

    // The null user is a signed-out launch, which turns the transaction into a stored order. The
    // launch as account 8 then finds only that order, and must leave it alone too.
    for (auto other : { std::shared_ptr<User>(), userOf(8) }) {
        SCOPED_TRACE(other ? "signed in as another account" : "signed out");
        launch(other);
        EXPECT_EQ(uploads(), 0u) << "another account's order is never sent";
        auto orders = pendingOrders();
        ASSERT_EQ(orders.size(), 1u);
        // The order keeps the buyer's id, 7, not that of the account present when it was stored.
        EXPECT_EQ(orders[0].other1, "7");
        EXPECT_TRUE(ledger().empty());
    }

    // The transaction was finished in an earlier launch, so this credit can only come from the
    // stored order.
    launch(userOf(kPassId));
    ASSERT_EQ(ledger().size(), 1u);
    EXPECT_EQ(ledger().begin()->second, 3000);
    EXPECT_EQ(serviceBalance(), before + 3000);
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_FALSE(serviceState()["users"].contains("8"));
    for (const auto& request : requestsOf("payment", "initPaymentCheck"))
        EXPECT_EQ(foundation::ValueReading::integerValue(request.param["passid"]), kPassId);
}

TEST_F(RechargeCoreTest, transactionDeliveredAgainWithoutAReceiptStaysUnfinishedUntilOneCanBeSigned)
{
    PaymentQueue::defaultQueue().removeTransactionObserver(&RechargePaymentObserver::shared());
    PaymentQueue::defaultQueue().addPayment(product(kCoins6), "7");
    foundation::RunLoop::drain();
    ASSERT_EQ(unfinished(), 1u);
    // The next run has no key to sign the receipt with.
    const std::string key = variable(PaymentQueue::kReceiptKeySetting);
    const std::string shipped = foundation::Settings::shared().string(PaymentQueue::kReceiptKeySetting);
    // Puts the variable back even when an ASSERT leaves the test early. An empty optional means it
    // was not set before, so it is unset rather than set to an empty text.
    struct Restore {
        std::string key;
        std::optional<std::string> value;
        ~Restore() { value ? setenv(key.c_str(), value->c_str(), 1) : unsetenv(key.c_str()); }
    } restore { key,
        std::getenv(key.c_str()) ? std::optional<std::string>(std::getenv(key.c_str())) : std::nullopt };
    setenv(key.c_str(), "", 1);
    foundation::AppHome::setRoot(home());
    RechargePaymentObserver::install();
    foundation::RunLoop::drain();
    ASSERT_TRUE(testsupport::settleExchanges());
    // With no order stored, the queue holds the only record of the payment; finishing the
    // transaction here would lose it.
    EXPECT_EQ(unfinished(), 1u);
    EXPECT_EQ(uploads(), 0u);
    EXPECT_TRUE(pendingOrders().empty());

    // A run that can sign it credits it once.
    setenv(key.c_str(), shipped.c_str(), 1);
    foundation::AppHome::setRoot(home());
    RechargePaymentObserver::install();
    ASSERT_TRUE(waitFor([&] { return ledger().size() == 1 && !RechargePaymentObserver::shared().isBusy(); }));
    EXPECT_EQ(ledger().begin()->second, 600);
    EXPECT_EQ(unfinished(), 0u);
    EXPECT_TRUE(pendingOrders().empty());
}

TEST_F(RechargeCoreTest, uploadsOfOneTransactionAtOnceSendOneRequestAndCreditOnce)
{
    // The observer's upload, held at the service, while two retry runs start.
    auto gate = holdUploads();
    // Not pay(), which would wait for an answer that the gate is holding back.
    auto listener = std::make_shared<RecordedListener>();
    RechargePaymentObserver::shared().addPayment(product(kCoins6), listener);
    // The retry runs may start only once the first upload has reached the service; otherwise they
    // might not overlap with it.
    ASSERT_TRUE(waitFor([&] { return gate->arrived(); }));
    int reports = 0;
    for (int i = 0; i < 2; ++i)
        BatchUploadFailedRechargeOrderHelper().batchUploadFailedRechargeOrderProgressBlock(
            nullptr, [&](bool, bool) { ++reports; });
    foundation::RunLoop::drain(); // the run sends (or joins) its order
    gate->open();
    // One request has to serve three callers: the listener and both runs must each hear its
    // result.
    ASSERT_TRUE(waitFor([&] { return listener->heard() > 0 && reports == 2; }));
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(ledger().size(), 1u);
    const long long balance = serviceBalance();

    // Sent again later, the service answers that it is credited already.
    RechargeOrder again { kCoins6, ledger().begin()->first, uploadedReceipt(), "7" };
    std::shared_ptr<DUVOResponse> answer;
    RechargeUploader::shared().upload(again, true, [&](auto response) { answer = response; });
    ASSERT_TRUE(waitFor([&] { return answer != nullptr; }));
    // A repeat is answered with status 1 like a first credit, while both balances stay as they
    // were.
    EXPECT_EQ(answer->retCode(), 1);
    EXPECT_EQ(serviceBalance(), balance);
    EXPECT_EQ(appBalance(), balance);
}

TEST_F(RechargeCoreTest, forgedReceiptIsRefusedAndTheOrderStays)
{
    auto listener = pay();
    ASSERT_EQ(ledger().size(), 1u);
    std::string receipt = foundation::Crypto::base64Decode(uploadedReceipt()).value_or("");
    // The product id is 18 characters long and its replacement 19, so the signed content changes
    // while the signature stays the old one. Were the id not found, replace() would throw instead
    // of leaving the receipt genuine.
    receipt.replace(receipt.find("com.reader.coins.6"), 18, "com.reader.coins.98");
    RechargeOrderHelper::saveOrderWithTranscationIdentifier(
        "T-forged", kCoins6, foundation::Crypto::base64Encode(receipt), false);
    // The save must reach the store before the run starts, or the run could miss the order.
    waitForWriters();
    std::optional<std::pair<bool, bool>> report;
    BatchUploadFailedRechargeOrderHelper().batchUploadFailedRechargeOrderProgressBlock(
        nullptr, [&](bool all, bool had) {
            report = { all, had };
        });
    ASSERT_TRUE(waitFor([&] { return report.has_value(); }));
    EXPECT_EQ(*report, std::make_pair(false, true)); // 51 is not final
    EXPECT_EQ(pendingOrders().size(), 1u);
    // The single entry is the genuine payment made at the start; the forged order added none.
    EXPECT_EQ(ledger().size(), 1u);
}

} // namespace
