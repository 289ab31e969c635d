// A new user's first login, the whole way, in the headless host: from the
// store page's login button (its bridge message, as the page sends it) to the
// account module's SMS login, the code read from the stand-in account
// service's outbox, the account adopted and synced, and the login restored
// after a restart. Nothing secret is left in the home, the logs or the
// standard streams.
#include "account/QENUserInfo.h"
#include "account/session/LoginModuleAction.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENInputMobileNumberViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENMessageVerifyViewController.h"
#include "app/AppDelegate.h"
#include "app/RCBookViewController.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/SideMenuController.h"
#include "platform/ui/TabBarController.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "purchases/RewardPages.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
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
            { "data", { { "url", "/store/activity/welcome?from=login" } } } };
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

// The sign-in page a login gate opens was loaded with the account service's
// user id before the book service's sync, which numbered the same user
// another way: the first sign-in credited an account nobody was logged in to.
TEST_F(LoginJourneyTest, theFirstSignInAfterARegistrationCreditsTheUserLoggedIn)
{
    auto delegate = launch();
    ASSERT_TRUE(delegate);
    auto& session = DUVOApplication::sharedApplication();
    ASSERT_TRUE(waitFor([&] { return session.userLoginStyle() == DUVOApplication::LoginStyleAnonymous; }));

    // The side menu's sign-in row asks for a login first.
    auto holder = std::dynamic_pointer_cast<ui::NavigationController>(
        delegate->sideMenuViewController()->leftMenuViewController());
    ASSERT_TRUE(holder && !holder->viewControllers().empty());
    auto menu = std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(holder->viewControllers().front());
    ASSERT_TRUE(menu);
    menu->signInAction(true);
    settle();
    auto login = top<QENLoginViewController>();
    ASSERT_TRUE(login);

    // A new account: the number, then the code from the outbox.
    ASSERT_TRUE(host.tap(*login->registerButton()));
    settle();
    auto phone = top<QENInputMobileNumberViewController>();
    ASSERT_TRUE(phone);
    type(*phone->mobileField(), kNewPhone);
    ASSERT_TRUE(host.tap(*phone->finishButton()->button()));
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return top<QENCheckIdentifyingCodeViewController>() != nullptr;
    }));
    settle();
    auto code = top<QENCheckIdentifyingCodeViewController>();
    ASSERT_TRUE(waitFor([&] { return code->timeCount() > 0; }));
    type(*code->verifyTextField(), account().lastCodeTo(kNewPhone));
    ASSERT_TRUE(host.tap(*code->nextStepBtn()->button()));

    // The sign-in page opens at once; the book service's sync follows.
    std::shared_ptr<MineSignInVCtrl> page;
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        page = top<MineSignInVCtrl>();
        return page && announced == 1;
    }));
    settle();
    ASSERT_EQ(session.userLoginStyle(), DUVOApplication::LoginStyleAccount);
    const std::string cookie = session.user()->cookie.value_or("");
    ASSERT_FALSE(cookie.empty());

    // The book service's record of the user logged in, as the next sync reads it.
    auto record = [&] {
        std::optional<foundation::Value> data;
        DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
            DUVORequest::syncUserInfoWithCookie(cookie), [&](std::shared_ptr<DUVOResponse> response) {
                data = response && response->objectData() ? (*response->objectData())["data"]
                                                          : foundation::Value();
            });
        EXPECT_TRUE(waitFor([&] { return data.has_value(); }));
        return data.value_or(foundation::Value());
    };
    const foundation::Value before = record();
    ASSERT_EQ(before.value("passid", 0LL), session.user()->passid);
    ASSERT_EQ(before.value("checkin", -1), 0);

    // Its 签到 button sends the query the page was loaded with.
    ASSERT_TRUE(page->bookWebView());
    const std::string url = static_cast<web::FakeWebEngine&>(page->bookWebView()->engine()).url();
    const auto at = url.find("param=");
    ASSERT_NE(at, std::string::npos) << url;
    const auto end = url.find('&', at);
    const std::string param = url.substr(at + 6, end == std::string::npos ? end : end - at - 6);
    std::optional<int> signedIn;
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getRequestWithPath("app/index.php?c=user&a=doCheckin&param=" + param),
        [&](std::shared_ptr<DUVOResponse> response) { signedIn = response ? response->retCode() : -1; });
    ASSERT_TRUE(waitFor([&] { return signedIn.has_value(); }));
    ASSERT_EQ(*signedIn, 1);

    const foundation::Value after = record();
    EXPECT_EQ(after.value("checkin", 0), 1) << "signed in today";
    EXPECT_EQ(after.value("currency_total", 0LL), before.value("currency_total", 0LL) + 10)
        << "the sign-in's coins";
}

} // namespace
