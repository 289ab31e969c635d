// A login module the user closes while its login is on its way: the login
// bridge drops the caller's block, the login screen and the page it was to
// return to; the late login still becomes the account, but no block runs and
// no page opens over what the user went on to.
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "account/session/LoginModuleAction.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENInputMobileNumberViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/host/Driving.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "tests/account/SessionFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kAccountPhone = "13800138000";
constexpr const char* kAccountPassword = "pear tart 5";
constexpr const char* kNewPhone = "13700137000";

class AbandonedLoginTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        ui::Screen::main().setSize({ 375, 667 });
        ui::Screen::main().setScale(2);
        auto& info = QENUserInfo::sharedInstance();
        info.email = info.phone = info.username = info.cookie = info.passid = info.lastLoginAccount
            = std::nullopt;
        SessionHooks hooks;
        hooks.makeLoginViewController = []() -> std::shared_ptr<ui::ViewController> {
            auto screen = std::make_shared<QENLoginViewController>();
            screen->setDelegate(LoginModuleAction::sharedDelegate());
            return screen;
        };
        AccountSession::install(std::move(hooks));
        auto anonymous = std::make_shared<User>();
        anonymous->passid = 900001;
        anonymous->is_auto_register = 1;
        session().setUser(anonymous);
        ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAnonymous));
        home = std::make_shared<ui::ViewController>();
        home->setTitle("home"); // named in a failed check's message
        navigation = ui::NavigationController::make(home);
        window->setRootViewController(navigation);
        host.advance(0.5);
        m_observation = foundation::NotificationCenter::defaultCenter().addObserver(
            LoginModuleAction::kLoginSuccessNotification,
            [this](const foundation::Notification&) { ++announced; });
    }
    void TearDown() override
    {
        navigation.reset();
        home.reset();
        SessionFixture::TearDown();
    }

    // The caller's block, as the side menu's "签到": a page pushed onto the root stack.
    LoginModuleAction::CompleteHandle pushesAPage()
    {
        return [this](bool) {
            ++blocksRun;
            navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
        };
    }
    void makeAccount()
    {
        const std::string project = "readerkavoios";
        bool sent = false;
        QENUserCenterNetwork::sendRegisterMobileVerificationCodeWithProjectId(
            project, "", kAccountPhone, [&](const foundation::Value&) { sent = true; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return sent; }));
        bool made = false;
        QENUserCenterNetwork::registerWithProjectId(
            project, kAccountPhone, kAccountPassword, accountService().lastCodeTo(kAccountPhone),
            [&](const foundation::Value& reply) { made = reply.value("code", 0) == 200; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return made; }));
    }
    void holdAndWait(const std::string& path, const std::function<void()>& send)
    {
        accountService().holdReplies(path, true);
        send();
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
    }
    void release(const std::string& path)
    {
        accountService().holdReplies(path, false);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 0; }));
        // The late login is adopted and the account synced with the book service.
        ASSERT_TRUE(waitFor([&] { return announced == 1; })) << "the late login is still announced";
        ASSERT_TRUE(settleExchanges());
        host.advance(1);
    }
    // Nothing of the closed attempt stays with the bridge.
    static void expectAttemptDropped()
    {
        auto& bridge = LoginModuleAction::sharedAction();
        EXPECT_FALSE(bridge.hasPendingLoginAction());
        EXPECT_FALSE(bridge.selectLoginVCtrl());
        EXPECT_FALSE(bridge.baseViewController());
    }
    void expectAdoptedAs(const std::string& phone)
    {
        EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAccount);
        ASSERT_TRUE(session().user());
        EXPECT_EQ(session().user()->phone, phone);
        EXPECT_EQ(QENUserInfo::sharedInstance().lastLoginAccount, phone);
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::ViewController> home;
    std::shared_ptr<ui::NavigationController> navigation;
    int blocksRun = 0;
    int announced = 0;

private:
    foundation::Observation m_observation;
};

// A store page pushes the login screen with itself as the page to return to;
// the user leaves the login screen (its back button, the back swipe) while
// the password login is held, then leaves the store page too.
TEST_F(AbandonedLoginTest, pushedLoginLeftBeforeItsReplyRunsNoBlockAndKeepsNoPage)
{
    makeAccount();
    for (bool swipe : { false, true }) {
        SCOPED_TRACE(swipe ? "swipe" : "back button");
        std::weak_ptr<ui::ViewController> loginScreen, storePage;
        {
            auto store = std::make_shared<ui::ViewController>();
            store->setTitle("store page");
            storePage = store;
            navigation->pushViewController(store, false);
            host.advance(0.5);
            session().setSelectLoginStyle(DUVOApplication::SelectLoginPushed);
            LoginModuleAction::sharedAction().loginOrRegisterWithBaseNavigationController(
                navigation, store, false, pushesAPage());
            host.advance(0.5);
            auto screen = std::dynamic_pointer_cast<QENLoginViewController>(navigation->topViewController());
            ASSERT_TRUE(screen);
            loginScreen = screen;
            screen->userNameField()->setText(kAccountPhone);
            screen->passwordField()->setText(kAccountPassword);
            holdAndWait("/clientapi/login.php", [&] { screen->login(); });
            if (swipe)
                host::edgeSwipe(host, 300, 300);
            else
                ASSERT_TRUE(host.tap(*screen->navigationItem().leftBarButtonItem()->customView()));
            ASSERT_TRUE(host::settle(host));
            ASSERT_EQ(navigation->topViewController(), store);
        }
        navigation->popViewController(false); // and the store page
        host.advance(0.5);
        foundation::RunLoop::drain();
        expectAttemptDropped();

        release("/clientapi/login.php");
        expectAdoptedAs(kAccountPhone);
        EXPECT_EQ(blocksRun, 0) << "the block of a closed module never runs";
        EXPECT_EQ(navigation->viewControllers(), std::vector<std::shared_ptr<ui::ViewController>> { home })
            << "no page opened over the home page";
        EXPECT_TRUE(loginScreen.expired()) << "the closed login screen is freed";
        EXPECT_TRUE(storePage.expired()) << "the page left is freed";

        // Logged out again for the second round.
        ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAnonymous));
        announced = 0;
    }
}

// The side menu's "签到" presents the module; the user goes to "注册", has the
// code sent, taps "下一步", and closes the module by its back button while the
// registration is held.
TEST_F(AbandonedLoginTest, presentedModuleClosedBeforeTheRegistrationRepliesOpensNoPage)
{
    std::weak_ptr<ui::ViewController> loginScreen, codePage;
    {
        LoginModuleAction::sharedAction().gotoLoginOrRegisterWithRootViewControllerCompleteHandler(
            pushesAPage());
        host.advance(1);
        auto screen = std::dynamic_pointer_cast<QENLoginViewController>(
            LoginModuleAction::sharedAction().selectLoginVCtrl());
        ASSERT_TRUE(screen);
        loginScreen = screen;
        auto* module = screen->navigationController();
        ASSERT_TRUE(module && module->presentingViewController());
        ASSERT_TRUE(host.tap(*screen->registerButton()));
        host.advance(1);
        auto entry
            = std::dynamic_pointer_cast<QENInputMobileNumberViewController>(module->topViewController());
        ASSERT_TRUE(entry);
        entry->mobileField()->setText(kNewPhone);
        entry->mobileField()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
        ASSERT_TRUE(host.tap(*entry->finishButton()->button()));
        host.advance(1);
        auto code
            = std::dynamic_pointer_cast<QENCheckIdentifyingCodeViewController>(module->topViewController());
        ASSERT_TRUE(code);
        codePage = code;
        ASSERT_TRUE(waitFor([&] { return code->timeCount() > 0; }));
        code->verifyTextField()->setText(accountService().lastCodeTo(kNewPhone));
        code->verifyTextField()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
        holdAndWait("/clientapi/phone/quickReg", [&] { host.tap(*code->nextStepBtn()->button()); });
        // The loading indicator lies over the bar: the back button's own action.
        code->back();
        ASSERT_TRUE(host::settle(host));
        ASSERT_FALSE(navigation->presentedViewController()) << "the module closed in one step";
    }
    foundation::RunLoop::drain();
    expectAttemptDropped();

    release("/clientapi/phone/quickReg");
    expectAdoptedAs(kNewPhone);
    EXPECT_EQ(blocksRun, 0);
    EXPECT_EQ(navigation->viewControllers(), std::vector<std::shared_ptr<ui::ViewController>> { home })
        << "no \"签到\" page over the home page";
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_TRUE(loginScreen.expired()) << "the closed login screen is freed";
    EXPECT_TRUE(codePage.expired());
}

} // namespace
