// The recharge page's loading indicator covers the window from the product
// lookup to the end of the attempt; every way a payment can end must take it
// away, or the app takes no touch again.
#include "purchases/RechargeUploader.h"
#include "purchases/RewardEntries.h"
#include "tests/purchases/RechargePageFixture.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class RechargePageIndicatorTest : public RechargePageFixture { };

TEST_F(RechargePageIndicatorTest, paymentDialogClosedWithoutAChoiceCancelsThePaymentAndHidesTheIndicator)
{
    setOutcomes("{}"); // the user is asked in the payment dialog
    tapRecharge();
    ASSERT_TRUE(host::topAlert(host)) << "the payment dialog";
    EXPECT_TRUE(indicatorShown());
    // Something else closes what is presented (a push message's page, the menu).
    window->rootViewController()->dismissViewController(false);
    settle();
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(unfinished(), 0u) << "no payment left waiting for an answer that cannot come";
    EXPECT_TRUE(said(MineRechargeVCtrl::kCancelledMessage));
    EXPECT_TRUE(ledger().empty());
}

TEST_F(RechargePageIndicatorTest, paymentDialogAnswersOnceWhenAButtonIsChosen)
{
    setOutcomes("{}");
    tapRecharge();
    ASSERT_TRUE(host::chooseAlertButton(host, "购买"));
    settle();
    ASSERT_FALSE(host::topAlert(host)) << "the dialog takes the touch, not the indicator under it";
    ASSERT_TRUE(waitFor([&] {
        foundation::RunLoop::drain();
        return !ledger().empty() && !RechargePaymentObserver::shared().isBusy();
    }));
    settle();
    EXPECT_EQ(ledger().size(), 1u);
    EXPECT_FALSE(said(MineRechargeVCtrl::kCancelledMessage)) << "the closing dialog did not cancel";
}

TEST_F(RechargePageIndicatorTest, deferredPaymentHidesTheIndicatorAndSaysItWaits)
{
    setOutcomes(R"({"*":"deferred"})");
    tapRecharge();
    settle();
    EXPECT_FALSE(indicatorShown());
    EXPECT_TRUE(said(MineRechargeVCtrl::kDeferredMessage));
    EXPECT_TRUE(ledger().empty());
    EXPECT_EQ(unfinished(), 1u) << "the payment waits in the queue for its approval";
}

TEST_F(RechargePageIndicatorTest, restorePurchasesOfTheAccountPageSendsThePendingOrdersAgain)
{
    service().queueReply("payment.initPaymentCheck", bookservice::ScriptedReply::statusCode(503));
    pay();
    ASSERT_EQ(pendingOrders().size(), 1u);
    std::optional<std::pair<bool, bool>> heard;
    RewardEntries::restorePurchases([&](bool allConfirmed, bool hadOrders) {
        heard = { allConfirmed, hadOrders };
    });
    ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
    EXPECT_EQ(*heard, std::make_pair(true, true));
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_EQ(ledger().size(), 1u);
}

// The indicator belongs to the payment, not to the page: a page that has gone
// (popped, released) while its payment runs leaves no indicator behind.
TEST_F(RechargePageIndicatorTest, indicatorOfAPaymentWhosePageIsGoneEndsWithThePayment)
{
    setOutcomes(R"({"*":"delayed"})");
    tapRecharge();
    ASSERT_TRUE(indicatorShown());
    std::weak_ptr<MineRechargeVCtrl> gone = page;
    window->setRootViewController(std::make_shared<ui::ViewController>());
    page.reset();
    settle();
    ASSERT_TRUE(gone.expired());
    settle(services::PaymentQueue::kDelaySeconds);
    ASSERT_TRUE(waitFor([&] { return ledger().size() == 1 && !RechargePaymentObserver::shared().isBusy(); }));
    settle();
    EXPECT_FALSE(indicatorShown());
}

// A refusal's message shows two seconds, and so does its indicator; a second
// payment started meanwhile keeps its own indicator when the first one goes.
TEST_F(RechargePageIndicatorTest, secondPaymentKeepsItsIndicatorWhenTheFirstRefusalsOneEnds)
{
    service().queueReply("payment.initPaymentCheck",
        bookservice::ScriptedReply::json(
            Value { { "status", 0 }, { "code", 51 }, { "message", "稍后再试" } }));
    tapRecharge();
    ASSERT_TRUE(waitFor([&] {
        foundation::RunLoop::drain();
        return uploads() == 1 && !RechargePaymentObserver::shared().isBusy();
    }));
    EXPECT_TRUE(said("稍后再试"));
    EXPECT_TRUE(indicatorShown()) << "the refusal's indicator stays while its message shows";

    setOutcomes("{}"); // the second payment waits in its dialog
    tapRecharge();
    ASSERT_TRUE(host::topAlert(host)) << "the payment dialog";
    settle(RechargePaymentObserver::kRefusalIndicatorSeconds);
    EXPECT_TRUE(indicatorShown()) << "the second payment's own indicator";
    ASSERT_TRUE(host::chooseAlertButton(host, "取消"));
    settle();
    settle();
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(pendingOrders().size(), 1u);
}

} // namespace
