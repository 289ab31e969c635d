#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENSetLoginPasswordViewController.h"
#include "platform/host/Driving.h"
#include "platform/ui/Application.h"
#include "platform/ui/URLOpener.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/ShownMessages.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class QENCheckIdentifyingCodeViewControllerTest : public AccountScreenFixture {
protected:
    std::shared_ptr<QENCheckIdentifyingCodeViewController> open(const std::string& phone)
    {
        screen = show(QENCheckIdentifyingCodeViewController::initWithPhoneNumber(phone));
        return screen;
    }
    bool waitForCountdown()
    {
        return waitFor([&] { return screen->timeCount() > 0; });
    }
    std::string getCodeTitle() const { return screen->getVerifyBtn()->currentTitle(); }
    void enterCode(const std::string& code)
    {
        retype(*screen->verifyTextField(), code);
        host.tap(*screen->nextStepBtn()->button());
    }
    std::shared_ptr<QENCheckIdentifyingCodeViewController> screen;
};

// A new number: the registration code is asked for as the screen opens, read
// from the stand-in's outbox, and the registration logs the user in.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, newNumberIsRegisteredWithTheCodeFromTheOutbox)
{
    open(kNewPhone);
    EXPECT_FALSE(screen->nextStepBtn()->enabled());
    ASSERT_TRUE(waitForCountdown());
    EXPECT_TRUE(screen->isReg());
    EXPECT_EQ(requestsTo("/clientapi/phone/sendRegCode/quick"), 1u);
    EXPECT_EQ(screen->tipsLabel()->text(), "您的手机号码为：137****7000\n请输入接收到的短信验证码：");
    screenshot("sms-code.png");

    enterCode(accountService().lastCodeTo(kNewPhone));
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
    EXPECT_EQ(delegate->logins.front()["code"], 200);
    EXPECT_EQ(QENUserInfo::sharedInstance().lastLoginAccount, kNewPhone);
    EXPECT_EQ(QENUserInfo::sharedInstance().phone, kNewPhone);
    EXPECT_FALSE(screen->loadHUD());
}

// A registered number gets a login code; a wrong code shows the service's text
// and gives the button back.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, registeredNumberLogsInWithALoginCode)
{
    makeAccount(kPhone, "pear tart 5");
    open(kPhone);
    ASSERT_TRUE(waitForCountdown());
    EXPECT_FALSE(screen->isReg());
    EXPECT_EQ(requestsTo("/clientapi/phone/sendLoginCode"), 1u);
    enterCode("000000");
    ASSERT_TRUE(waitFor([&] { return lastMessage(*screen) == "验证码错误"; }));
    EXPECT_TRUE(screen->nextStepBtn()->enabled());
    enterCode(accountService().lastCodeTo(kPhone));
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
    EXPECT_EQ(requestsTo("/clientapi/phone/login"), 2u);
}

// The count shows 60 at once, 1 fifty-nine seconds later, then "重新获取".
TEST_F(QENCheckIdentifyingCodeViewControllerTest, resendCountdownRunsOnTheClock)
{
    open(kNewPhone);
    ASSERT_TRUE(waitForCountdown());
    const struct {
        double advance;
        const char* title;
        bool enabled;
    } steps[] = { { 0, "60秒后重发", false }, { 1, "59秒后重发", false }, { 58, "1秒后重发", false },
        { 1, "重新获取", true } };
    for (const auto& step : steps) {
        advance(step.advance);
        EXPECT_EQ(getCodeTitle(), step.title) << step.advance;
        EXPECT_EQ(screen->getVerifyBtn()->isEnabled(), step.enabled);
    }
    host.tap(*screen->getVerifyBtn());
    ASSERT_TRUE(waitFor([&] { return requestsTo("/clientapi/phone/sendRegCode/quick") == 2; }));
    ASSERT_TRUE(waitFor([&] { return getCodeTitle() == "60秒后重发"; }));
}

// With a captcha wanted the dialog opens over the window; an empty captcha
// gets a 304, the error line and a new picture; the right one sends the code.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, captchaDialogComesFirstWhenTheServiceWantsOne)
{
    accountService().setCaptchaAlwaysRequired(true);
    open(kNewPhone);
    ASSERT_TRUE(waitFor([&] { return screen->isShowCaptcha(); }));
    auto dialog = screen->captchaDialog();
    ASSERT_TRUE(waitFor([&] { return requestsTo("/captcha.php") == 1; }));
    EXPECT_TRUE(dialog->captchaLabel()->isHidden());
    EXPECT_EQ(dialog->superview(), window);
    host.tap(*dialog->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !dialog->captchaLabel()->isHidden(); }));
    EXPECT_TRUE(screen->isShowCaptcha());
    ASSERT_TRUE(waitFor([&] { return requestsTo("/captcha.php") == 2; }));
    ASSERT_TRUE(waitFor(
        [&] { return dialog->captchaButton()->backgroundImageForState(ui::ControlStateNormal) != nullptr; }));
    screenshot("sms-code-captcha.png");

    type(*dialog->captchaTextField(), accountService().lastCaptcha());
    host.tap(*dialog->confirmButton());
    ASSERT_TRUE(waitForCountdown());
    EXPECT_FALSE(screen->isShowCaptcha());
    EXPECT_EQ(dialog->captchaTextField()->text(), "");
}

// Dragging the dim backdrop kept the keyboard of the captcha field; a drag
// anywhere on it ends editing, as on the screen's own scroll view.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, draggingTheCaptchaBackdropDismissesTheKeyboard)
{
    accountService().setCaptchaAlwaysRequired(true);
    open(kNewPhone);
    ASSERT_TRUE(waitFor([&] { return screen->isShowCaptcha(); }));
    auto dialog = screen->captchaDialog();
    type(*dialog->captchaTextField(), "12");
    ASSERT_TRUE(dialog->captchaTextField()->isFirstResponder());
    const ui::Rect box = dialog->captchaView()->frame();
    host.drag({ box.midX(), box.maxY() + 60 }, { box.midX(), box.maxY() + 160 });
    host.advance(0.5);
    EXPECT_FALSE(dialog->captchaTextField()->isFirstResponder());
    EXPECT_TRUE(screen->isShowCaptcha()) << "the dialog stays";
    EXPECT_EQ(dialog->captchaTextField()->text(), "12");
}

// Regression: a registration code refused without the dialog left the
// get-code button disabled for good.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, refusedRegistrationCodeLeavesTheGetCodeButtonUsable)
{
    for (int code : { 304, 400, 406 }) {
        accountService().queueReply("/clientapi/phone/sendRegCode/quick",
            { 200, Value { { "code", code }, { "msg", "稍后再试" } }.dump() });
        open(kNewPhone);
        ASSERT_TRUE(waitForRequests("/clientapi/phone/sendRegCode/quick", 1));
        ASSERT_TRUE(waitFor([&] { return screen->getVerifyBtn()->isEnabled(); })) << code;
        EXPECT_EQ(lastMessage(*screen), "稍后再试");
        EXPECT_FALSE(screen->isShowCaptcha());
        accountService().clearRequests();
    }
}

// A reply that is not JSON ends like a failure: the loading indicator goes,
// "下一步" comes back and the client's text is shown.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, replyThatIsNotJsonGivesEverythingBack)
{
    open(kNewPhone);
    ASSERT_TRUE(waitForCountdown());
    accountService().queueReply("/clientapi/phone/quickReg", { 200, "Service Unavailable", "text/plain" });
    enterCode("123456");
    ASSERT_TRUE(waitFor([&] { return !screen->loadHUD(); }));
    EXPECT_EQ(lastMessage(*screen), "网络错误，请稍后再试");
    EXPECT_TRUE(screen->nextStepBtn()->enabled());
    EXPECT_TRUE(delegate->logins.empty());
}

// The help sheet of the support number asks for a new code like the button.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, supportNumberOffersANewCode)
{
    open(kNewPhone);
    ASSERT_TRUE(waitForCountdown());
    screen->unReceiveMessage();
    host.advance(0.5);
    auto sheet = host::topAlert(host);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->actions().size(), 3u);
    EXPECT_EQ(sheet->actions()[1].title, QENCheckIdentifyingCodeViewController::supportPhone() + "（客服）");
    ASSERT_TRUE(host::chooseAlertButton(host, "重新获取短信验证码"));
    host.advance(0.5); // the sheet leaves, then its button acts
    ASSERT_TRUE(waitFor([&] { return requestsTo("/clientapi/phone/sendRegCode/quick") == 2; }));
}

// Dragging the form ends editing.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, draggingTheFormEndsEditing)
{
    open(kNewPhone);
    ASSERT_TRUE(waitForCountdown());
    ASSERT_TRUE(screen->verifyTextField()->becomeFirstResponder());
    // From the empty part of the form below the button, as a thumb would.
    const ui::Point middle { 187, 560 };
    host.drag(middle, { middle.x, middle.y - 120 });
    host.advance(0.5);
    EXPECT_FALSE(screen->verifyTextField()->isFirstResponder());
}

// The support number is shown with its hyphens and dialled by its digits;
// where nothing on the desktop opens "tel:" the tap showed nothing at all,
// so the number is shown in a toast instead.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, supportNumberIsDialledByItsDigits)
{
    open(kNewPhone);
    ASSERT_TRUE(waitForCountdown());
    for (bool dialler : { true, false }) {
        SCOPED_TRACE(dialler);
        ui::URLOpener::setHandler([dialler](const std::string&) { return dialler; });
        const auto opened = ui::Application::shared().openedURLs().size();
        testsupport::ShownMessages shown;
        screen->unReceiveMessage();
        host.advance(0.5);
        ASSERT_TRUE(host::chooseAlertButton(host, "400-010-0000（客服）"));
        host.advance(0.5);
        ASSERT_EQ(ui::Application::shared().openedURLs().size(), opened + 1);
        EXPECT_EQ(ui::Application::shared().openedURLs().back(), "tel:4000100000");
        EXPECT_EQ(shown.texts(),
            dialler ? std::vector<std::string> {} : std::vector<std::string> { "400-010-0000（客服）" });
        host.advance(3);
    }
    ui::URLOpener::setHandler(nullptr);
}

TEST_F(QENCheckIdentifyingCodeViewControllerTest, numberIsMaskedInTheMiddle)
{
    const std::pair<const char*, const char*> cases[]
        = { { "13800138000", "138****8000" }, { "1380013", "138****" }, { "138001", "138001" } };
    for (const auto& [phone, shown] : cases)
        EXPECT_EQ(QENCheckIdentifyingCodeViewController::maskedNumber(phone), shown);
}

// With a registration type other than 0 every code is a registration code,
// the code is checked, and the password step follows with the code typed.
TEST_F(QENCheckIdentifyingCodeViewControllerTest, otherRegistrationTypeLeadsToThePasswordStep)
{
    QENUserCenterConfig::sharedInstance().registerType = 1;
    open(kNewPhone);
    ASSERT_TRUE(waitForCountdown());
    EXPECT_EQ(requestsTo("/clientapi/check/phoneStatus"), 0u);
    EXPECT_EQ(requestsTo("/clientapi/phone/sendRegCode/"), 1u);
    const std::string code = accountService().lastCodeTo(kNewPhone);
    enterCode(code);
    ASSERT_TRUE(waitFor([&] { return navigation->viewControllers().size() == 2; }));
    auto next = std::dynamic_pointer_cast<QENSetLoginPasswordViewController>(navigation->topViewController());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->phoneNumber(), kNewPhone);
    EXPECT_EQ(next->code(), code);
}

} // namespace
