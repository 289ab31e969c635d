/*
 * Takes the password recovery, password change and binding screens one after another, brings each
 * into a chosen state and saves a picture of it. The pictures are meant for a person to look at:
 * the only thing asserted is that the first screen's captcha arrives. The screens share one user
 * record, filled in before the first of them is made.
 */
#include "account/QENUserInfo.h"
#include "accountscreens/QENBondCodeViewController.h"
#include "accountscreens/QENBondViewController.h"
#include "accountscreens/QENBondedViewController.h"
#include "accountscreens/QENCheckMethodViewController.h"
#include "accountscreens/QENChooseWayViewController.h"
#include "accountscreens/QENEditPasswordViewController.h"
#include "accountscreens/QENNoResultViewController.h"
#include "accountscreens/QENRecoverCheckCodeViewController.h"
#include "accountscreens/QENRecoverPasswordHomeViewController.h"
#include "accountscreens/QENResetPasswordViewController.h"
#include "tests/accountscreens/AccountScreenFixture.h"

#include <gtest/gtest.h>

namespace {

class PasswordScreenshotsTest : public AccountScreenFixture { };

// Every password and binding screen in a state worth looking at, saved for
// review (READER_SCREENSHOT_DIR).
TEST_F(PasswordScreenshotsTest, everyScreenIsSavedForReview)
{
    auto& info = QENUserInfo::sharedInstance();
    info.phone = std::string(kPhone);
    info.email = std::string("reader.kim@example.com");

    auto home = show(std::make_shared<QENRecoverPasswordHomeViewController>());
    // The captcha picture loads on its own time, and a shot taken at once could show the button
    // without it.
    ASSERT_TRUE(waitFor(
        [&] { return home->captchaButton()->backgroundImageForState(ui::ControlStateNormal) != nullptr; }));
    paste(*home->accountNameTextField(), kPhone);
    screenshot("recover-home.png");
    show(QENChooseWayViewController::initWithEmailAddr("reader.kim@example.com", kPhone));
    screenshot("recover-choose-way.png");
    auto check = show(QENRecoverCheckCodeViewController::initWithAccountType(1, "reader.kim@example.com"));
    // Queued before the tap, so that the request for a code finds this answer waiting.
    accountService().queueReply(
        "/clientapi/find/sendcode.php", { 200, R"({"code":200,"msg":"验证码已发送"})" });
    host.tap(*check->getVerifyCodeBtn());
    paste(*check->verifyCodeField(), "123456");
    // Lets five seconds pass on the host, so the shot shows the screen some time after the code
    // was asked for.
    host.advance(5);
    screenshot("recover-check-code.png");
    auto reset = show(QENResetPasswordViewController::initWithAccountType(0, "123456"));
    type(*reset->passwordField(), "Amber-Meadow-48");
    // One character short of the password above, so the two fields differ in this shot; the edit
    // screen below gets two equal ones.
    type(*reset->passwordAgainField(), "Amber-Meadow-4");
    screenshot("recover-reset.png");
    show(std::make_shared<QENNoResultViewController>());
    screenshot("recover-no-result.png");
    auto edit = show(std::make_shared<QENEditPasswordViewController>());
    type(*edit->historyPasswordField(), "old");
    type(*edit->newPasswordField(), "Cedar-Lantern-19");
    type(*edit->checkNewPasswordField(), "Cedar-Lantern-19");
    screenshot("edit-password.png");
    auto bond = std::make_shared<QENBondViewController>();
    show(bond);
    screenshot("bind-phone.png");
    // A fresh screen is made for the second picture, and its kind is set before it is shown. The
    // first one keeps the default kind, saved as the phone form.
    bond = std::make_shared<QENBondViewController>();
    bond->setBondKind(1);
    show(bond);
    screenshot("bind-email.png");
    auto bonded = std::make_shared<QENBondedViewController>();
    show(bonded);
    screenshot("bound-phone.png");
    show(std::make_shared<QENCheckMethodViewController>());
    screenshot("rebind-check-method.png");
    auto code = std::make_shared<QENBondCodeViewController>();
    show(code);
    screenshot("rebind-code.png");
}

} // namespace
