// A book service that redirects every call to another host during a
// recharge: the receipt goes nowhere else, the other host's "confirmation"
// is never heard, the paid order stays for the next run and nothing is credited.
#include "purchases/BatchUploadFailedRechargeOrderHelper.h"
#include "tests/purchases/RechargeFixture.h"
#include "tools/standin/CountingServer.h"

#include <gtest/gtest.h>

namespace {

class RechargeRedirectTest : public RechargeFixture { };

TEST_F(RechargeRedirectTest, redirectedUploadKeepsTheOrderCreditsNothingAndSendsNothingElsewhere)
{
    standin::CountingServer other;
    ASSERT_NE(other.start(), 0);
    const long long before = serviceBalance();
    std::size_t paid = 0;
    for (const int status : { 302, 307 }) {
        service().redirectEveryRoute(other.origin(), status);
        const auto redirected = service().redirectedCount();
        auto listener = pay();
        ++paid;
        ASSERT_EQ(listener->answered.size(), 1u) << status;
        EXPECT_TRUE(listener->answered[0].transportError) << status;
        EXPECT_GT(service().redirectedCount(), redirected) << status;
        EXPECT_EQ(pendingOrders().size(), paid) << status;
        EXPECT_EQ(appBalance(), 100) << status;
    }
    // The retry run meets the same redirects and keeps the orders too.
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    ASSERT_TRUE(waitFor([&] { return !BatchUploadFailedRechargeOrderHelper::isRunning(); }));
    EXPECT_EQ(pendingOrders().size(), paid);
    EXPECT_TRUE(ledger().empty());
    EXPECT_EQ(serviceBalance(), before);
    EXPECT_EQ(appBalance(), 100);
    EXPECT_EQ(other.count(), 0u);
}

} // namespace
