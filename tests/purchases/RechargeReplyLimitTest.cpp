// An answer to the recharge upload past the reply's cap is a failed exchange:
// it is not read whole nor taken for a confirmation, the paid order stays for
// the next run and the payment's indicator, which takes every touch, ends.
#include "platform/net/HttpRequest.h"
#include "tests/purchases/RechargePageFixture.h"

#include <gtest/gtest.h>

namespace {

class RechargeReplyLimitTest : public RechargePageFixture { };

TEST_F(RechargeReplyLimitTest, aConfirmationPastTheReplyCapKeepsTheOrderAndEndsTheIndicator)
{
    const std::string padded = R"({"status":1,"currency":500,"pad":")"
        + std::string(net::HttpRequest::kDefaultMaxBodyBytes, 'x') + R"("})";
    service().queueReply(
        "payment.initPaymentCheck", bookservice::ScriptedReply::text(padded, "application/json"));
    tapRecharge();
    ASSERT_TRUE(waitFor([&] {
        foundation::RunLoop::drain();
        return uploads() == 1 && !RechargePaymentObserver::shared().isBusy();
    }));
    settle(RechargePaymentObserver::kRefusalIndicatorSeconds);
    settle();
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(pendingOrders().size(), 1u);
    EXPECT_EQ(appBalance(), 100);
}

} // namespace
