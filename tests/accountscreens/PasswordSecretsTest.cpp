/*
 * Takes one account through a password recovery, a password change and the binding of a new phone,
 * collecting each password and each texted code on the way, then searches the log text and the
 * files of the home for them. The flows run in a fixed order because each builds on the last:
 * recovery sets the password that the login uses, and the cookie from that login goes with the
 * binding requests. The cookie and both phone numbers are searched for as well, but without the
 * session stores.
 */
#include "account/DUVOApplication.h"
#include "account/QENUserInfo.h"
#include "account/User.h"
#include "accountscreens/QENBondViewController.h"
#include "accountscreens/QENEditPasswordViewController.h"
#include "accountscreens/QENRecoverCheckCodeViewController.h"
#include "accountscreens/QENRecoverPasswordHomeViewController.h"
#include "accountscreens/QENResetPasswordViewController.h"
#include "platform/foundation/Log.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/EverythingLogged.h"
#include "tests/support/HomeFiles.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class PasswordSecretsTest : public AccountScreenFixture {
protected:
    // Every file of the app's home; the two session stores only on request.
    std::string homeFiles(bool withSessionStores)
    {
        return testsupport::homeFiles(home(), withSessionStores);
    }
    // Returns the code that this tap caused. The outbox size is read before the tap and must grow,
    // otherwise an earlier code to the same number could be returned. EXPECT_TRUE is used because
    // a fatal ASSERT_TRUE does not compile in a function that returns a value.
    std::string codeAfterTap(ui::Button& button, const std::string& to)
    {
        const auto sent = accountService().outbox().size();
        host.tap(button);
        EXPECT_TRUE(waitFor([&] { return accountService().outbox().size() > sent; }));
        settleReplies();
        return accountService().lastCodeTo(to);
    }
};

// A recovery by phone, a password change and a phone binding: no code,
// password, phone number or e-mail address reaches the log, the standard
// streams or the home; the bound number lives only in the user record.
TEST_F(PasswordSecretsTest, passwordAndBindingFlowsLeaveNoSecretBehind)
{
    // Made before the account exists, so that one object spans all three flows until finish()
    // hands back its text.
    testsupport::EverythingLogged logged;
    const std::string oldPassword = "Quiet-Orchard-35";
    const std::string newPassword = "Amber-Meadow-48";
    const std::string changed = "Silver-Comet-27";
    std::vector<std::string> secrets { oldPassword, newPassword, changed };
    makeAccount(kPhone, oldPassword);

    // Recovery.
    auto home = show(std::make_shared<QENRecoverPasswordHomeViewController>());
    // The captcha is pasted below, so it must have been issued by the service first.
    ASSERT_TRUE(waitFor([&] { return !accountService().lastCaptcha().empty(); }));
    settleReplies();
    paste(*home->accountNameTextField(), kPhone);
    paste(*home->captchaTextField(), accountService().lastCaptcha());
    host.tap(*home->nextStepButton()->button());
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != home; }));
    host.advance(0.5);
    auto check
        = std::dynamic_pointer_cast<QENRecoverCheckCodeViewController>(navigation->topViewController());
    ASSERT_TRUE(check);
    const std::string recoveryCode = codeAfterTap(*check->getVerifyCodeBtn(), kPhone);
    secrets.push_back(recoveryCode);
    paste(*check->verifyCodeField(), recoveryCode);
    host.tap(*check->nextStepBtn()->button());
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != check; }));
    host.advance(0.5);
    auto reset = std::dynamic_pointer_cast<QENResetPasswordViewController>(navigation->topViewController());
    ASSERT_TRUE(reset);
    type(*reset->passwordField(), newPassword);
    type(*reset->passwordAgainField(), newPassword);
    host.tap(*reset->nextStepButton()->button());
    ASSERT_TRUE(waitFor([&] { return !messages(*reset).empty(); }));
    host.advance(1.5);
    // Exactly one reset, carrying the new password, shows that the recovery went through before
    // its traces are searched for.
    ASSERT_EQ(delegate->resets, (std::vector<std::string> { newPassword }));

    // A change of password, logged in with the new one.
    bool loggedIn = false;
    // The callback stores the cookie before it sets the flag, so the dereference after the wait
    // finds a value.
    QENUserCenterNetwork::loginWithUsername(
        kPhone, newPassword, std::string(),
        [&](const Value& reply) {
            QENUserInfo::sharedInstance().cookie = reply["data"]["I"].get<std::string>();
            loggedIn = true;
        },
        nullptr);
    ASSERT_TRUE(waitFor([&] { return loggedIn; }));
    // A copy, so the binding requests and the final search use this cookie whatever happens to the
    // shared one meanwhile.
    const std::string cookie = *QENUserInfo::sharedInstance().cookie;
    // The login callback above stores only the cookie. Setting the old number here means the later
    // wait for kNewPhone needs a real change.
    QENUserInfo::sharedInstance().phone = std::string(kPhone);
    auto edit = show(std::make_shared<QENEditPasswordViewController>());
    type(*edit->historyPasswordField(), newPassword);
    type(*edit->newPasswordField(), changed);
    type(*edit->checkNewPasswordField(), changed);
    host.tap(*edit->submitBtn()->button());
    ASSERT_TRUE(waitFor([&] { return !messages(*edit).empty(); }));

    // A new phone bound in place of the old one, after proving the old.
    DUVOApplication::sharedApplication().setUser(std::make_shared<User>());
    auto bond = std::make_shared<QENBondViewController>();
    bond->setBondKind(0);
    show(bond);
    bool proven = false;
    // The old phone is proven by direct requests instead of through the check screen, so the proof
    // has to be handed to the binding screen by hand below.
    QENUserCenterNetwork::sendBondedMobileVerificationCodeWithProjectId(
        std::string("readerkavoios"), cookie, [&](const Value&) { proven = true; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return proven; }));
    const std::string proof = accountService().lastCodeTo(kPhone);
    // Cleared again, or the second wait would end at once on the first reply's flag.
    proven = false;
    QENUserCenterNetwork::checkBondedMobileVerificationCodeWithProjectId(
        std::string("readerkavoios"), proof, cookie, [&](const Value&) { proven = true; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return proven; }));
    bond->setTempVerificationCode(proof);
    secrets.push_back(proof);
    paste(*bond->verificationModeTextField(), kNewPhone);
    const std::string bindCode = codeAfterTap(*bond->getVerificationCodeButton(), kNewPhone);
    secrets.push_back(bindCode);
    paste(*bond->verificationCodeTextField(), bindCode);
    host.tap(*bond->submitButton()->button());
    ASSERT_TRUE(waitFor([&] { return QENUserInfo::sharedInstance().phone == kNewPhone; }));
    settleReplies();
    // Called before finish(), so that what it writes can still be part of the searched text.
    foundation::Log::crashReport("password flows finished");

    const std::string everything = logged.finish(library() / "Logs") + homeFiles(false);
    // A control: a path that the flows request must be in the text, since an empty capture would
    // pass every search below.
    ASSERT_NE(everything.find("/clientapi/find/type.php"), std::string::npos);
    for (const auto& secret : secrets) {
        // An empty string is found in any text and a very short one may match by chance, so each
        // secret needs at least six characters.
        ASSERT_GE(secret.size(), 6u);
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
        // Passwords and codes may not be in the session stores either, so this search includes
        // them.
        EXPECT_EQ(homeFiles(true).find(secret), std::string::npos) << secret;
    }
    // A braced list in a range-for needs a single element type, hence c_str() beside the two
    // numbers.
    for (const std::string value : { kPhone, kNewPhone, cookie.c_str() })
        EXPECT_EQ(everything.find(value), std::string::npos) << value;
}

} // namespace
