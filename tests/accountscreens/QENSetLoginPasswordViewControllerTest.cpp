/*
 * Checks the screen on which a new account gets its password, placed over a login screen and
 * reporting to the fixture's delegate. The tests of the fields use a made-up code, since they end
 * before anything is sent. The registrations first have the service send a real code, then hold
 * the reply so that the field can change or the screen can be left while it is on its way. The
 * delegate's lists of registrations and logins show the outcome, and the login entry is the last
 * to arrive.
 */
#include "accountscreens/QENSetLoginPasswordViewController.h"
#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENLoginViewController.h"
#include "platform/host/Driving.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

namespace {

class QENSetLoginPasswordViewControllerTest : public AccountScreenFixture {
protected:
    // The password step over the login screen, as the registration reaches it.
    std::shared_ptr<QENSetLoginPasswordViewController> open(const std::string& code)
    {
        // Lies under the password screen, so that a finished or abandoned registration has this
        // screen to return to; the tests compare the top of the stack with it.
        login = show(std::make_shared<QENLoginViewController>());
        screen = QENSetLoginPasswordViewController::initWithPhoneNumber(kNewPhone, code);
        screen->setDelegate(delegate);
        navigation->pushViewController(screen, false);
        host.advance(0.5);
        return screen;
    }
    // Has the service send a code to kNewPhone and reads it from there. It runs before open, which
    // needs the code to create the screen.
    std::string registrationCode()
    {
        bool sent = false;
        QENUserCenterNetwork::sendRegisterMobileVerificationCodeWithProjectId(
            "readerkavoios", "", kNewPhone, [&](const foundation::Value&) { sent = true; }, nullptr);
        EXPECT_TRUE(waitFor([&] { return sent; }));
        return accountService().lastCodeTo(kNewPhone);
    }
    // Which of the marks the view shows ("" for none); named images are shared.
    static std::string imageName(const ui::ImageView& view)
    {
        for (const char* name : { "icon-register-passwordlevellow", "icon-register-passwordlevelmiddle",
                 "icon-register-passwordlevelhigh", "icon-register-inputright", "icon-register-inputwrong" })
            if (view.image() && view.image() == ui::Image::named(name))
                return name;
        // An image outside the list gives "?", so an unexpected mark cannot pass for no mark at
        // all.
        return view.image() ? "?" : "";
    }
    std::shared_ptr<QENLoginViewController> login;
    std::shared_ptr<QENSetLoginPasswordViewController> screen;
};

// A change is refused only when the result would pass 16 characters; deletions
// always go through, pasted text counts whole.
TEST_F(QENSetLoginPasswordViewControllerTest, passwordsStopAtSixteenCharacters)
{
    open("123456");
    auto& field = *screen->passwordField();
    // The length after the change decides: 15 + 1 = 16 passes, 16 + 1 = 17 does not, and 16 - 1 +
    // 1 = 16 does. Deleting one of 18 passes although 17 remain. The last case counts characters
    // and not bytes: 2 + 14 Chinese characters make 16, though they take 48 bytes in UTF-8.
    const struct {
        const char* before;
        ui::TextRange range;
        const char* replacement;
        bool allowed;
    } cases[] = { { "abcdefghijklmno", { 15, 0 }, "p", true }, { "abcdefghijklmnop", { 16, 0 }, "q", false },
        { "abcdefghijklmnop", { 3, 0 }, "x", false }, { "abcdefghijklmnop", { 3, 1 }, "x", true },
        { "abcdefghijklmnopqr", { 17, 1 }, "", true }, { "abcdefghijklmnopqr", { 0, 18 }, "", true },
        { "abcdefgh", { 8, 0 }, "12345678", true }, { "abcdefgh", { 8, 0 }, "123456789", false },
        { "密码", { 2, 0 }, "一二三四五六七八九十一二三四", true } };
    for (const auto& c : cases) {
        // Sets the starting text directly, which is how the cases get 18 characters into the
        // field.
        field.setText(c.before);
        EXPECT_EQ(screen->shouldChangeCharacters(field, c.range, c.replacement), c.allowed)
            << c.before << " + " << c.replacement;
    }
    field.setText("");
    host.tap(field);
    // Twenty keys are typed one at a time and each is judged by itself, so the first sixteen stay
    // and the last four are dropped.
    host::typeEachCharacter(host, "abcdefghijklmnopqrst");
    EXPECT_EQ(field.text(), "abcdefghijklmnop");
}

// The strength mark follows the first field, the match mark the second.
TEST_F(QENSetLoginPasswordViewControllerTest, marksFollowTheFields)
{
    open("123456");
    EXPECT_FALSE(screen->finishRegisterBtn()->enabled());
    EXPECT_EQ(imageName(*screen->secureLevelStamp()), "");
    type(*screen->passwordField(), "aaaaaa");
    EXPECT_EQ(imageName(*screen->secureLevelStamp()), "icon-register-passwordlevellow");
    EXPECT_FALSE(screen->finishRegisterBtn()->enabled());
    type(*screen->passwordAgainField(), "aaaaab");
    EXPECT_EQ(imageName(*screen->passwordMatchingStamp()), "icon-register-inputwrong");
    // Two filled fields are enough here, even when they differ; unlike on the reset screen, the
    // mismatch is reported on the tap.
    EXPECT_TRUE(screen->finishRegisterBtn()->enabled());
    // The passwords are both unequal and weak at this point, and the message shows that equality
    // is checked first. The next tap, with equal ones, gets as far as the strength.
    host.tap(*screen->finishRegisterBtn()->button());
    EXPECT_EQ(lastMessage(*screen), "两次密码不一致");
    retype(*screen->passwordAgainField(), "aaaaaa");
    EXPECT_EQ(imageName(*screen->passwordMatchingStamp()), "icon-register-inputright");
    host.tap(*screen->finishRegisterBtn()->button());
    EXPECT_EQ(lastMessage(*screen), "密码强度不足");
    // Only the first field changes. Its strength mark follows, while the match mark keeps the
    // result of the last edit in the second field, although the two texts now differ.
    type(*screen->passwordField(), "Tw0-&Pears");
    EXPECT_NE(imageName(*screen->secureLevelStamp()), "icon-register-passwordlevellow");
    EXPECT_EQ(imageName(*screen->passwordMatchingStamp()), "icon-register-inputright"); // not re-evaluated
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(requestsTo("/clientapi/reg/phone.php"), 0u);
}

// A registration tells the delegate what was sent, logs the new account in,
// and the stack goes back to the login screen; the delegate then gets the login.
TEST_F(QENSetLoginPasswordViewControllerTest, registrationLogsTheNewAccountIn)
{
    // Exactly sixteen characters, so the longest password allowed goes through the whole
    // registration.
    const std::string password = "Tw0-Apples&Pears";
    open(registrationCode());
    screenshot("set-password.png");
    type(*screen->passwordField(), password);
    type(*screen->passwordAgainField(), password);
    // The field changes while the registration is on its way: the reply
    // uses what was sent, and empties the field once it lands.
    accountService().holdReplies("/clientapi/reg/phone.php", true);
    host.tap(*screen->finishRegisterBtn()->button());
    // Once the reply is held, the request has left with the typed password, and only then is the
    // field changed.
    ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
    screen->passwordField()->setText("changed meanwhile");
    accountService().holdReplies("/clientapi/reg/phone.php", false);
    // The login comes after the registration's report, so when it is there the registration can be
    // checked without another wait.
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
    ASSERT_EQ(delegate->registrations.size(), 1u);
    EXPECT_EQ(delegate->registrations.front(), std::make_pair(std::string(kNewPhone), password));
    EXPECT_EQ(lastMessage(*screen), "注册成功");
    EXPECT_EQ(screen->passwordField()->text(), "");
    EXPECT_EQ(QENUserInfo::sharedInstance().lastLoginAccount, kNewPhone);
    host.advance(0.5);
    EXPECT_EQ(navigation->topViewController(), login);
}

// A registration left by the back button or the swipe while its reply is
// held: once it lands the delegate hears it and the new account is logged in.
TEST_F(QENSetLoginPasswordViewControllerTest, registrationLeftBeforeItsReplyStillLogsIn)
{
    const std::string password = "Tw0-Apples&Pears";
    for (bool swipe : { false, true }) {
        SCOPED_TRACE(swipe ? "swipe" : "back button");
        // Each round registers a number of its own, since the first one already has an account
        // when the second begins.
        const std::string phone = swipe ? "13700137012" : "13700137011";
        bool sent = false;
        // Asked for here and not through registrationCode, which is tied to kNewPhone.
        QENUserCenterNetwork::sendRegisterMobileVerificationCodeWithProjectId(
            "readerkavoios", "", phone, [&](const foundation::Value&) { sent = true; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return sent; }));
        // Emptied so that one entry in each list means one report from this round.
        delegate->logins.clear();
        delegate->registrations.clear();
        login = show(std::make_shared<QENLoginViewController>());
        {
            // A local variable and not the fixture's screen member: the test's reference ends with
            // the block, and the held reply lands without the test keeping the page alive.
            auto page = QENSetLoginPasswordViewController::initWithPhoneNumber(
                phone, accountService().lastCodeTo(phone));
            page->setDelegate(delegate);
            navigation->pushViewController(page, false);
            host.advance(0.5);
            type(*page->passwordField(), password);
            type(*page->passwordAgainField(), password);
            accountService().holdReplies("/clientapi/reg/phone.php", true);
            host.tap(*page->finishRegisterBtn()->button());
            // Leaving only after the service has answered makes sure that the account exists when
            // the page goes.
            ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
            if (swipe)
                host::edgeSwipe(host, 300, 300);
            else
                ASSERT_TRUE(host.tap(*page->navigationItem().leftBarButtonItem()->customView()));
            // The way back has to finish before the stack is read; the login screen lies directly
            // underneath.
            ASSERT_TRUE(host::settle(host));
            ASSERT_EQ(navigation->topViewController(), login);
        }
        accountService().holdReplies("/clientapi/reg/phone.php", false);
        ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; })) << "the delegate hears the login";
        ASSERT_EQ(delegate->registrations.size(), 1u);
        EXPECT_EQ(delegate->registrations.front(), std::make_pair(phone, password));
        EXPECT_EQ(QENUserInfo::sharedInstance().lastLoginAccount, phone);
        EXPECT_EQ(navigation->topViewController(), login);
    }
}

} // namespace
