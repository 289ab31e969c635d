// Leaving an account screen while its request is held at the stand-in: the
// screen below still takes taps and nothing of the screen stays over the
// stack, before and after the reply is released.
#include "account/QENUserInfo.h"
#include "accountscreens/QENCaptchaDialog.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENEditPasswordViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENOtherLoginViewController.h"
#include "accountscreens/QENSwipeLoginViewController.h"
#include "accountscreens/QENSwipeMobileLoginViewController.h"
#include "platform/host/Driving.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The page under the account screen: counts the taps its button takes.
class PageBelow : public ui::ViewController {
public:
    void viewDidLoad() override
    {
        button = ui::Button::make({ 100, 300, 175, 80 });
        button->addTarget(
            std::weak_ptr<PageBelow>(std::static_pointer_cast<PageBelow>(shared_from_this())),
            [](PageBelow& page) { ++page.taps; }, ui::ControlEventTouchUpInside);
        view()->addSubview(button);
        setTitle("below");
    }
    std::shared_ptr<ui::Button> button;
    int taps = 0;
};

class LateRepliesTest : public AccountScreenFixture {
protected:
    std::shared_ptr<PageBelow> below;
    template <class Screen> void pushOverPageBelow(const std::shared_ptr<Screen>& screen)
    {
        below = show(std::make_shared<PageBelow>());
        screen->setDelegate(delegate);
        navigation->pushViewController(screen, false);
        host.advance(0.5);
    }
    void leave(bool swipe, double swipeY = 300)
    {
        if (swipe)
            host::edgeSwipe(host, swipeY, 300);
        else if (auto item = navigation->topViewController()->navigationItem().leftBarButtonItem();
                 item && item->customView())
            ASSERT_TRUE(host.tap(*item->customView())); // the module's own back button
        else
            ASSERT_TRUE(host::tapBackButton(host));
        ASSERT_TRUE(host::settle(host));
        ASSERT_EQ(navigation->topViewController(), below);
    }
    void releaseHeld(const std::string& path)
    {
        accountService().holdReplies(path, false);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 0; }));
        ASSERT_TRUE(testsupport::settleExchanges());
    }
    // The user the service knows by the session's cookie, as an account call answers.
    foundation::Value accountCall()
    {
        std::optional<foundation::Value> answer;
        QENUserCenterNetwork::getUserInfoWithCookie(
            QENUserInfo::sharedInstance().cookie, [&](const foundation::Value& reply) { answer = reply; },
            [&](const QENUserCenterNetwork::Failure&) { answer = foundation::Value(); });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
        return answer.value_or(foundation::Value());
    }
    // The login the delegate heard names the session's cookie, the account
    // is remembered and the user record is the service's.
    void expectLoggedInAs(const std::string& phone)
    {
        auto& info = QENUserInfo::sharedInstance();
        // The user information is asked for after the login reply: wait for the end of it.
        ASSERT_TRUE(waitFor([&] { return !delegate->logins.empty(); })) << "the delegate hears the login";
        ASSERT_TRUE(testsupport::settleExchanges());
        ASSERT_EQ(delegate->logins.size(), 1u);
        ASSERT_TRUE(info.cookie);
        EXPECT_EQ(delegate->logins[0]["data"]["I"], *info.cookie);
        EXPECT_EQ(info.lastLoginAccount, phone);
        EXPECT_EQ(info.phone, phone);
        EXPECT_EQ(accountCall().value("code", 0), 200);
    }
    void forgetAccount()
    {
        auto& info = QENUserInfo::sharedInstance();
        info.cookie = std::nullopt;
        info.saveLastLoginAccount(std::nullopt);
        info.setInfo(foundation::Value::object());
        delegate->logins.clear();
        accountService().clearRequests();
    }
    std::size_t requestsTo(const std::string& path)
    {
        std::size_t count = 0;
        for (const auto& request : accountService().requests())
            count += request.path == path;
        return count;
    }
    bool dialogOverTheWindow()
    {
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<QENCaptchaDialog>(view))
                return true;
        return false;
    }
    bool belowTakesATap()
    {
        const int before = below->taps;
        host.tap(*below->button);
        return below->taps == before + 1;
    }
};

TEST_F(LateRepliesTest, smsLoginLeftWhileItsReplyIsHeldFreesTheStackAndStillLogsIn)
{
    makeAccount(kPhone, "pear tart 5");
    // The indicator covers the bar's back button too, so the page is left by the swipe.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        accountService().clearRequests();
        std::weak_ptr<QENCheckIdentifyingCodeViewController> gone;
        {
            auto screen = QENCheckIdentifyingCodeViewController::initWithPhoneNumber(kPhone);
            gone = screen;
            pushOverPageBelow(screen);
            ASSERT_TRUE(waitFor([&] { return screen->timeCount() > 0; }));
            accountService().holdReplies("/clientapi/phone/login", true);
            screen->verifyTextField()->setText(accountService().lastCodeTo(kPhone));
            screen->verifyTextField()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
            host.tap(*screen->nextStepBtn()->button());
            ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
            ASSERT_TRUE(screen->loadHUD());
        }
        leave(true);
        EXPECT_TRUE(ui::ProgressHUD::allOn(*navigation->view()).empty()) << "nothing left over the stack";
        EXPECT_TRUE(belowTakesATap());

        releaseHeld("/clientapi/phone/login");
        EXPECT_TRUE(ui::ProgressHUD::allOn(*navigation->view()).empty());
        EXPECT_TRUE(belowTakesATap());
        EXPECT_TRUE(gone.expired());
        EXPECT_TRUE(waitFor([&] { return delegate->logins.size() == std::size_t(round + 1); }))
            << "the delegate hears the login";
        EXPECT_EQ(QENUserInfo::sharedInstance().lastLoginAccount, kPhone);
        EXPECT_EQ(accountCall().value("code", 0), 200);
    }
}

// A password login left by the back button or the swipe while its reply is
// held: once it lands, the cookie, the account and the user are stored and
// the delegate hears it, from the entry screen and from "其他方式登录" alike.
TEST_F(LateRepliesTest, passwordLoginLeftBeforeItsReplyStillLogsIn)
{
    makeAccount(kPhone, "pear tart 5");
    const struct {
        const char* name;
        std::function<std::shared_ptr<QENPasswordLoginViewController>()> make;
    } screens[] = {
        { "entry", [] { return std::make_shared<QENLoginViewController>(); } },
        { "other", [] { return std::make_shared<QENOtherLoginViewController>(); } },
    };
    for (const auto& kind : screens) {
        for (bool swipe : { false, true }) {
            SCOPED_TRACE(std::string(kind.name) + (swipe ? " swipe" : " back button"));
            forgetAccount();
            {
                auto screen = kind.make();
                pushOverPageBelow(screen);
                paste(*screen->userNameField(), kPhone);
                retype(*screen->passwordField(), "pear tart 5");
                accountService().holdReplies("/clientapi/login.php", true);
                host.tap(*screen->loginButton()->button());
                ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
            }
            leave(swipe);
            releaseHeld("/clientapi/login.php");
            expectLoggedInAs(kPhone);
            EXPECT_TRUE(belowTakesATap());
        }
    }
}

// The tabbed SMS login, left while its login reply is held, still logs in.
TEST_F(LateRepliesTest, tabbedSmsLoginLeftBeforeItsReplyStillLogsIn)
{
    makeAccount(kPhone, "pear tart 5");
    forgetAccount();
    {
        auto container = std::make_shared<QENSwipeLoginViewController>();
        pushOverPageBelow(container);
        auto mobile
            = std::dynamic_pointer_cast<QENSwipeMobileLoginViewController>(container->controllers().at(0));
        ASSERT_TRUE(mobile);
        type(*mobile->mobileTextField(), kPhone);
        host.tap(*mobile->getVerificationCodeButton());
        ASSERT_TRUE(waitFor([&] { return mobile->timeCount() == 60; }));
        type(*mobile->verificationCodeTextField(), accountService().lastCodeTo(kPhone));
        accountService().holdReplies("/clientapi/phone/login", true);
        host.tap(*mobile->submitButton()->button());
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
    }
    // The loading indicator covers the back button: the page is left by the swipe.
    leave(true);
    releaseHeld("/clientapi/phone/login");
    expectLoggedInAs(kPhone);
    EXPECT_TRUE(belowTakesATap());
}

// The tabbed SMS page left while a step of its code request waits for its
// reply: the reply still goes on to the code the user asked for, but a
// captcha the service wants opens no dialog over the page below, which takes
// taps; the page goes once the request is over.
TEST_F(LateRepliesTest, tabbedSmsCodeRequestLeftBeforeItsReplyStillSendsTheCodeButOpensNoDialog)
{
    const struct {
        const char* held;
        bool captcha;
    } cases[] = {
        { "/clientapi/check/phoneStatus", false },
        { "/clientapi/check/isEnableShowCaptcha", false },
        { "/clientapi/check/isEnableShowCaptcha", true },
        { "/clientapi/phone/sendLoginCode", false },
    };
    int round = 0;
    for (const auto& step : cases) {
        for (bool swipe : { false, true }) {
            // A number asked for codes often wants a captcha: each round has its own.
            const std::string phone = "1390000000" + std::to_string(round++);
            accountService().setCaptchaAlwaysRequired(false);
            makeAccount(phone, "pear tart 5");
            SCOPED_TRACE(std::string(step.held) + (step.captcha ? " captcha" : "")
                + (swipe ? " swipe" : " back button"));
            forgetAccount();
            accountService().setCaptchaAlwaysRequired(step.captcha);
            std::weak_ptr<QENSwipeMobileLoginViewController> gone;
            double stripY = 0;
            {
                auto container = std::make_shared<QENSwipeLoginViewController>();
                pushOverPageBelow(container);
                auto mobile = std::dynamic_pointer_cast<QENSwipeMobileLoginViewController>(
                    container->controllers().at(0));
                ASSERT_TRUE(mobile);
                gone = mobile;
                // The tab strip, where a swipe from the edge is not the pages' drag.
                auto tab = container->slideSwitchView()->tabButton(0);
                stripY = tab->convertPointTo(tab->bounds().center(), window.get()).y;
                type(*mobile->mobileTextField(), phone);
                accountService().holdReplies(step.held, true);
                host.tap(*mobile->getVerificationCodeButton());
                ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
            }
            leave(swipe, stripY);
            releaseHeld(step.held);
            // Each reply starts the next step: the last lets the page go.
            ASSERT_TRUE(waitFor([&] { return gone.expired(); }));
            ASSERT_TRUE(testsupport::settleExchanges());
            EXPECT_EQ(requestsTo("/clientapi/phone/sendLoginCode"), step.captcha ? 0u : 1u);
            EXPECT_FALSE(dialogOverTheWindow());
            EXPECT_EQ(requestsTo("/captcha.php"), 0u);
            EXPECT_TRUE(belowTakesATap());
        }
    }
    accountService().setCaptchaAlwaysRequired(false);
}

// A first password renews the cookie on the service, which revokes the old
// one: a page left before the reply still takes the new cookie, and the
// delegate hears the password.
TEST_F(LateRepliesTest, firstPasswordLeftBeforeItsReplyKeepsTheNewCookie)
{
    constexpr const char* kPassword = "Maple-Harbour-62";
    for (bool swipe : { false, true }) {
        SCOPED_TRACE(swipe ? "swipe" : "back button");
        bool done = false;
        QENUserCenterNetwork::upgradeAuthorizeWithPassID(
            swipe ? "5152" : "5151", "access-2",
            [&](const foundation::Value& reply) {
                QENUserInfo::sharedInstance().cookie = reply["data"]["I"].get<std::string>();
                done = true;
            },
            nullptr);
        ASSERT_TRUE(waitFor([&] { return done; }));
        const auto before = QENUserInfo::sharedInstance().cookie;
        ASSERT_EQ(QENUserInfo::sharedInstance().usermod(), 300);
        delegate->resets.clear();
        {
            auto edit = std::make_shared<QENEditPasswordViewController>();
            pushOverPageBelow(edit);
            type(*edit->newPasswordField(), kPassword);
            type(*edit->checkNewPasswordField(), kPassword);
            accountService().holdReplies("/clientapi/password/setPassword", true);
            host.tap(*edit->submitBtn()->button());
            ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
        }
        leave(swipe);
        releaseHeld("/clientapi/password/setPassword");
        EXPECT_NE(QENUserInfo::sharedInstance().cookie, before);
        EXPECT_EQ(QENUserInfo::sharedInstance().usermod(), 100);
        EXPECT_EQ(delegate->resets, (std::vector<std::string> { kPassword }));
        EXPECT_EQ(accountCall().value("code", 0), 200) << "the new cookie is the one in use";
        EXPECT_EQ(navigation->topViewController(), below) << "the page below stays";
        EXPECT_TRUE(belowTakesATap());
    }
}

} // namespace
