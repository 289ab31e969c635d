/*
 * Drives the phone and e-mail binding screens and the password editing screen with taps and typed
 * text, then checks what is kept and who is told. Most tests log in first, because the screens
 * work from the cookie and account information in QENUserInfo. Codes come from the service's
 * outbox after a tap on the get-code button, and results are read from the delegate's lists,
 * QENUserInfo, the application's user and the stored record. Bond kind 0 means phone and 1 means
 * e-mail throughout.
 */
#include "account/DUVOApplication.h"
#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "account/User.h"
#include "account/session/AccountScreenLinks.h"
#include "account/session/UserInfoManager.h"
#include "accountscreens/QENAccountEntries.h"
#include "accountscreens/QENBondCodeViewController.h"
#include "accountscreens/QENBondViewController.h"
#include "accountscreens/QENBondedViewController.h"
#include "accountscreens/QENCheckMethodViewController.h"
#include "accountscreens/QENEditPasswordViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/host/Driving.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/BindingSteps.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

constexpr const char* kBindingPassword = "Maple-Harbour-62";
constexpr const char* kBoundEmail = "reader.kim@example.com";
constexpr const char* kNewEmail = "reader.lee@example.com";

// Adds the binding results to what the base delegate records. They are kept as a list, so a test
// can check the value and also that it came only once.
class BindingDelegate : public RecordingDelegate {
public:
    std::vector<std::string> bonds;
    void bondSucceedWithResult(const std::string& result) override { bonds.push_back(result); }
    // Reports the binding callback as implemented, in the manner of an optional delegate method.
    bool respondsToBondSucceed() const override { return true; }
};

class QENBindingTest : public AccountScreenFixture {
protected:
    // The base set-up runs first and its delegate is then replaced. The user is created anew for
    // each test, since tests dereference user() directly, and connect() comes before any test asks
    // AccountScreenLinks for a screen.
    void SetUp() override
    {
        AccountScreenFixture::SetUp();
        binding = std::make_shared<BindingDelegate>();
        // Both pointers share one object: the fixture's `delegate` serves the inherited code,
        // while `binding` keeps the derived type through which `bonds` can be reached.
        delegate = binding;
        DUVOApplication::sharedApplication().setUser(std::make_shared<User>());
        QENAccountEntries::connect();
    }
    // Call it after a step that changes screens: it first advances the clock by half a second,
    // then reads the top controller. The result is null if another type of screen is on top, so
    // callers assert it before use.
    template <class Screen> std::shared_ptr<Screen> top()
    {
        host.advance(0.5);
        return std::dynamic_pointer_cast<Screen>(navigation->topViewController());
    }
    // Logs in as the app does: the cookie and the account's information in QENUserInfo.
    void logIn(const std::string& account, const std::string& password)
    {
        bool done = false;
        QENUserCenterNetwork::loginWithUsername(
            account, password, std::string(),
            [&](const Value& reply) {
                // The cookie has to be stored before refreshInfo() runs, as that request sends it.
                QENUserInfo::sharedInstance().cookie = reply["data"]["I"].get<std::string>();
                done = true;
            },
            nullptr);
        ASSERT_TRUE(waitFor([&] { return done; }));
        refreshInfo();
    }
    // Fetches the account's information with the current cookie and hands it to QENUserInfo. It
    // needs a login first, and is called again when the service's data has changed, as after
    // bindEmail(). A failed ASSERT_TRUE ends this helper but not the test that called it.
    void refreshInfo()
    {
        bool done = false;
        QENUserCenterNetwork::getUserInfoWithCookie(
            QENUserInfo::sharedInstance().cookie,
            [&](const Value& reply) {
                QENUserInfo::sharedInstance().setInfo(reply["data"]);
                done = true;
            },
            nullptr);
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    // A passwordless account (made by the book-service upgrade), logged in.
    void logInWithoutPassword(const std::string& passId = "5151")
    {
        // refreshInfo() reads the cookie from QENUserInfo, so the login has to come first.
        ASSERT_TRUE(testsupport::logInWithoutPhone(passId));
        refreshInfo();
    }
    // Taps the get-code button and answers the code that reached `to`.
    std::string codeSentTo(ui::Button& getCode, const std::string& to)
    {
        // Counted before the tap: without a new outbox entry to wait for, an older code to the
        // same address could be returned.
        const auto sent = accountService().outbox().size();
        host.tap(getCode);
        EXPECT_TRUE(waitFor([&] { return accountService().outbox().size() > sent; }));
        settleReplies();
        return accountService().lastCodeTo(to);
    }
    // Binds an address through the real screen, as preparation for a test that replaces it. The
    // user must be logged in already.
    void bindEmail(const std::string& email)
    {
        auto bond = std::make_shared<QENBondViewController>();
        bond->setBondKind(1);
        show(bond);
        paste(*bond->verificationModeTextField(), email);
        const std::string code = codeSentTo(*bond->getVerificationCodeButton(), email);
        type(*bond->verificationCodeTextField(), code);
        host.tap(*bond->submitButton()->button());
        ASSERT_TRUE(waitFor([&] { return !binding->bonds.empty(); }));
        // Emptied so that a later wait for a non-empty list is met only by the binding under test.
        binding->bonds.clear();
    }

    std::shared_ptr<BindingDelegate> binding;
};

// A first phone binding from the side menu's entry: the code from the outbox,
// the number kept as the phone of the user record and of QENUserInfo, the
// delegate told the number that was sent, and the notification posted.
TEST_F(QENBindingTest, firstPhoneBindingKeepsTheNumberAndTellsTheDelegate)
{
    logInWithoutPassword();
    // The entry chooses its screen by whether a phone is known. This account has none, so the cast
    // to the binding screen succeeds; the end of the test asks again and gets the other screen.
    auto made = AccountScreenLinks::shared().phoneBinding(binding);
    auto bond = show(std::dynamic_pointer_cast<QENBondViewController>(made));
    ASSERT_TRUE(bond);
    EXPECT_EQ(bond->bondKind(), 0);
    EXPECT_TRUE(bond->getVerificationCodeButton()->isEnabled());
    // The submit button becomes usable only after the number and the code are typed, while a code
    // can be requested from the start.
    EXPECT_FALSE(bond->submitButton()->enabled());
    std::vector<Value> posted;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        AccountScreenLinks::kBondSucceedNotification,
        [&](const foundation::Notification& note) { posted.push_back(note.userInfo); });

    type(*bond->verificationModeTextField(), kNewPhone);
    const std::string code = codeSentTo(*bond->getVerificationCodeButton(), kNewPhone);
    ASSERT_FALSE(code.empty());
    EXPECT_TRUE(bond->underColock());
    type(*bond->verificationCodeTextField(), code);
    ASSERT_TRUE(bond->submitButton()->enabled());
    host.tap(*bond->submitButton()->button());
    ASSERT_TRUE(waitFor([&] { return !binding->bonds.empty(); }));
    EXPECT_EQ(binding->bonds, (std::vector<std::string> { kNewPhone }));
    EXPECT_EQ(QENUserInfo::sharedInstance().phone, kNewPhone);
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->phone, kNewPhone);
    // The stored record, which the next start reads, has it too.
    EXPECT_TRUE(waitFor([] {
        // The record may not be there yet while the wait polls, so the pointer is tested before
        // its phone is read.
        auto stored = UserInfoManager::userInfo();
        return stored && stored->phone == kNewPhone;
    }));
    // Exactly one post: a second notification for the same binding would fail here.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0][AccountScreenLinks::kBondKindKey], 0);

    // With a phone the profile's entry opens the bound page instead.
    auto bonded = std::dynamic_pointer_cast<QENBondedViewController>(
        AccountScreenLinks::shared().phoneBinding(binding));
    ASSERT_TRUE(bonded);
    show(bonded);
    // The shown number keeps its first three and last four digits, with four stars between them.
    EXPECT_EQ(bonded->bondedDescriptionLabel()->text(), "已绑定手机：137****7000");
}

// A phone binding left by the back button or the swipe while its reply is
// held: once it lands, the number is kept, the notification posted and the
// delegate told, as if the page were still there.
TEST_F(QENBindingTest, phoneBindingLeftBeforeItsReplyStillKeepsTheNumber)
{
    // Each round has its own account and number, so the second does not run into the binding made
    // by the first.
    const struct {
        bool swipe;
        const char* passId;
        const char* phone;
    } rounds[] = { { false, "5161", "13700137001" }, { true, "5162", "13700137002" } };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.swipe ? "swipe" : "back button");
        // Drops the number kept by the previous round. With a phone still known, the entry would
        // return the bound page and the cast below would give null.
        QENUserInfo::sharedInstance().phone.reset();
        DUVOApplication::sharedApplication().user()->phone.reset();
        logInWithoutPassword(round.passId);
        binding->bonds.clear();
        // A plain screen underneath gives the back button and the swipe somewhere to land, and
        // shows later that the late reply moves nothing.
        auto below = show(std::make_shared<ui::ViewController>());
        std::vector<Value> posted;
        auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
            AccountScreenLinks::kBondSucceedNotification,
            [&](const foundation::Notification& note) { posted.push_back(note.userInfo); });
        {
            // The inner scope matters: `bond` is released at its end, before the reply is let
            // through, so the test's own pointer does not keep the screen alive.
            auto bond = std::dynamic_pointer_cast<QENBondViewController>(
                AccountScreenLinks::shared().phoneBinding(binding));
            ASSERT_TRUE(bond);
            navigation->pushViewController(bond, false);
            host.advance(0.5);
            // Brings the screen to the point where the binding request is out and its reply is
            // held by the service.
            ASSERT_TRUE(testsupport::bindHeld(host, accountService(), *bond, round.phone));
            if (round.swipe)
                host::edgeSwipe(host, 300, 300);
            else
                ASSERT_TRUE(host.tap(*bond->navigationItem().leftBarButtonItem()->customView()));
            ASSERT_TRUE(host::settle(host));
            ASSERT_EQ(navigation->topViewController(), below);
        }
        // The reply is released only after the screen has been left, which is the order this test
        // is about.
        accountService().holdReplies(testsupport::kPhoneBindPath, false);
        ASSERT_TRUE(waitFor([&] { return !binding->bonds.empty(); })) << "the delegate hears the binding";
        EXPECT_EQ(binding->bonds, (std::vector<std::string> { round.phone }));
        EXPECT_EQ(QENUserInfo::sharedInstance().phone, round.phone);
        EXPECT_EQ(DUVOApplication::sharedApplication().user()->phone, round.phone);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0][AccountScreenLinks::kBondKindKey], 0);
        // The reply must not navigate either: the screen below stays on top.
        EXPECT_EQ(navigation->topViewController(), below);
    }
}

// Re-binding an e-mail while a phone is bound walks bound page, choice,
// code check by phone and binding screen, and keeps the new address as the
// e-mail, never as the phone.
TEST_F(QENBindingTest, rebindingAnEmailWalksTheScreensInOrder)
{
    makeAccount(kPhone, kBindingPassword);
    logIn(kPhone, kBindingPassword);
    bindEmail(kBoundEmail);
    // Reads the account again, so that QENUserInfo shows the address as the service now has it.
    refreshInfo();
    ASSERT_EQ(QENUserInfo::sharedInstance().email, kBoundEmail);

    auto bonded = std::make_shared<QENBondedViewController>();
    // The kind is set before the screen is shown, here and in the other tests, so the screen
    // appears for an e-mail.
    bonded->setBondKind(1);
    show(bonded);
    // Three leading characters and the whole domain stay readable: "reader.kim" becomes "rea****".
    EXPECT_EQ(bonded->bondedDescriptionLabel()->text(), "已绑定邮箱：rea****@example.com");
    host.tap(*bonded->changeButton()->button());
    auto method = top<QENCheckMethodViewController>();
    ASSERT_TRUE(method);
    EXPECT_EQ(method->inputAreaView()->mobileDetailLabel()->text(), "选择手机：138****8000");
    host.tap(*method->inputAreaView()->selectMobileBtn());
    auto check = top<QENBondCodeViewController>();
    ASSERT_TRUE(check);
    // The two kinds differ on purpose: the bound phone (0) proves who the user is, and the e-mail
    // (1) is what gets replaced.
    EXPECT_EQ(check->bondKind(), 0);
    EXPECT_EQ(check->nextStepBondKind(), 1);
    const std::string proof = codeSentTo(*check->getVerifyCodeBtn(), kPhone);
    type(*check->verifyCodeField(), proof);
    host.tap(*check->nextStepBtn()->button());
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != check; }));
    auto bond = top<QENBondViewController>();
    ASSERT_TRUE(bond);
    EXPECT_EQ(bond->bondKind(), 1);
    EXPECT_EQ(bond->checkType(), 0);
    // The code accepted by the check travels on to this screen, which sends it again as proof when
    // it asks for the new code.
    EXPECT_EQ(bond->tempVerificationCode(), proof);

    retype(*bond->verificationModeTextField(), kNewEmail);
    const std::string code = codeSentTo(*bond->getVerificationCodeButton(), kNewEmail);
    ASSERT_FALSE(code.empty());
    const auto requests = accountService().requests();
    // Searched from the back to get the latest request to this path. The list is held in a local
    // first, so both iterators belong to the same container.
    auto sent = std::find_if(requests.rbegin(), requests.rend(),
        [](const auto& request) { return request.path == "/clientapi/email/sendEditCode.php"; });
    ASSERT_NE(sent, requests.rend());
    // The request for the new address's code names the phone as the means of proof and carries the
    // code that was sent to it.
    EXPECT_EQ(sent->formValue("from"), "phone");
    EXPECT_EQ(sent->formValue("verify_code"), proof);
    type(*bond->verificationCodeTextField(), code);
    host.tap(*bond->submitButton()->button());
    ASSERT_TRUE(waitFor([&] { return !binding->bonds.empty(); }));
    EXPECT_EQ(binding->bonds, (std::vector<std::string> { kNewEmail }));
    EXPECT_EQ(QENUserInfo::sharedInstance().email, kNewEmail);
    EXPECT_EQ(QENUserInfo::sharedInstance().phone, kPhone);
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->email, kNewEmail);
    // The user object was created empty in SetUp(), so its phone is only required not to have
    // received the address.
    EXPECT_NE(DUVOApplication::sharedApplication().user()->phone, kNewEmail);
    EXPECT_TRUE(waitFor([] {
        auto stored = UserInfoManager::userInfo();
        return stored && stored->email == kNewEmail && stored->phone != kNewEmail;
    }));
}

// What an accepted re-binding check hands the binding screen.
TEST_F(QENBindingTest, acceptedCheckHandsOnKindCheckTypeAndCode)
{
    // A phone check passes the next kind on, with check type 2 for a phone and 0 for an e-mail. An
    // e-mail check leads to kind 1 and type 1 in both rows: {1, 0} asks for a phone next and still
    // arrives at the e-mail binding.
    const struct {
        int bondKind, nextStepBondKind, kind, checkType;
    } cases[] = { { 0, 0, 0, 2 }, { 0, 1, 1, 0 }, { 1, 1, 1, 1 }, { 1, 0, 1, 1 } };
    for (const auto& c : cases) {
        auto check = std::make_shared<QENBondCodeViewController>();
        check->setBondKind(c.bondKind);
        check->setNextStepBondKind(c.nextStepBondKind);
        show(check);
        const char* path = c.bondKind == 0 ? "/clientapi/phone/checkVerifyCode.php"
                                           : "/clientapi/email/checkVerifyCode.php";
        // Queued before the tap, so the service accepts "246810" although no code was ever sent.
        // The path follows the kind being checked, not the next one.
        accountService().queueReply(path, { 200, R"({"code":200,"msg":"验证成功"})" });
        type(*check->verifyCodeField(), "246810");
        host.tap(*check->nextStepBtn()->button());
        ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != check; }));
        auto bond = top<QENBondViewController>();
        ASSERT_TRUE(bond);
        // On failure the two kinds are printed side by side, so "01" means a phone check followed
        // by an e-mail.
        EXPECT_EQ(bond->bondKind(), c.kind) << c.bondKind << c.nextStepBondKind;
        EXPECT_EQ(bond->checkType(), c.checkType) << c.bondKind << c.nextStepBondKind;
        EXPECT_EQ(bond->tempVerificationCode(), "246810");
    }
}

// Set mode for a cookie with m=300: a strength of 2 is needed, and an
// accepted first password renews the cookie and reaches the delegate.
TEST_F(QENBindingTest, firstPasswordRenewsTheCookie)
{
    logInWithoutPassword();
    // A copy from before the change, to compare with the renewed cookie at the end.
    const auto before = QENUserInfo::sharedInstance().cookie;
    ASSERT_EQ(QENUserInfo::sharedInstance().usermod(), 300);
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    // The static cast is unchecked and relies on passwordChange() returning this screen type.
    auto edit = std::static_pointer_cast<QENEditPasswordViewController>(
        AccountScreenLinks::shared().passwordChange(binding));
    navigation->pushViewController(edit, false);
    host.advance(0.5);
    // There is no present password to ask for, so the upper input area is not in the view tree and
    // the lower one sits at y 35.
    EXPECT_EQ(edit->topInputAreaView()->superview(), nullptr);
    EXPECT_EQ(edit->bottomInputAreaView()->frame().y(), 35);
    // Both fields get the same text, so only its strength can be the reason for the refusal.
    type(*edit->newPasswordField(), "111111");
    type(*edit->checkNewPasswordField(), "111111");
    host.tap(*edit->submitBtn()->button());
    // Read right after the tap without waiting, as the screen refuses a weak password before any
    // reply.
    EXPECT_EQ(lastMessage(*edit), QENEditPasswordViewController::kTooWeak);
    retype(*edit->newPasswordField(), kBindingPassword);
    retype(*edit->checkNewPasswordField(), kBindingPassword);
    host.tap(*edit->submitBtn()->button());
    ASSERT_TRUE(waitFor([&] { return !binding->resets.empty(); }));
    EXPECT_EQ(binding->resets, (std::vector<std::string> { kBindingPassword }));
    EXPECT_NE(QENUserInfo::sharedInstance().cookie, before);
    // The mode moves from 300 to 100 along with the new cookie.
    EXPECT_EQ(QENUserInfo::sharedInstance().usermod(), 100);
    host.advance(0.5);
    EXPECT_EQ(navigation->topViewController(), root);
}

// Change mode: the present password is checked by the service; an accepted
// change goes back to the root and the delegate hears nothing.
TEST_F(QENBindingTest, passwordChangeNeedsThePresentPassword)
{
    makeAccount(kPhone, kBindingPassword);
    logIn(kPhone, kBindingPassword);
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    auto edit = std::make_shared<QENEditPasswordViewController>();
    // A screen between the root and the editor tells the two ways back apart: a single step would
    // end here, while the test expects the root.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    navigation->pushViewController(edit, false);
    host.advance(0.5);
    EXPECT_NE(edit->topInputAreaView()->superview(), nullptr);
    type(*edit->newPasswordField(), "Cedar-Lantern-19");
    type(*edit->checkNewPasswordField(), "Cedar-Lantern-19");
    // Two matching new passwords are not enough: the button stays disabled until the present one
    // is typed too.
    EXPECT_FALSE(edit->submitBtn()->enabled());
    // Any text enables the button, since only the service can tell that this password is wrong.
    type(*edit->historyPasswordField(), "not-the-Password-1");
    EXPECT_TRUE(edit->submitBtn()->enabled());
    host.tap(*edit->submitBtn()->button());
    ASSERT_TRUE(waitFor([&] { return lastMessage(*edit) == "原密码错误"; }));
    // Only this field is retyped. The new passwords are still in theirs after the refusal, so the
    // second attempt can succeed.
    retype(*edit->historyPasswordField(), kBindingPassword);
    host.tap(*edit->submitBtn()->button());
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == root; }));
    EXPECT_TRUE(binding->resets.empty());
}

} // namespace
