// Logging in through the real GTK window, by real clicks and keys, against
// the stand-in account service: the side menu's login shortcut with the
// tabbed login (password, and SMS code), and the store page's login bridge
// with the SMS login; codes are read from the service's outbox. Each ends
// back at the side menu, which shows the account.
#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/session/AccountSession.h"
#include "account/session/LoginModuleAction.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENMessageVerifyViewController.h"
#include "accountscreens/QENSlideSwitchView.h"
#include "accountscreens/QENSwipeLoginViewController.h"
#include "accountscreens/QENSwipeMobileLoginViewController.h"
#include "accountscreens/QENSwipeOtherLoginViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/SideMenuController.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "tests/app/AccountWindowFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr const char* kWindowPhone = "13700137000";
constexpr const char* kWindowPassword = "window pass 5";

class LoginWindowTest : public AccountWindowFixture<WindowFixture> {
protected:
    // An account with a password, registered by SMS code as a user would.
    void makeAccount(const std::string& phone, const std::string& password)
    {
        const std::string project = QENUserCenterConfig::kProjectionIDDefault;
        bool sent = false;
        QENUserCenterNetwork::sendRegisterMobileVerificationCodeWithProjectId(
            project, "", phone, [&](const foundation::Value&) { sent = true; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return sent; }, kGuardSeconds));
        bool made = false;
        QENUserCenterNetwork::registerWithProjectId(
            project, phone, password, account().lastCodeTo(phone),
            [&](const foundation::Value& reply) { made = reply.value("code", 0) == 200; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return made; }, kGuardSeconds));
    }

    // Waits for `done`, letting the app's clock run between looks.
    bool settleUntil(const std::function<bool()>& done)
    {
        return waitFor(
            [&] {
                settle(0.1);
                return done();
            },
            kGuardSeconds);
    }
    template <class Page> std::shared_ptr<Page> waitForPage()
    {
        std::shared_ptr<Page> page;
        settleUntil([&] {
            page = top<Page>();
            return page != nullptr;
        });
        settle(0.5);
        return page;
    }
    void clickAndType(const ui::View& field, const std::string& text)
    {
        click(field);
        settle(0.2);
        typeKeys(text);
        settle(0.2);
    }
    // Keeps what the screen shows once the app has painted a few times.
    void shoot(const std::string& name)
    {
        waitForRepaints();
        screenShows([](GdkPixbuf*) { return true; });
        saveShot(name);
    }
    // Keeps a shot of a web page once the engine has drawn it between the bars.
    void shootPage(const std::string& name)
    {
        waitForRepaints();
        EXPECT_TRUE(screenShows([](GdkPixbuf* shot) {
            int inked = 0;
            for (int y = 64; y < 667 - 49; y += 4)
                for (int x = 0; x < 375; x += 4) {
                    auto [r, g, b] = pixel(shot, x, y);
                    inked
                        += std::max({ r, g, b }) - std::min({ r, g, b }) > 40 || std::max({ r, g, b }) < 150;
                }
            return inked > 500;
        })) << name;
        saveShot(name);
    }

    std::shared_ptr<ui::SideMenuController> sideMenu() const { return delegate->sideMenuViewController(); }
    std::shared_ptr<DUVOLeftSideVCtrl> leftMenu() const
    {
        auto holder
            = std::dynamic_pointer_cast<ui::NavigationController>(sideMenu()->leftMenuViewController());
        return holder && !holder->viewControllers().empty()
            ? std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(holder->viewControllers().front())
            : nullptr;
    }
    // Opens the side menu by the shelf's own button.
    void openSideMenu()
    {
        clickTab(0);
        ASSERT_TRUE(waitForTab(0));
        settle(0.5);
        auto shelf = tabStack(0)->topViewController();
        auto button = backButton(shelf);
        ASSERT_TRUE(button);
        click(*button);
        ASSERT_TRUE(settleUntil([&] { return sideMenu()->isMenuVisible(); }));
        settle(1);
    }
    // The tabbed login, as a caller of the account module opens it, from the
    // side menu's login shortcut.
    std::shared_ptr<QENSwipeLoginViewController> openTabbedLogin()
    {
        AccountSession::hooks().makeLoginViewController = []() -> std::shared_ptr<ui::ViewController> {
            auto screen = std::make_shared<QENSwipeLoginViewController>();
            screen->setDelegate(LoginModuleAction::sharedDelegate());
            return screen;
        };
        openSideMenu();
        shoot("window-side-menu-anonymous.png");
        auto menu = leftMenu();
        EXPECT_TRUE(menu && !menu->loginBtn()->isHidden());
        if (!menu)
            return nullptr;
        click(*menu->loginBtn());
        return waitForPage<QENSwipeLoginViewController>();
    }
    // Logged in with an account, every login screen closed.
    void expectLoggedIn()
    {
        auto& session = DUVOApplication::sharedApplication();
        EXPECT_TRUE(
            settleUntil([&] { return session.userLoginStyle() == DUVOApplication::LoginStyleAccount; }));
        EXPECT_TRUE(settleUntil(
            [&] { return !delegate->window()->rootViewController()->presentedViewController(); }));
        settle();
    }
    // The menu's header names the account and offers no login.
    void expectSideMenuShowsTheAccount()
    {
        auto menu = leftMenu();
        ASSERT_TRUE(menu);
        EXPECT_TRUE(sideMenu()->isMenuVisible());
        EXPECT_NE(menu->nameLabel()->text(), "游客");
        EXPECT_TRUE(menu->loginBtn()->isHidden());
    }
};

// The tabbed login, as a caller of the account module opens it from the side
// menu's login shortcut: both tabs by clicks, then the account tab's password
// login; the menu then shows the account.
TEST_F(LoginWindowTest, tabbedLoginFromTheSideMenuLogsInWithAPassword)
{
    makeAccount(kWindowPhone, kWindowPassword);
    auto tabbed = openTabbedLogin();
    ASSERT_TRUE(tabbed);
    auto strip = tabbed->slideSwitchView();
    ASSERT_TRUE(strip && strip->isBuilt());
    shoot("window-tabbed-login-sms.png");

    for (std::size_t tab : { 1u, 0u, 1u }) {
        SCOPED_TRACE(tab);
        click(*strip->tabButton(tab));
        ASSERT_TRUE(settleUntil([&] { return strip->selectedTab() == tab; }));
        settle(0.5);
    }
    // The line under the selected tab followed the clicks.
    const ui::Rect under = strip->tabButton(1)->frame();
    EXPECT_NEAR(strip->shadowImageView()->frame().midX(), under.midX(), 1);
    EXPECT_NEAR(strip->shadowImageView()->presentationCenter().x, under.midX(), 1);
    auto other = std::dynamic_pointer_cast<QENSwipeOtherLoginViewController>(tabbed->controllers().at(1));
    ASSERT_TRUE(other);
    shoot("window-tabbed-login-account.png");

    clickAndType(*other->userNameField(), kWindowPhone);
    clickAndType(*other->passwordField(), kWindowPassword);
    EXPECT_EQ(other->userNameField()->text(), kWindowPhone);
    EXPECT_EQ(other->passwordField()->text(), kWindowPassword);
    click(*other->loginButton()->button());

    expectLoggedIn();
    EXPECT_FALSE(top<QENSwipeLoginViewController>());
    expectSideMenuShowsTheAccount();
    shoot("window-side-menu-account.png");
}

// A new user from the store's activity page: its login button, the question,
// the login screen, the SMS login and the code from the outbox.
TEST_F(LoginWindowTest, storePageLoginBridgeLeadsToTheSmsLogin)
{
    showStore();
    auto webView = storePage()->bookWebView();
    foundation::Value entry = foundation::Value::parse(evaluate(webView,
        "(function(){var r=document.querySelector('a[href=\"/store/activity/welcome\"]')"
        ".getBoundingClientRect();return {x:r.left+r.width/2,y:r.top+r.height/2};})()"));
    ASSERT_TRUE(entry.is_object()) << entry.dump();
    shootPage("window-store-home.png");
    click(webView->convertPointTo({ entry["x"].get<double>(), entry["y"].get<double>() }, nullptr));
    // The link opens the activity page, in a page of its own or in the store's.
    auto stack = tabStack(1);
    std::shared_ptr<RCBookWebViewBaseViewController> activity;
    ASSERT_TRUE(settleUntil([&] {
        activity = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(stack->topViewController());
        return activity && activity->bookWebView()
            && activity->bookWebView()->url().find("/store/activity/") != std::string::npos
            && loaded(activity);
    })) << (activity && activity->bookWebView() ? activity->bookWebView()->url() : "");
    shootPage("window-store-activity.png");

    foundation::Value button = foundation::Value::parse(evaluate(activity->bookWebView(),
        "(function(){var r=document.querySelector('[data-bridge=\"jumpToLogin\"]')"
        ".getBoundingClientRect();return {x:r.left+r.width/2,y:r.top+r.height/2};})()"));
    ASSERT_TRUE(button.is_object()) << button.dump();
    click(activity->bookWebView()->convertPointTo(
        { button["x"].get<double>(), button["y"].get<double>() }, nullptr));
    auto ask = waitForPage<ui::AlertController>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->message(), "请先登录或注册");
    shoot("window-store-login-question.png");
    auto go = alertButton(*ask->view(), "去登录");
    ASSERT_TRUE(go);
    click(*go);

    auto login = waitForPage<QENLoginViewController>();
    ASSERT_TRUE(login);
    shoot("window-login.png");
    click(*login->messageLoginButton());
    auto phone = waitForPage<QENMessageVerifyViewController>();
    ASSERT_TRUE(phone);
    clickAndType(*phone->mobileField(), kWindowPhone);
    shoot("window-sms-login-phone.png");
    click(*phone->finishButton()->button());
    auto code = waitForPage<QENCheckIdentifyingCodeViewController>();
    ASSERT_TRUE(code);
    ASSERT_TRUE(settleUntil([&] { return code->timeCount() > 0; }));
    const std::string sms = account().lastCodeTo(kWindowPhone);
    ASSERT_FALSE(sms.empty());
    clickAndType(*code->verifyTextField(), sms);
    EXPECT_EQ(code->verifyTextField()->text(), sms);
    shoot("window-sms-code.png");
    click(*code->nextStepBtn()->button());

    expectLoggedIn();
    ASSERT_TRUE(DUVOApplication::sharedApplication().user());
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->phone.value_or(""), kWindowPhone);
    shootPage("window-store-after-login.png");
    openSideMenu();
    expectSideMenuShowsTheAccount();
    shoot("window-side-menu-after-sms.png");
}

// The tabbed login's first tab: a new number, the get-code button, the code
// from the outbox and the login, all by clicks and keys.
TEST_F(LoginWindowTest, tabbedLoginsSmsTabLogsInWithTheCodeFromTheOutbox)
{
    auto tabbed = openTabbedLogin();
    ASSERT_TRUE(tabbed);
    auto mobile = std::dynamic_pointer_cast<QENSwipeMobileLoginViewController>(tabbed->controllers().at(0));
    ASSERT_TRUE(mobile);
    clickAndType(*mobile->mobileTextField(), kWindowPhone);
    ASSERT_TRUE(mobile->getVerificationCodeButton()->isEnabled());
    click(*mobile->getVerificationCodeButton());
    std::string sms;
    ASSERT_TRUE(settleUntil([&] {
        sms = account().lastCodeTo(kWindowPhone);
        return !sms.empty();
    }));
    EXPECT_TRUE(mobile->isReg());
    // The countdown's first tick comes a second after the code was sent.
    ASSERT_TRUE(settleUntil([&] { return mobile->timeCount() > 0 && mobile->timeCount() < 60; }));
    clickAndType(*mobile->verificationCodeTextField(), sms);
    shoot("window-tabbed-login-sms-code.png");
    click(*mobile->submitButton()->button());

    expectLoggedIn();
    ASSERT_TRUE(DUVOApplication::sharedApplication().user());
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->phone.value_or(""), kWindowPhone);
    expectSideMenuShowsTheAccount();
    shoot("window-side-menu-after-tabbed-sms.png");
}

} // namespace
