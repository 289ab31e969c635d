/*
 * Walks the password recovery from the login screen to a changed password, with the host standing
 * in for the user's fingers and the account service answering. The whole journeys chain the
 * fixture's helpers in a fixed order: openFromLogin, askFor, passCodeStep, resetTo, since each
 * needs the screen the one before has opened. Single answers are tested with queued replies
 * instead, which need no account. Replies and transitions take time, so a test waits for a visible
 * sign of the reply and advances the host's clock before it looks at the navigation stack. Logins
 * with the old and new passwords then show what the service really kept.
 */
#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENAccountEntries.h"
#include "accountscreens/QENAccountMask.h"
#include "accountscreens/QENChooseWayViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENNoResultViewController.h"
#include "accountscreens/QENRecoverCheckCodeViewController.h"
#include "accountscreens/QENRecoverPasswordHomeViewController.h"
#include "accountscreens/QENRecoverPasswordLink.h"
#include "accountscreens/QENResendButton.h"
#include "accountscreens/QENResetPasswordViewController.h"
#include "accountscreens/QENSwipeLoginViewController.h"
#include "accountscreens/QENSwipeOtherLoginViewController.h"
#include "platform/host/Driving.h"
#include "platform/ui/AlertController.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

constexpr const char* kOldPassword = "old-Pumpkin-71";
constexpr const char* kNewPassword = "new-Walnut-83";
// The name before the "@" is longer than three characters, so its first three stay readable in the
// mask: rea****@example.com.
constexpr const char* kEmail = "reader.kim@example.com";

class QENRecoverPasswordTest : public AccountScreenFixture {
protected:
    // The half second lets a push or pop finish before the stack is read. The cast gives null when
    // another kind of screen is on top, so callers check the result before using it.
    template <class Screen> std::shared_ptr<Screen> top()
    {
        host.advance(0.5);
        return std::dynamic_pointer_cast<Screen>(navigation->topViewController());
    }
    // The recovery's first screen as "忘记密码？" opens it from the login screen.
    std::shared_ptr<QENRecoverPasswordHomeViewController> openFromLogin()
    {
        QENAccountEntries::connect();
        login = show(std::make_shared<QENLoginViewController>());
        host.tap(*login->forgotPasswordButton());
        auto home = top<QENRecoverPasswordHomeViewController>();
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void. The caller has to assert the pointer itself before it goes on.
        EXPECT_TRUE(home);
        return home;
    }
    // Uses the captcha the service issued last, so the screen must be showing that one. Both
    // fields are retyped rather than added to, which lets the e-mail test call this twice on the
    // same screen.
    void askFor(QENRecoverPasswordHomeViewController& home, const std::string& account)
    {
        // This is satisfied by any captcha issued so far, even one for an earlier screen. A test
        // that opens a second recovery screen therefore settles the exchanges before calling
        // askFor.
        EXPECT_TRUE(waitFor([&] { return !accountService().lastCaptcha().empty(); }));
        settleReplies();
        retype(*home.accountNameTextField(), account);
        retype(*home.captchaTextField(), accountService().lastCaptcha());
        host.tap(*home.nextStepButton()->button());
    }
    // The code step as a user does it: ask, read the code, type it, go on.
    std::shared_ptr<QENResetPasswordViewController> passCodeStep(
        QENRecoverCheckCodeViewController& check, const std::string& to)
    {
        // Counted before the tap, so that only a new message ends the wait. If binding an e-mail
        // has already left one message in the outbox, the wait goes on until there are two.
        const auto sent = accountService().outbox().size();
        host.tap(*check.getVerifyCodeBtn());
        EXPECT_TRUE(waitFor([&] { return accountService().outbox().size() > sent; }));
        settleReplies();
        type(*check.verifyCodeField(), accountService().lastCodeTo(to));
        host.tap(*check.nextStepBtn()->button());
        // Waits for the check screen to leave the top, whatever replaces it; top then decides
        // whether the new screen is the reset screen and returns null if not.
        EXPECT_TRUE(waitFor([&] { return navigation->topViewController().get() != &check; }));
        return top<QENResetPasswordViewController>();
    }
    // Enters the same password twice and waits for the screen's message before moving the clock
    // past the report delay by a tenth of a second, so that what waits for that delay has run on
    // return. A failed ASSERT here leaves only this helper, not the test that called it.
    void resetTo(QENResetPasswordViewController& reset, const std::string& password)
    {
        type(*reset.passwordField(), password);
        type(*reset.passwordAgainField(), password);
        host.tap(*reset.nextStepButton()->button());
        ASSERT_TRUE(waitFor([&] { return !messages(reset).empty(); }));
        host.advance(QENResetPasswordViewController::kReportDelay + 0.1);
    }
    // Returns the service's own code for a login: 200 when the password is accepted, 402 for the
    // replaced password in the tests below, and -1 when the failure callback runs.
    std::int64_t loginCode(const std::string& account, const std::string& password)
    {
        // Zero means that nothing has come back yet. A reply without a code also reads as 0, so it
        // ends in a failed wait and not in a result.
        std::int64_t code = 0;
        QENUserCenterNetwork::loginWithUsername(
            account, password, std::string(), [&](const Value& reply) { code = reply.value("code", 0); },
            [&](const auto&) { code = -1; });
        EXPECT_TRUE(waitFor([&] { return code != 0; }));
        return code;
    }
    // Logs in and takes the field "I" from the reply's data, which bindEmail then passes on as the
    // cookie. With no failure callback, a refused login shows only as a wait that runs out.
    std::string cookieOf(const std::string& account, const std::string& password)
    {
        std::string cookie;
        QENUserCenterNetwork::loginWithUsername(
            account, password, std::string(), [&](const Value& reply) { cookie = reply["data"]["I"]; },
            nullptr);
        EXPECT_TRUE(waitFor([&] { return !cookie.empty(); }));
        return cookie;
    }
    // Binding takes two requests in order: the first has a code sent to the address, the second
    // hands that code back. The cookie names the logged-in account, so cookieOf has to run first.
    void bindEmail(const std::string& cookie, const std::string& email)
    {
        const auto project = QENUserCenterConfig::sharedInstance().projectionID;
        bool sent = false;
        QENUserCenterNetwork::sendFirstEmailVerificationCodeWithProjectId(
            project, email, cookie, [&](const Value&) { sent = true; }, nullptr);
        // The next request reads lastCodeTo while its arguments are built, so the code must have
        // been sent by then.
        ASSERT_TRUE(waitFor([&] { return sent; }));
        bool bound = false;
        // Only a reply with code 200 counts as bound; a refusal leaves the flag false and fails
        // the assertion below.
        QENUserCenterNetwork::bindFirstEmailWithProjectId(
            project, email, accountService().lastCodeTo(email), cookie,
            [&](const Value& reply) { bound = reply.value("code", 0) == 200; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return bound; }));
    }

    // Set by openFromLogin and kept, so that a test can check that the recovery returns to this
    // very screen and read its fields afterwards.
    std::shared_ptr<QENLoginViewController> login;
};

// Every mask of the recovery and binding screens; values the rules do not
// fit show nothing of themselves.
TEST_F(QENRecoverPasswordTest, masksHideTheMiddleAndNeverMore)
{
    // The fourth to seventh characters give way to four stars. Eleven digits keep the first three
    // and the last four, seven keep only the first three, and six are too few to show any.
    const std::pair<const char*, const char*> phones[]
        = { { "13800138000", "138****8000" }, { "1234567", "123****" }, { "123456", "****" }, { "", "" } };
    for (const auto& [value, shown] : phones)
        EXPECT_EQ(QENAccountMask::phone(value), shown) << value;
    // Three characters show only when the name is longer than that: "abcd" gives abc****, while
    // "abc" would be shown whole and so gives just the stars. The number of stars is fixed, so
    // "abcd" and "abcdefghi" look alike.
    const std::pair<const char*, const char*> emails[] = { { "abcdefghi@x.cn", "abc****@x.cn" },
        { "abcd@x.cn", "abc****@x.cn" }, { "abc@x.cn", "****@x.cn" }, { "a@x.cn", "****@x.cn" },
        { "@x.cn", "****@x.cn" }, { "no-at-sign", "****" }, { "", "" } };
    for (const auto& [value, shown] : emails)
        EXPECT_EQ(QENAccountMask::email(value), shown) << value;
}

// Where the service's answer sends the user: one table over the branches.
TEST_F(QENRecoverPasswordTest, answerRoutesToChoiceCodeCheckOrNoResult)
{
    // Phone and Email both lead to the code check screen and differ in its type, 0 or 1. Stays
    // means the first screen is still on top and shows the reply's message.
    enum class Goes { Choice, Phone, Email, NoResult, Stays };
    // A channel that is missing, empty or of the wrong JSON type counts as absent: a phone given
    // as a number and an e-mail given as an array lead to the no-result page. The code must be the
    // number 200; the string "200" is treated as a refusal.
    const struct {
        const char* reply;
        Goes goes;
    } cases[] = {
        { R"({"code":200,"msg":"","data":{"phone":"13800138000","email":"reader@example.com"}})",
            Goes::Choice },
        { R"({"code":200,"msg":"","data":{"phone":"13800138000","email":""}})", Goes::Phone },
        { R"({"code":200,"msg":"","data":{"phone":"13800138000"}})", Goes::Phone },
        { R"({"code":200,"msg":"","data":{"phone":"","email":"reader@example.com"}})", Goes::Email },
        { R"({"code":200,"msg":"","data":{"phone":"","email":""}})", Goes::NoResult },
        { R"({"code":200,"msg":""})", Goes::NoResult },
        { R"({"code":200,"msg":"","data":null})", Goes::NoResult },
        { R"({"code":200,"msg":"","data":{"phone":13800138000,"email":[]}})", Goes::NoResult },
        { R"({"code":"200","msg":"请稍后","data":{"phone":"13800138000"}})", Goes::Stays },
        { R"({"code":304,"msg":"请输入正确的图形验证码"})", Goes::Stays },
    };
    for (const auto& c : cases) {
        auto home = show(std::make_shared<QENRecoverPasswordHomeViewController>());
        // Queued before the tap so that it answers this request, which is why the account and
        // captcha typed below can be made up. The 200 here stands apart from the code in the body,
        // which decides the route: the last case has 304 there.
        accountService().queueReply("/clientapi/find/type.php", { 200, c.reply });
        paste(*home->accountNameTextField(), "reader");
        paste(*home->captchaTextField(), "1234");
        host.tap(*home->nextStepButton()->button());
        // The button coming back serves as the sign for all branches, including the one that
        // pushes no screen. Settling and the half second then let a push finish.
        ASSERT_TRUE(waitFor([&] { return home->nextStepButton()->enabled(); })) << c.reply;
        settleReplies();
        host.advance(0.5);
        auto shown = navigation->topViewController();
        switch (c.goes) {
        case Goes::Choice: {
            auto choice = std::dynamic_pointer_cast<QENChooseWayViewController>(shown);
            ASSERT_TRUE(choice) << c.reply;
            EXPECT_EQ(choice->inputAreaView()->mobileDetailLabel()->text(), "选择手机：138****8000");
            EXPECT_EQ(choice->inputAreaView()->emailDetailLabel()->text(), "选择邮箱：rea****@example.com");
            break;
        }
        case Goes::Phone:
        case Goes::Email: {
            auto check = std::dynamic_pointer_cast<QENRecoverCheckCodeViewController>(shown);
            ASSERT_TRUE(check) << c.reply;
            EXPECT_EQ(check->type(), c.goes == Goes::Phone ? 0 : 1);
            EXPECT_EQ(check->descriptionLabel()->text(),
                c.goes == Goes::Phone ? "已绑定手机：138****8000" : "邮箱地址：rea****@example.com");
            break;
        }
        case Goes::NoResult:
            EXPECT_TRUE(std::dynamic_pointer_cast<QENNoResultViewController>(shown)) << c.reply;
            break;
        case Goes::Stays:
            EXPECT_EQ(shown, home) << c.reply;
            // The expected text is read from the same reply, so the service's message has to
            // appear unchanged.
            EXPECT_EQ(lastMessage(*home), Value::parse(c.reply)["msg"]) << c.reply;
            break;
        }
    }
}

// A screen the user left before its reply landed was held by the reply: it
// lived on, and a refusal showed its message on the page no one saw.
TEST_F(QENRecoverPasswordTest, aScreenLeftBeforeItsReplyNeitherShowsNorOpensAnything)
{
    // One reply would show a message and the other would open the code check, so both things a
    // late reply can do are covered.
    for (const char* reply : { R"({"code":304,"msg":"请输入正确的图形验证码"})",
             R"({"code":200,"msg":"","data":{"phone":"13800138000"}})" }) {
        SCOPED_TRACE(reply);
        // A plain page underneath gives the pop somewhere to go, and is all that may be left on
        // the stack at the end.
        auto base = show(std::make_shared<ui::ViewController>());
        auto home = std::make_shared<QENRecoverPasswordHomeViewController>();
        navigation->pushViewController(home, false);
        host.advance(0.5);
        accountService().queueReply("/clientapi/find/type.php", { 200, reply });
        paste(*home->accountNameTextField(), "reader");
        paste(*home->captchaTextField(), "1234");
        // Called directly and followed at once by a pop without animation, with no wait between
        // them in which the reply could be handled.
        home->nextStep();
        navigation->popViewController(false); // back, before the reply
        // The view is kept without its controller, so that messages on it can still be looked for
        // once the screen is gone.
        auto pageView = home->view();
        std::weak_ptr<ui::ViewController> left = home;
        // Drops the test's own reference. Otherwise the weak pointer could not expire, whatever
        // the screen's request held on to.
        home.reset();
        // Makes sure that the request really went out; without it the checks below would also pass
        // if nothing had been sent.
        ASSERT_TRUE(waitForRequests("/clientapi/find/type.php", 1));
        ASSERT_TRUE(testsupport::settleExchanges());
        settleReplies();
        host.advance(0.5);
        EXPECT_TRUE(left.expired());
        EXPECT_TRUE(ui::ProgressHUD::allOn(*pageView).empty());
        EXPECT_EQ(navigation->viewControllers(), std::vector<std::shared_ptr<ui::ViewController>> { base });
        // The second round waits for one request to the same path, and the first round's would
        // satisfy that at once.
        accountService().clearRequests();
    }
}

// Empty fields are refused on the device, the account first.
TEST_F(QENRecoverPasswordTest, emptyFieldsSendNothing)
{
    auto home = show(std::make_shared<QENRecoverPasswordHomeViewController>());
    host.tap(*home->nextStepButton()->button());
    EXPECT_FALSE(home->nextStepButton()->enabled());
    // Called directly because the disabled button lets no tap through. This reaches the method's
    // own check of the fields.
    home->nextStep();
    EXPECT_EQ(lastMessage(*home), QENRecoverPasswordHomeViewController::kAccountMissing);
    // A single space is enough for the account to count as given, so the complaint moves on to the
    // captcha.
    paste(*home->accountNameTextField(), " ");
    home->nextStep();
    EXPECT_EQ(lastMessage(*home), QENRecoverPasswordHomeViewController::kCaptchaMissing);
    EXPECT_FALSE(home->nextStepButton()->enabled());
    paste(*home->captchaTextField(), " ");
    EXPECT_TRUE(home->nextStepButton()->enabled()); // a blank counts as filled
    // Exchanges still under way are finished first, so that a request sent by mistake would be in
    // the count.
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(requestsTo("/clientapi/find/type.php"), 0u);
}

// From "忘记密码？" by phone: the code from the outbox, a new password, and
// back on the login screen, its fields as they were (the new password is not
// filled in), where the new password logs in and the old not.
TEST_F(QENRecoverPasswordTest, recoveryByPhoneEndsOnTheLoginScreenWithTheNewPassword)
{
    makeAccount(kPhone, kOldPassword);
    // The login screen showed another account, and still does after.
    QENUserInfo::sharedInstance().saveLastLoginAccount(std::string("13900139000"));
    // The screen has to be created after the account is saved, since it shows the saved name from
    // the start.
    auto home = openFromLogin();
    EXPECT_EQ(login->userNameField()->text(), "13900139000");
    // Some text of the test's own, so that a recovery which emptied or filled this field would be
    // noticed.
    login->passwordField()->setText("typed-before");
    ASSERT_TRUE(home);
    askFor(*home, kPhone);
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != home; }));
    auto check = top<QENRecoverCheckCodeViewController>();
    ASSERT_TRUE(check);
    EXPECT_EQ(check->descriptionLabel()->text(), "已绑定手机：138****8000");
    auto reset = passCodeStep(*check, kPhone);
    ASSERT_TRUE(reset);
    resetTo(*reset, kNewPassword);
    host.advance(0.5);
    EXPECT_EQ(navigation->topViewController(), login);
    EXPECT_EQ(login->userNameField()->text(), "13900139000");
    EXPECT_EQ(login->passwordField()->text(), "typed-before");
    EXPECT_EQ(loginCode(kPhone, kNewPassword), 200);
    // The second login shows that the old password was replaced and does not go on working beside
    // the new one.
    EXPECT_EQ(loginCode(kPhone, kOldPassword), 402);
}

// From the tabbed login's account tab: back on the container, whose account
// tab's fields are as they were, and the module's delegate hears the new
// password once.
TEST_F(QENRecoverPasswordTest, recoveryFromTheTabbedLoginLeavesItsAccountTabAsItWas)
{
    makeAccount(kPhone, kOldPassword);
    QENUserInfo::sharedInstance().saveLastLoginAccount(std::string("reader.before"));
    QENAccountEntries::connect();
    auto container = show(std::make_shared<QENSwipeLoginViewController>());
    // Index 1 is the account tab, here and in the call to tabButton below. The tab is brought to
    // the front before its button is tapped.
    auto other = std::dynamic_pointer_cast<QENSwipeOtherLoginViewController>(container->controllers().at(1));
    ASSERT_TRUE(other);
    host.tap(*container->slideSwitchView()->tabButton(1));
    host.advance(0.5);
    EXPECT_EQ(other->userNameField()->text(), "reader.before");
    other->passwordField()->setText("typed-before");
    host.tap(*other->forgotPasswordButton());
    auto home = top<QENRecoverPasswordHomeViewController>();
    ASSERT_TRUE(home);
    askFor(*home, kPhone);
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != home; }));
    auto check = top<QENRecoverCheckCodeViewController>();
    ASSERT_TRUE(check);
    auto reset = passCodeStep(*check, kPhone);
    ASSERT_TRUE(reset);
    resetTo(*reset, kNewPassword);
    host.advance(0.5);
    EXPECT_EQ(navigation->topViewController(), container);
    EXPECT_EQ(other->userNameField()->text(), "reader.before");
    EXPECT_EQ(other->passwordField()->text(), "typed-before");
    EXPECT_TRUE(other->loginButton()->enabled()) << "both fields are filled";
    // Comparing the whole list checks the number of reports too: a second one would make two
    // entries and fail.
    EXPECT_EQ(delegate->resets, std::vector<std::string> { kNewPassword });
}

// A reset left by the back button or the swipe while its reply is held: the
// service took the new password, and the module's delegate still hears it.
TEST_F(QENRecoverPasswordTest, resetLeftBeforeItsReplyStillTellsTheDelegate)
{
    makeAccount(kPhone, kOldPassword);
    QENAccountEntries::connect();
    // Each round sets a password of its own. The first has already changed the account to
    // kNewPassword, so repeating it would leave the last login unable to tell whether the second
    // reset took effect.
    const struct {
        bool swipe;
        const char* password;
    } rounds[] = { { false, kNewPassword }, { true, "next-Chestnut-29" } };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.swipe ? "swipe" : "back button");
        delegate->resets.clear();
        auto container = show(std::make_shared<QENSwipeLoginViewController>());
        auto other
            = std::dynamic_pointer_cast<QENSwipeOtherLoginViewController>(container->controllers().at(1));
        ASSERT_TRUE(other);
        host.tap(*container->slideSwitchView()->tabButton(1));
        host.advance(0.5);
        host.tap(*other->forgotPasswordButton());
        auto home = top<QENRecoverPasswordHomeViewController>();
        ASSERT_TRUE(home);
        // askFor is content with any captcha, and from the second round on an old one is already
        // there.
        ASSERT_TRUE(testsupport::settleExchanges()) << "this screen's captcha, not the last round's";
        askFor(*home, kPhone);
        ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != home; }));
        auto check = top<QENRecoverCheckCodeViewController>();
        ASSERT_TRUE(check);
        {
            // The reset screen lives in this inner block so that the test's own reference is gone
            // before the held reply is released. The report must not depend on the test keeping
            // the screen alive.
            auto reset = passCodeStep(*check, kPhone);
            ASSERT_TRUE(reset);
            type(*reset->passwordField(), round.password);
            type(*reset->passwordAgainField(), round.password);
            // Holding starts before the tap; otherwise the reply could land while the screen is
            // still shown.
            accountService().holdReplies("/clientapi/find/find.php", true);
            host.tap(*reset->nextStepButton()->button());
            // A held reply means the service has already dealt with the request, so what follows
            // is leaving after the change and not before it.
            ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
            if (round.swipe)
                host::edgeSwipe(host, 300, 300);
            else
                ASSERT_TRUE(host.tap(*reset->navigationItem().leftBarButtonItem()->customView()));
            // The transition has to end before the stack is read. Leaving goes back one step, to
            // the code check, and not to the login.
            ASSERT_TRUE(host::settle(host));
            ASSERT_EQ(navigation->topViewController(), check);
        }
        accountService().holdReplies("/clientapi/find/find.php", false);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 0; }));
        ASSERT_TRUE(testsupport::settleExchanges());
        // Goes past the report delay, so that a late report or a second one would be in the list
        // when it is compared.
        host.advance(QENResetPasswordViewController::kReportDelay + 0.1);
        EXPECT_EQ(delegate->resets, std::vector<std::string> { round.password });
        EXPECT_EQ(loginCode(kPhone, round.password), 200);
    }
}

// The same by e-mail, through the choice of channel; a new captcha is shown on
// coming back to the first screen.
TEST_F(QENRecoverPasswordTest, recoveryByEmailGoesThroughTheChoiceOfChannel)
{
    makeAccount(kPhone, kOldPassword);
    // The account needs both channels, or the answer would lead straight to the code check. The
    // cookie comes from a login with the old password, which is still valid here.
    bindEmail(cookieOf(kPhone, kOldPassword), kEmail);
    QENUserInfo::sharedInstance().saveLastLoginAccount(std::string("13900139000"));
    auto home = openFromLogin();
    ASSERT_TRUE(home);
    askFor(*home, kEmail);
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != home; }));
    auto choice = top<QENChooseWayViewController>();
    ASSERT_TRUE(choice);
    // Taken while the choice is on top, so that a higher count afterwards comes from the return to
    // the first screen.
    const auto captchas = requestsTo("/captcha.php");
    choice->back();
    host.advance(0.5);
    EXPECT_TRUE(waitFor([&] { return requestsTo("/captcha.php") > captchas; }));
    // Going back leaves the captcha typed before in its field, although a new one was fetched;
    // askFor replaces it.
    EXPECT_FALSE(home->captchaTextField()->text().empty());
    askFor(*home, kEmail);
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != home; }));
    choice = top<QENChooseWayViewController>();
    ASSERT_TRUE(choice);
    host.tap(*choice->inputAreaView()->selectEmailBtn());
    auto check = top<QENRecoverCheckCodeViewController>();
    ASSERT_TRUE(check);
    // The choice screen is still on the stack under the code check, and its corner mark shows
    // which channel was tapped.
    EXPECT_FALSE(choice->inputAreaView()->emailCornerMark()->isHidden());
    EXPECT_TRUE(choice->inputAreaView()->mobileCornerMark()->isHidden());
    EXPECT_EQ(check->descriptionLabel()->text(), "邮箱地址：rea****@example.com");
    auto reset = passCodeStep(*check, kEmail);
    ASSERT_TRUE(reset);
    // The type chosen on the choice screen is carried through the code check to the reset: 1 for
    // e-mail, 0 for phone.
    EXPECT_EQ(reset->type(), 1);
    resetTo(*reset, kNewPassword);
    host.advance(0.5);
    EXPECT_EQ(navigation->topViewController(), login);
    EXPECT_EQ(login->userNameField()->text(), "13900139000") << "the fields are as they were";
    // Both names belong to one account, so the new password works with the address and the old one
    // is refused with the phone number too.
    EXPECT_EQ(loginCode(kEmail, kNewPassword), 200);
    EXPECT_EQ(loginCode(kPhone, kOldPassword), 402);
}

// An account with neither channel ends on the no-result page, whose number
// hands a "tel:" address of its digits to the desktop.
TEST_F(QENRecoverPasswordTest, accountWithNoChannelEndsOnTheHotLine)
{
    bool made = false;
    // Makes an account from a pass ID alone, with neither phone nor e-mail given. Its login name
    // is the ID with a "p" in front, so "4242" is asked for as "p4242" below.
    QENUserCenterNetwork::upgradeAuthorizeWithPassID(
        "4242", "access-1", [&](const Value& reply) { made = reply.value("code", 0) == 200; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return made; }));
    auto home = openFromLogin();
    ASSERT_TRUE(home);
    askFor(*home, "p4242");
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != home; }));
    auto none = top<QENNoResultViewController>();
    ASSERT_TRUE(none);
    // The page's text has to contain a range of this name for the number; the call itself is then
    // started directly and not by a tap on the text.
    auto range = none->descriptionLabel()->rangeOf("hotLine");
    ASSERT_TRUE(range);
    none->callHotLine();
    host.advance(0.5);
    auto sheet = std::dynamic_pointer_cast<ui::AlertController>(none->presentedViewController());
    ASSERT_TRUE(sheet);
    // Nothing is opened until this entry is chosen, and it is found by its full title.
    ASSERT_TRUE(sheet->chooseAction("400-010-0000（客服）"));
    host.advance(0.5);
    // The dashes and the bracketed word are dropped, which leaves the ten digits after "tel:".
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel:4000100000" }));
}

// The resend countdown: 60 at once, one a second, "重新获取" after 60 s; a
// refused request gives the button back at once.
TEST_F(QENRecoverPasswordTest, countdownCountsOnTheClockAndEndsOnRefusal)
{
    // Opened on its own, without the account step before it, which is why the service refuses the
    // first request for a code.
    auto check = show(QENRecoverCheckCodeViewController::initWithAccountType(0, kPhone));
    auto button = check->getVerifyCodeBtn();
    EXPECT_EQ(button->currentTitle(), QENResendButton::kGetCode);
    EXPECT_FALSE(check->nextStepBtn()->enabled());
    // The button is checked before any reply can be handled: the countdown starts with the
    // request, not with its answer. The count stands in the title for the disabled state.
    check->getVerificationCode();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->titleForState(ui::ControlStateDisabled), "60秒后重发");
    ASSERT_TRUE(waitFor([&] { return !messages(*check).empty(); })); // refused: no account named yet
    settleReplies();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->currentTitle(), QENResendButton::kGetAgain);

    // Still no account is named, so a queued reply stands in for the service's own and lets the
    // countdown run its course.
    accountService().queueReply(
        "/clientapi/find/sendcode.php", { 200, R"({"code":200,"msg":"验证码已发送"})" });
    host.tap(*button);
    ASSERT_TRUE(waitFor([&] { return lastMessage(*check) == "验证码已发送"; }));
    // From 60, after 59 seconds the title says 1 and the button is still off; the sixtieth second
    // gives it back.
    host.advance(59);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->titleForState(ui::ControlStateDisabled), "1秒后重发");
    host.advance(1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->currentTitle(), QENResendButton::kGetAgain);
}

// "下一步" only for two equal passwords; a score of 0 is refused on the
// device; the 16-character limit refuses only what would pass it.
TEST_F(QENRecoverPasswordTest, resetIsEnabledOnlyForTwoEqualPasswords)
{
    auto reset = show(QENResetPasswordViewController::initWithAccountType(0, "123456"));
    // One empty field or a difference in case alone keeps the button off: "Secret-42x" and
    // "secret-42x" are not equal.
    const struct {
        const char* first;
        const char* again;
        bool enabled;
    } cases[] = { { "", "", false }, { "Secret-42x", "", false }, { "", "Secret-42x", false },
        { "Secret-42x", "secret-42x", false }, { "Secret-42x", "Secret-42x", true } };
    for (const auto& c : cases) {
        retype(*reset->passwordField(), c.first);
        retype(*reset->passwordAgainField(), c.again);
        EXPECT_EQ(reset->nextStepButton()->enabled(), c.enabled) << c.first << " / " << c.again;
    }
    // Equal passwords enable the button whatever their strength; the score is looked at only on
    // the tap, which then shows a message and sends nothing.
    retype(*reset->passwordField(), "111111");
    retype(*reset->passwordAgainField(), "111111");
    EXPECT_EQ(reset->level(), 0);
    host.tap(*reset->nextStepButton()->button());
    EXPECT_EQ(lastMessage(*reset), QENResetPasswordViewController::kTooWeak);
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(requestsTo("/clientapi/find/find.php"), 0u);

    // Exactly sixteen characters, so the next key would make seventeen and is refused.
    retype(*reset->passwordField(), "abcdefghijklmnop");
    host.typeText("q");
    EXPECT_EQ(reset->passwordField()->text(), "abcdefghijklmnop");
    paste(*reset->passwordField(), "abcdefghijklmnopqrst");
    auto& field = *reset->passwordField();
    EXPECT_TRUE(reset->shouldChangeCharacters(field, { 19, 1 }, "")); // deleting always works
    // What counts is the change in length: two characters for five shorten the text and pass,
    // while two for one in the next line lengthen it and are refused.
    EXPECT_TRUE(reset->shouldChangeCharacters(field, { 10, 5 }, "xy"));
    EXPECT_FALSE(reset->shouldChangeCharacters(field, { 19, 1 }, "xy"));
}

} // namespace
