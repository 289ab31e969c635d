// The stand-in's receipt check over real HTTP, with receipts the payment
// queue makes: each credits its buyer once, and nobody else.
#include "platform/foundation/Crypto.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/PaymentQueue.h"
#include "tests/tools/BookServiceHttpTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using foundation::Value;
using services::PaymentQueue;
using services::PaymentTransaction;

namespace {

constexpr const char* kProduct = "com.reader.coins.6";
// What one purchase of kProduct adds to the buyer's balance.
constexpr long long kCoins = 600;

// Makes purchases in this process's payment queue and sends their receipts to the service, so both
// ends of the check take part.
class PaymentCheckTest : public BookServiceHttpTest {
protected:
    void SetUp() override
    {
        BookServiceHttpTest::SetUp();
        // Set before any purchase, so that those made by buy() succeed.
        setenv(outcomes().c_str(), R"({"*":"purchased"})", 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole program: left set, the outcome would reach the
        // tests that run after this one.
        unsetenv(outcomes().c_str());
        BookServiceHttpTest::TearDown();
    }
    static std::string outcomes()
    {
        // Built from the setting's own key, so the name set here is the one the setting goes by.
        return foundation::Settings::environmentName(PaymentQueue::kOutcomesSetting.key);
    }

    // A purchase of the user with pass id "7", still unfinished.
    static PaymentTransaction buy()
    {
        PaymentQueue::defaultQueue().addPayment(services::Product { kProduct, kProduct, "6" }, "7");
        // Runs the work the purchase left on the run loop before the list is read; back() needs at
        // least one transaction there and takes the latest.
        foundation::RunLoop::drain();
        return PaymentQueue::defaultQueue().transactions().back();
    }
    Value upload(int passid, const std::string& receipt, const std::string& transaction)
    {
        // The receipt travels as base64 inside the params, which param() then encodes as a whole.
        const Value params { { "passid", passid }, { "is_auto_register", 0 },
            { "receipt_data", foundation::Crypto::base64Encode(receipt) }, { "orderId", transaction },
            { "productIdentifier", kProduct } };
        auto response = get("index.php?c=payment&a=initPaymentCheck&param=" + param(params));
        EXPECT_EQ(response.statusCode, 200);
        return Value::parse(response.body, nullptr, false);
    }
};

TEST_F(PaymentCheckTest, receiptsOfAHundredPurchasesInARowStayBoundedAndEachIsCredited)
{
    long long first = 0;
    long long last = 0;
    for (int i = 0; i < 100; ++i) {
        auto transaction = buy();
        const std::string receipt = PaymentQueue::defaultQueue().appStoreReceipt();
        // Checked in each round, so a receipt that grew with the number of purchases would fail at
        // the round where it passes the bound.
        ASSERT_LT(receipt.size(), 512u) << "purchase " << i;
        auto answer = upload(7, receipt, transaction.transactionIdentifier);
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        ASSERT_EQ(answer["code"], 0) << answer.dump();
        last = answer["currency"].get<long long>();
        if (i == 0)
            first = last;
        // Finished only after the service has credited it, and before the next round buys again.
        ASSERT_TRUE(PaymentQueue::defaultQueue().finishTransaction(transaction));
    }
    // first is the balance after the first credit, so 99 more follow: 99 * 600 = 59400 coins.
    EXPECT_EQ(last, first + 99 * kCoins);
}

TEST_F(PaymentCheckTest, transactionIsCreditedOnlyToItsBuyerAndOnlyWithASignature)
{
    auto transaction = buy();
    const std::string receipt = PaymentQueue::defaultQueue().appStoreReceipt();
    Value parsed = Value::parse(receipt);
    // The payload stays as it was; only the signature is emptied.
    Value unsignedReceipt = parsed;
    unsignedReceipt["signature"] = "";
    Value otherAccount = parsed;
    std::string payload = parsed["payload"];
    const auto at = payload.find("\"app_account\":\"7\"");
    ASSERT_NE(at, std::string::npos);
    // 17 is the length of the text found, quotes included. The signature is left alone, so it no
    // longer fits the changed payload.
    payload.replace(at, 17, "\"app_account\":\"8\"");
    otherAccount["payload"] = payload;

    struct Case {
        const char* name;
        int passid;
        std::string receipt;
        int status;
        int code;
    };
    // The order is part of the test: the refused uploads come before the buyer's, whose code 0
    // then shows that none of them used up the transaction. A repeat by the buyer still has status
    // 1 but code 1, already credited, and another user gets 52 both before and after.
    const Case cases[] = {
        { "another user uploads the buyer's receipt", 8, receipt, 0, 52 },
        { "an empty signature", 7, unsignedReceipt.dump(), 0, 51 },
        { "the account changed in the payload", 8, otherAccount.dump(), 0, 51 },
        { "the buyer", 7, receipt, 1, 0 },
        { "the buyer again", 7, receipt, 1, 1 },
        { "another user after the buyer", 8, receipt, 0, 52 },
    };
    // The buyer's upload is the first to credit it: nothing went to the other user.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = upload(c.passid, c.receipt, transaction.transactionIdentifier);
        EXPECT_EQ(answer["status"], c.status) << answer.dump();
        EXPECT_EQ(answer["code"], c.code) << answer.dump();
    }
    EXPECT_TRUE(PaymentQueue::defaultQueue().finishTransaction(transaction));
}

} // namespace

namespace {

// The recharge records show the user's own recharges, dated by the
// service; no one else's.
TEST_F(PaymentCheckTest, aCreditedRechargeIsListedInItsBuyersRechargeRecordsOnly)
{
    auto transaction = buy();
    auto answer
        = upload(7, PaymentQueue::defaultQueue().appStoreReceipt(), transaction.transactionIdentifier);
    // Code 0 means newly credited; without that there is no record to look for.
    ASSERT_EQ(answer["code"], 0) << answer.dump();
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // tm_year counts from 1900, and the page is asked for by its full year.
    const std::string year = std::to_string(local.tm_year + 1900);
    auto records = [&](int passid) {
        return get("app/index.php?c=user&a=payment&y=" + year
            + "&param=" + param(Value { { "passid", passid }, { "is_auto_register", 0 } }))
            .body;
    };
    // The transaction's identifier is part of the row's id, which ties the row to this very
    // purchase.
    const std::string own = records(7);
    EXPECT_NE(own.find("record-" + transaction.transactionIdentifier), std::string::npos) << own;
    EXPECT_NE(own.find("600阅读币"), std::string::npos);
    const std::string others = records(8);
    EXPECT_EQ(others.find("record-" + transaction.transactionIdentifier), std::string::npos);
    // Reads the number right after the label; atoll stops at the first character that is no digit.
    // If both pages lacked the label, the check below would compare -1 with 5 and fail.
    auto total = [](const std::string& page) {
        const auto at = page.find("全年充值 ");
        return at == std::string::npos ? -1 : std::atoll(page.c_str() + at + std::string("全年充值 ").size());
    };
    // The two users' totals differ by the price of 6, not by the 600 coins it buys.
    EXPECT_EQ(total(own), total(others) + 6) << "the year's total counts the recharge";
}

} // namespace
