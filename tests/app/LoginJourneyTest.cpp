// A new user's first login, the whole way, in the headless host: from the
// store page's login button (its bridge message, as the page sends it) to the
// account module's SMS login, the code read from the stand-in account
// service's outbox, the account adopted and synced, and the login restored
// after a restart. Nothing secret is left in the home, the logs or the
// standard streams.
#include "account/QENUserInfo.h"
#include "account/session/LoginModuleAction.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENMessageVerifyViewController.h"
#include "app/RCBookViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TabBarController.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "storepages/RCBookWebViewBaseViewController.h"
#include "tests/app/AppFixture.h"
#include "tests/support/EverythingLogged.h"
#include "tests/support/HomeFiles.h"
#include "tools/accountservice/AccountService.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr const char* kNewPhone = "13600136000";
constexpr const char* kAccountBaseURLSetting = "account_service_base_url";

class LoginJourneyTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
        net::Reachability::setOverride(true);
        m_accountData = std::make_unique<TempDir>();
        m_account = std::make_unique<accountservice::AccountService>(m_accountData->path());
        ASSERT_NE(m_account->start(), 0);
        setenv(foundation::Settings::environmentName(kAccountBaseURLSetting).c_str(),
            m_account->baseUrl().c_str(), 1);
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
        m_observation = foundation::NotificationCenter::defaultCenter().addObserver(
            LoginModuleAction::kLoginSuccessNotification,
            [this](const foundation::Notification&) { ++announced; });
    }
    void TearDown() override
    {
        m_observation = {};
        m_account->stop();
        foundation::RunLoop::drain();
        AppFixture::TearDown();
        unsetenv(foundation::Settings::environmentName(kAccountBaseURLSetting).c_str());
        web::WebView::setEngineFactory(nullptr);
        net::Reachability::reset();
    }

    void type(ui::TextField& field, const std::string& text)
    {
        host.tap(field);
        field.becomeFirstResponder();
        host.typeText(text);
    }
    // What the store page's "去领取" button sends through the bridge.
    void pressStoreLoginButton(RCBookWebViewBaseViewController& store)
    {
        auto& engine = static_cast<web::FakeWebEngine&>(store.bookWebView()->engine());
        const foundation::Value message { { "handler", "jumpToLogin" },
            { "data", { { "url", "/store/activity/welcome" } } } };
        engine.postMessage(
            web::JavascriptBridge::kChannel, message.dump(), [](std::optional<std::string>) {});
        settle(0.5);
    }
    // Every file of the home but the two stores that keep the session by design.
    std::string homeFiles() { return testsupport::homeFiles(home()); }

    accountservice::AccountService& account() { return *m_account; }
    int announced = 0;

private:
    std::unique_ptr<TempDir> m_accountData;
    std::unique_ptr<accountservice::AccountService> m_account;
    foundation::Observation m_observation;
};

TEST_F(LoginJourneyTest, aNewUserLogsInBySmsFromTheStorePageAndStaysLoggedInAfterARestart)
{
    EverythingLogged logged;
    auto delegate = launch();
    ASSERT_TRUE(delegate);
    auto& session = DUVOApplication::sharedApplication();
    ASSERT_TRUE(waitFor([&] { return session.userLoginStyle() == DUVOApplication::LoginStyleAnonymous; }));
    const auto anonymousPassId = session.user()->passid;

    // The store tab, and its login button.
    ASSERT_TRUE(host.tap({ 375.0 / 8 * 3, 667 - 25 }));
    settle();
    auto store = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(
        delegate->bookViewController()->bookStoreViewController());
    ASSERT_TRUE(store && store->bookWebView());
    pressStoreLoginButton(*store);
    auto ask = top<ui::AlertController>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->message(), "请先登录或注册");
    ASSERT_TRUE(ask->chooseAction("去登录"));
    settle();

    // The account module's login screen, then its SMS login.
    auto login = top<QENLoginViewController>();
    ASSERT_TRUE(login);
    ASSERT_TRUE(host.tap(*login->messageLoginButton()));
    settle();
    auto phone = top<QENMessageVerifyViewController>();
    ASSERT_TRUE(phone);
    type(*phone->mobileField(), kNewPhone);
    ASSERT_TRUE(host.tap(*phone->finishButton()->button()));
    settle();
    auto code = top<QENCheckIdentifyingCodeViewController>();
    ASSERT_TRUE(code);
    ASSERT_TRUE(waitFor([&] { return code->timeCount() > 0; }));
    const std::string sms = account().lastCodeTo(kNewPhone);
    ASSERT_FALSE(sms.empty());
    type(*code->verifyTextField(), sms);
    ASSERT_TRUE(host.tap(*code->nextStepBtn()->button()));

    // Adopted, synced with the book service, announced; the screens closed.
    ASSERT_TRUE(waitFor([&] { return announced == 1; }));
    settle();
    EXPECT_EQ(session.userLoginStyle(), DUVOApplication::LoginStyleAccount);
    ASSERT_TRUE(session.user());
    EXPECT_EQ(session.user()->phone.value_or(""), kNewPhone);
    EXPECT_EQ(session.user()->is_auto_register, 0);
    EXPECT_NE(session.user()->passid, anonymousPassId);
    EXPECT_EQ(session.folivoPassId(), session.user()->passid);
    EXPECT_FALSE(top<QENLoginViewController>());
    EXPECT_FALSE(delegate->window()->rootViewController()->presentedViewController());
    const std::string cookie = session.user()->cookie.value_or("");
    ASSERT_FALSE(cookie.empty());
    const auto passid = session.user()->passid;

    // A restart restores the account, without the login screen.
    store.reset();
    delegate.reset();
    resetApp();
    EXPECT_FALSE(DUVOApplication::sharedApplication().user());
    delegate = launch();
    ASSERT_TRUE(waitFor([&] { return session.user() && session.user()->passid == passid; }));
    EXPECT_EQ(session.userLoginStyle(), DUVOApplication::LoginStyleAccount);
    EXPECT_EQ(session.user()->phone.value_or(""), kNewPhone);
    settle();
    EXPECT_FALSE(top<QENLoginViewController>());

    const std::string everything = logged.finish(library() / "Logs") + homeFiles();
    for (const auto& secret : { sms, cookie, session.folivoToken().value_or("") }) {
        ASSERT_GE(secret.size(), 4u);
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
    }
}

} // namespace
