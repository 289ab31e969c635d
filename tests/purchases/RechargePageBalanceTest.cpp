// The recharge page on the real engine (under Xvfb) follows the user record:
// after a confirmed recharge, back from the success page, it shows the new
// balance, not the one it was drawn with.
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/RechargeSidePages.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/purchases/RechargeFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs the recharge page against the shop service with a real web engine, so what the page shows
// is read back from its document. SetUp provides only the window. The test fills navigation
// itself, and TearDown therefore accepts it as null.
class RechargePageBalanceTest : public RechargeFixture {
protected:
    void SetUp() override
    {
        RechargeFixture::SetUp();
        testsupport::usePhoneScreen();
        window = host.keyWindow();
    }
    void TearDown() override
    {
        // The stack is emptied before the window and application go, so that it lets go of its
        // pages while the host and the service are still there.
        if (navigation)
            navigation->setViewControllers({}, false);
        navigation.reset();
        window.reset();
        ui::Application::shared().reset();
        foundation::RunLoop::drain();
        RechargeFixture::TearDown();
    }
    // The first layout places what was just changed, advance and drain let timers and queued
    // callbacks run, and the second layout takes up what those callbacks changed.
    void settle(double seconds = 0.5)
    {
        ui::Application::shared().layoutIfNeeded();
        host.advance(seconds);
        foundation::RunLoop::drain();
        ui::Application::shared().layoutIfNeeded();
    }
    // The page's headline ("<coins> 阅读币") once it reads `expected`, or what it read last.
    std::string headline(const std::shared_ptr<web::WebView>& view, const std::string& expected)
    {
        // Both values are shared with the script's callback, which may still answer after the wait
        // has timed out and this call has returned.
        auto text = std::make_shared<std::string>();
        auto asking = std::make_shared<bool>(false);
        waitFor([&] {
            // One question is out at a time; without the flag every poll would start another
            // script before the last one had answered.
            if (!*asking) {
                *asking = true;
                view->evaluateJavaScript("(function(){var e=document.querySelector('.promo-title');"
                                         "return e?e.textContent.trim():'';})()",
                    [text, asking](std::optional<std::string> json, auto) {
                        if (json) {
                            // The result arrives as JSON text, so a headline comes quoted and has
                            // to be parsed. Unparsable text raises no exception here and counts as
                            // an empty headline.
                            auto value = foundation::Value::parse(*json, nullptr, false);
                            *text = value.is_string() ? value.get<std::string>() : "";
                        }
                        *asking = false;
                    });
            }
            settle(0.05);
            return *text == expected;
        });
        return *text;
    }
    void shoot(const std::string& name)
    {
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / name));
        keepForReview(home() / name);
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(RechargePageBalanceTest, backFromTheSuccessPageTheRechargePageShowsTheNewBalance)
{
    DUVOApplication::sharedApplication().setRechargeStyle(DUVOApplication::RechargeFromUserCenter);
    auto recharge = std::make_shared<MineRechargeVCtrl>();
    navigation = DUVOBaseNavCtrl::make(std::make_shared<DUVOBaseVCtrl>());
    window->setRootViewController(navigation);
    navigation->pushViewController(recharge, false);
    settle();
    ASSERT_EQ(headline(recharge->bookWebView(), "100 阅读币"), "100 阅读币");

    // Confirmed: the success page goes over it.
    recharge->recharge(foundation::Value { { "code", kCoins6 } });
    std::shared_ptr<MineRechargeSuccessVCtrl> success;
    // Waits for the page and the balance together, since they need not arrive in the same turn:
    // 100 coins at the start plus 600 for kCoins6 make 700.
    ASSERT_TRUE(waitFor([&] {
        settle(0.05);
        success = std::dynamic_pointer_cast<MineRechargeSuccessVCtrl>(navigation->topViewController());
        return success && appBalance() == 700;
    }));
    settle();
    ASSERT_EQ(headline(success->bookWebView(), "700 阅读币"), "700 阅读币");

    // The popped-to page is the same object that showed 100 before, so reading 700 from it proves
    // that it was refreshed rather than built anew.
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(navigation->topViewController(), recharge);
    EXPECT_EQ(headline(recharge->bookWebView(), "700 阅读币"), "700 阅读币");
    shoot("recharge-after-success.png");
}

} // namespace
