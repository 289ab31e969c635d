// A store page's phone binding closed by the user before its reply: the
// phone is kept all the same and the page shows the bound state (it loads its
// binding address), with no screen left to close; a binding on screen is
// closed by the page. The page keeps one binding screen and one address, the
// last ones: an earlier binding's reply closes and loads those.
#include "account/QENUserInfo.h"
#include "accountscreens/QENBondViewController.h"
#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "shellui/PageHelpers.h"
#include "storepages/RCBookWebViewBaseViewController.h"
#include "storepages/StoreNavigation.h"
#include "tests/app/AppFixture.h"
#include "tests/support/AccountServiceFixture.h"
#include "tests/support/BindingSteps.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

namespace {

class StoreBindingLeftTest : public testsupport::AppFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_accounts.start());
        AppFixture::SetUp();
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
    }
    void TearDown() override
    {
        m_store.reset();
        m_delegate.reset();
        testsupport::forgetAccountInfo();
        AppFixture::TearDown();
        web::WebView::setEngineFactory(nullptr);
        m_accounts.stop();
    }
    accountservice::AccountService& accounts() { return m_accounts.service(); }
    // What the window shows on top.
    static std::shared_ptr<ui::ViewController> shown()
    {
        return PageHelpers::findBestViewController(AppDelegate::shared()->window()->rootViewController());
    }
    // On the binding screen shown: the bind sent with its reply held and, for
    // a round that leaves, the screen closed by its back button, back to `page`.
    void bindHeld(const testsupport::BindingRound& round, const std::shared_ptr<ui::ViewController>& page)
    {
        auto bond = std::dynamic_pointer_cast<QENBondViewController>(shown());
        ASSERT_TRUE(bond);
        ASSERT_TRUE(testsupport::bindHeld(host, accounts(), *bond, round.phone));
        if (round.leave) {
            ASSERT_TRUE(host.tap(*bond->navigationItem().leftBarButtonItem()->customView()));
            settle();
            ASSERT_EQ(shown(), page) << "the back button left the binding open";
        }
    }

    // The page's "jumpToPhoneBind" for `path`, answered with "去绑定".
    void askBinding(web::FakeWebEngine& engine, const char* path)
    {
        const foundation::Value message { { "handler", "jumpToPhoneBind" },
            { "data", { { "type", 0 }, { "url", path } } } };
        engine.postMessage(
            web::JavascriptBridge::kChannel, message.dump(), [](std::optional<std::string>) {});
        settle();
        auto ask = top<ui::AlertController>();
        ASSERT_TRUE(ask);
        ASSERT_TRUE(ask->chooseAction("去绑定"));
        settle();
    }

    // The app launched past its intro and its store tab tapped: the store's page.
    void openStore()
    {
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
        m_delegate = launch();
        ASSERT_TRUE(host.tap({ 375.0 / 8 * 3, 667 - 25 })); // the store tab
        settle();
        m_store = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(
            m_delegate->bookViewController()->bookStoreViewController());
        ASSERT_TRUE(m_store && m_store->bookWebView());
    }

    std::shared_ptr<AppDelegate> m_delegate;
    std::shared_ptr<RCBookWebViewBaseViewController> m_store;

private:
    testsupport::AccountStandIn m_accounts;
};

TEST_F(StoreBindingLeftTest, bindingClosedBeforeItsReplyKeepsThePhoneAndTellsItsDelegate)
{
    struct Heard : QENUserCenterProtocol {
        std::string phone;
        int told = 0;
        void bondSucceedWithResult(const std::string& result) override { phone = result, ++told; }
        bool respondsToBondSucceed() const override { return true; }
    };
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1); // past the intro
    launch();
    auto page = shown();
    ASSERT_TRUE(page);
    const testsupport::BindingRound rounds[] = {
        { "on screen", false, "5191", "13700137031" },
        { "closed", true, "5192", "13700137032" },
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        ASSERT_TRUE(testsupport::logInWithoutPhone(round.passId));
        auto heard = std::make_shared<Heard>();
        auto screen = StoreNavigation::shared().bindPhone(*page, heard);
        ASSERT_TRUE(screen);
        settle();
        ASSERT_NO_FATAL_FAILURE(bindHeld(round, page));
        accounts().holdReplies(testsupport::kPhoneBindPath, false);
        ASSERT_TRUE(testsupport::settleExchanges()) << "the bind's reply handled";
        settle();
        ASSERT_EQ(heard->told, 1) << "the delegate heard no phone";
        EXPECT_EQ(heard->phone, round.phone);
        EXPECT_EQ(QENUserInfo::sharedInstance().phone, round.phone);
        if (!round.leave) {
            // Closing is the delegate's: the screen waits for it.
            ASSERT_EQ(shown(), screen);
            screen->navigationController()->presentingViewController()->dismissViewController(true);
            settle();
        }
        EXPECT_EQ(shown(), page);
    }
}

// The store tab's "jumpToPhoneBind", bound through the real binding screen:
// the page loads the address it was given once the phone is bound, whether
// the user waited on the binding screen or closed it before the reply.
TEST_F(StoreBindingLeftTest, aBindingClosedBeforeItsReplyStillLoadsThePagesBindingAddress)
{
    constexpr const char* kBindingPath = "/store/activity/bound";
    ASSERT_NO_FATAL_FAILURE(openStore());
    auto store = m_store;
    auto& engine = static_cast<web::FakeWebEngine&>(store->bookWebView()->engine());
    const auto page = shown(); // what shows the store tab
    const testsupport::BindingRound rounds[] = {
        { "on screen", false, "5193", "13700137033" },
        { "closed", true, "5194", "13700137034" },
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        ASSERT_TRUE(testsupport::logInWithoutPhone(round.passId));
        ASSERT_NO_FATAL_FAILURE(askBinding(engine, kBindingPath));
        const auto loaded = engine.loadedURLs().size();
        ASSERT_NO_FATAL_FAILURE(bindHeld(round, page));
        accounts().holdReplies(testsupport::kPhoneBindPath, false);
        ASSERT_TRUE(testsupport::settleExchanges()) << "the bind's reply handled";
        settle();
        ASSERT_GT(engine.loadedURLs().size(), loaded) << "the page loaded nothing";
        EXPECT_EQ(QENUserInfo::sharedInstance().phone, round.phone);
        EXPECT_EQ(DUVOApplication::sharedApplication().user()->phone, round.phone);
        EXPECT_NE(engine.loadedURLs().back().find(kBindingPath), std::string::npos)
            << engine.loadedURLs().back();
        EXPECT_EQ(shown(), page) << "the binding screen closed";
    }
}

// A binding left before its reply, then a second one opened from the same
// page: the first reply keeps its own phone, closes the screen shown (the
// second's) and loads the second's address.
TEST_F(StoreBindingLeftTest, anEarlierBindingsReplyClosesTheLaterScreenAndLoadsTheLaterAddress)
{
    constexpr const char* kFirstPath = "/store/activity/first";
    constexpr const char* kLaterPath = "/store/activity/later";
    ASSERT_NO_FATAL_FAILURE(openStore());
    auto store = m_store;
    auto& engine = static_cast<web::FakeWebEngine&>(store->bookWebView()->engine());
    const auto page = shown();
    const testsupport::BindingRound first { "first", true, "5195", "13700137035" };
    ASSERT_TRUE(testsupport::logInWithoutPhone(first.passId));
    ASSERT_NO_FATAL_FAILURE(askBinding(engine, kFirstPath));
    ASSERT_NO_FATAL_FAILURE(bindHeld(first, page));

    ASSERT_NO_FATAL_FAILURE(askBinding(engine, kLaterPath));
    const auto later = shown();
    ASSERT_TRUE(std::dynamic_pointer_cast<QENBondViewController>(later));
    EXPECT_EQ(store->bondViewController(), later);
    const auto loaded = engine.loadedURLs().size();
    accounts().holdReplies(testsupport::kPhoneBindPath, false);
    ASSERT_TRUE(testsupport::settleExchanges()) << "the bind's reply handled";
    settle();
    ASSERT_GT(engine.loadedURLs().size(), loaded) << "the page loaded nothing";
    EXPECT_EQ(QENUserInfo::sharedInstance().phone, first.phone);
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->phone, first.phone);
    EXPECT_NE(engine.loadedURLs().back().find(kLaterPath), std::string::npos) << engine.loadedURLs().back();
    EXPECT_EQ(shown(), page) << "the later binding screen is still up";
    EXPECT_EQ(store->bindingURLString(), kLaterPath);
}

} // namespace
