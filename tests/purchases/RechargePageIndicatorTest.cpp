// The recharge page's loading indicator covers the window from the product
// lookup to the end of the attempt; every way a payment can end must take it
// away, or the app takes no touch again.
#include "platform/host/Driving.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/PurchaseEntries.h"
#include "purchases/RewardEntries.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/purchases/RechargeFixture.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>

#include <algorithm>

using foundation::Value;

namespace {

class RechargePageIndicatorTest : public RechargeFixture {
protected:
    void SetUp() override
    {
        RechargeFixture::SetUp();
        testsupport::usePhoneScreen();
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
        window = host.keyWindow();
        PurchaseEntries::install();
        page = std::make_shared<MineRechargeVCtrl>();
        window->setRootViewController(DUVOBaseNavCtrl::make(page));
        settle();
    }
    void TearDown() override
    {
        services::PaymentQueue::defaultQueue().setConfirmer(nullptr);
        page.reset();
        window.reset();
        ui::Application::shared().reset();
        web::WebView::setEngineFactory(nullptr);
        RechargeFixture::TearDown();
    }
    void settle(double seconds = 0.5)
    {
        window->layoutIfNeeded();
        host.advance(seconds);
        foundation::RunLoop::drain();
        window->layoutIfNeeded();
    }
    void tapRecharge()
    {
        auto& engine = static_cast<web::FakeWebEngine&>(page->bookWebView()->engine());
        Value message { { "handler", "recharge" }, { "data", { { "code", kCoins6 } } } };
        engine.postMessage(
            web::JavascriptBridge::kChannel, message.dump(), [](std::optional<std::string>) {});
        settle();
    }
    bool said(const std::string& text) const
    {
        return std::find(shown.texts().begin(), shown.texts().end(), text) != shown.texts().end();
    }
    // The loading indicator (a toast may be up beside it).
    static bool indicatorShown()
    {
        auto shown = APNotificationCenter::visibleIndicators();
        return std::find(shown.begin(), shown.end(), APNotificationCenter::kLoadingText) != shown.end();
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MineRechargeVCtrl> page;
    testsupport::ShownMessages shown;
};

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

} // namespace
