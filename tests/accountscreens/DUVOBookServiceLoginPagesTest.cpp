#include "account/QENUserCenterConfig.h"
#include "account/session/AccountPageLinks.h"
#include "account/session/LoginModuleAction.h"
#include "accountscreens/DUVOAccountCells.h"
#include "accountscreens/DUVOBookServiceLogin.h"
#include "accountscreens/DUVOLoginVCtrl.h"
#include "accountscreens/DUVORegisterVCtrl.h"
#include "accountscreens/DUVOSelectLoginVCtrl.h"
#include "accountscreens/QENMarkupLabel.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/host/Driving.h"
#include "platform/host/HeadlessHost.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shellui/PageHelpers.h"
#include "tests/account/SessionFixture.h"
#include "tests/accountscreens/AccountModuleState.h"
#include "tests/support/EverythingLogged.h"
#include "tests/support/ShownMessages.h"
#include "tools/bookservice/LoginRoutes.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

namespace {

// Two Chinese characters and six letters: 8 characters, or 12 bytes in UTF-8, so it passes the 2
// to 16 length check and also shows that non-ASCII names survive the trip to the service.
constexpr const char* kBookUserName = "书虫reader";
// Twelve characters, inside the 6 to 16 the register page lets through. Mixed case and punctuation
// make a changed password show up in the equality checks.
constexpr const char* kBookPassword = "pear-Tart-93";

// The app's own chooser, login and register pages in the window's navigation
// stack over a plain root page, against both stand-in services.
class DUVOBookServiceLoginPagesTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // Taken after the base set-up and before the lines below change the screen and login
        // style; any later and restore() would put back the test's own values.
        m_moduleState.emplace();
        ui::Screen::main().setSize({ 375, 667 });
        ui::Screen::main().setScale(2);
        navigation = ui::NavigationController::make(root);
        window->setRootViewController(navigation);
        session().setSelectLoginStyle(DUVOApplication::SelectLoginPushed);
        // The chooser test builds its callback URL from this same configured id, so the two must
        // stay equal for the URL to be taken as QQ's answer.
        services::QQOpenPlatform::setAppId(QENUserCenterConfig::appTencentAppID());
        // A counter rather than a flag: a test that registers and then logs in waits for 2, and a
        // success announced twice shows as a wrong count.
        m_observation = foundation::NotificationCenter::defaultCenter().addObserver(
            LoginModuleAction::kLoginSuccessNotification,
            [this](const foundation::Notification&) { ++announced; });
    }
    void TearDown() override
    {
        // Animations run on this test's clock, which goes with it.
        EXPECT_TRUE(host::settle(host));
        navigation.reset();
        SessionFixture::TearDown();
        // Restored after the base tear-down so that nothing done there outlasts it. The optional
        // is empty if set-up threw before the snapshot, since gtest runs tear-down even then.
        if (m_moduleState)
            m_moduleState->restore();
    }

    template <class Page> std::shared_ptr<Page> push(std::shared_ptr<Page> page)
    {
        navigation->pushViewController(page, false);
        host.advance(0.5);
        return page;
    }
    // Null when the controller found from the window's root is not an alert, so callers use it
    // both to read the message and to check that no alert is up.
    std::shared_ptr<ui::AlertController> alert() const
    {
        return std::dynamic_pointer_cast<ui::AlertController>(
            PageHelpers::findBestViewController(window->rootViewController()));
    }
    // An ASSERT here leaves only this helper, not the calling test. The second of clock time lets
    // the alert go away and the drain runs what its button queued; without both, the next tap
    // could meet the old alert.
    void answerAlert()
    {
        auto shown = alert();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(shown->chooseAction(DUVOBookServiceLogin::kOk));
        host.advance(1);
        foundation::RunLoop::drain();
    }
    // The register page with its captcha shown.
    std::shared_ptr<DUVORegisterVCtrl> registerPage()
    {
        // Waiting for the first captcha matters to callers that go on to read
        // books().lastCaptcha(). The check is an EXPECT because an ASSERT cannot be used in a
        // function that returns a value.
        auto page = push(std::make_shared<DUVORegisterVCtrl>());
        EXPECT_TRUE(waitFor([&] { return page->captchasShown() >= 1; }));
        return page;
    }
    void fillRegistration(DUVORegisterVCtrl& page, const std::string& userName, const std::string& password,
        const std::string& confirmation, const std::string& captcha)
    {
        // The array order is the form's row order: 0 user name, 1 password, 2 confirmation, 3
        // captcha. Text is set directly instead of typed, so values that are too long still reach
        // the button's checks.
        const std::string texts[] = { userName, password, confirmation, captcha };
        for (int row = 0; row < 4; ++row)
            page.field(row)->setText(texts[row]);
    }
    // Registers through the page and waits until the app heard of it.
    void registerAccount()
    {
        auto page = registerPage();
        fillRegistration(*page, kBookUserName, kBookPassword, kBookPassword, books().lastCaptcha());
        // gtest builds a new fixture for each test, so this takes at most one picture per test
        // however often it registers.
        if (!m_shot) {
            screenshot("book-register.png");
            m_shot = true;
        }
        // Read before the tap and compared with "greater than", so the helper works whatever the
        // count already is. The advance after the wait lets the return to the root page finish
        // before a test pushes another page.
        const int before = announced;
        host.tap(*page->registerBtn());
        ASSERT_TRUE(waitFor([&] { return announced > before; }));
        host.advance(1);
    }
    void screenshot(const std::string& name)
    {
        host.advance(0.4);
        ASSERT_TRUE(host.saveScreenshot(home() / name));
        keepForReview(home() / name);
    }
    // Taps the shown span of a tag, where it is drawn.
    bool tapSpan(QENMarkupLabel& label, const std::string& tag)
    {
        // Probes the label on a 4-point grid and taps the first point whose character carries the
        // tag; a label 20 points high is tried at y = 2, 6, 10, 14 and 18. A span smaller than the
        // grid step can be missed. The result is false when no point matches.
        const ui::Rect bounds = label.bounds();
        for (double y = 2; y < bounds.height(); y += 4)
            for (double x = 2; x < bounds.width(); x += 4)
                if (auto offset = label.offsetAt({ x, y }); offset && label.tagAt(*offset) == tag)
                    return host.tap(label.convertPointTo({ x, y }, nullptr));
        return false;
    }
    const bookservice::RecordedRequest* lastRequestTo(const std::string& route)
    {
        // The list is copied into a member so that the returned pointer outlives this call. The
        // next call replaces the list, so a pointer from an earlier call must not be used after
        // it.
        m_requests = books().requests();
        for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
            // Routes are written as the two request parts joined by a dot, for example
            // "login.register2". The search runs from the back, so the newest match wins.
            if (it->c + "." + it->a == route)
                return &*it;
        }
        return nullptr;
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::NavigationController> navigation;
    int announced = 0;

private:
    // Optional because the snapshot has to wait for the base set-up, which runs after this object
    // is constructed.
    std::optional<AccountModuleState> m_moduleState;
    // Declared after `announced`, which its handler changes, so it is destroyed before the
    // counter.
    foundation::Observation m_observation;
    std::vector<bookservice::RecordedRequest> m_requests;
    bool m_shot = false;
};

// The register page's checks, in order, each shown alone; nothing is sent.
TEST_F(DUVOBookServiceLoginPagesTest, registrationChecksComeInOrderAndSendNothing)
{
    auto page = registerPage();
    // The longest accepted length. Sixteen characters pass on to the next check and seventeen do
    // not; at the lower end "a" fails and "ab" passes, and a five-character password fails. Each
    // row below meets the checks before its own, so its message also proves the order.
    const std::string sixteen = "abcdefghijklmnop";
    const struct {
        std::string userName, password, confirmation, captcha;
        const char* message;
    } cases[] = {
        { "", "", "", "", DUVORegisterVCtrl::kUserNameMissing },
        { "a", kBookPassword, kBookPassword, "1234", DUVORegisterVCtrl::kUserNameLength },
        { sixteen + "q", kBookPassword, kBookPassword, "1234", DUVORegisterVCtrl::kUserNameLength },
        { "ab", "", "", "1234", DUVORegisterVCtrl::kPasswordMissing },
        { sixteen, "12345", "12345", "1234", DUVORegisterVCtrl::kPasswordLength },
        { sixteen, sixteen + "q", sixteen + "q", "1234", DUVORegisterVCtrl::kPasswordLength },
        { "ab", sixteen, sixteen + " ", "1234", DUVORegisterVCtrl::kPasswordsDiffer },
        { "书虫", sixteen, sixteen, "", DUVORegisterVCtrl::kCaptchaMissing },
    };
    // One page serves all the rows, so each alert must be answered before the next row is filled
    // in. The alert is expected straight after the tap, with no wait, because these checks need no
    // reply.
    for (const auto& c : cases) {
        fillRegistration(*page, c.userName, c.password, c.confirmation, c.captcha);
        host.tap(*page->registerBtn());
        ASSERT_TRUE(alert()) << c.message;
        EXPECT_EQ(alert()->message(), c.message);
        answerAlert();
    }
    // A request still on its way would not be counted yet, so a zero means something only once the
    // exchanges have settled.
    ASSERT_TRUE(settleExchanges());
    EXPECT_EQ(requestsTo("login.register2"), 0u);
}

// A registration with the captcha shown: the password goes out as typed, the
// account becomes the session's user with style 2, the keychain takes its
// identity, the stack returns to its root and the app is told.
TEST_F(DUVOBookServiceLoginPagesTest, registrationLogsInWithTheNewIdentity)
{
    // An anonymous identity is put in place first, so the checks below can tell a replaced pass id
    // and token from ones that were never set.
    ASSERT_TRUE(session().setFolivoPassId(123));
    ASSERT_TRUE(session().setFolivoToken(std::string("anonymous-token")));
    // Has to start before the registration, or whatever the registration logs would escape the
    // search below.
    testsupport::EverythingLogged logged;
    registerAccount();
    const auto* sent = lastRequestTo("login.register2");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->param.value("password", ""), kBookPassword);
    EXPECT_EQ(sent->param.value("username", ""), kBookUserName);
    EXPECT_EQ(navigation->topViewController(), root);
    ASSERT_TRUE(session().user());
    EXPECT_EQ(session().user()->passid, bookservice::LoginAccounts::kPassIdBase);
    EXPECT_EQ(session().user()->is_auto_register, 0);
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAccount);
    EXPECT_EQ(announced, 1);
    // Left on the old identity, later requests would carry the anonymous pass id.
    EXPECT_EQ(session().folivoPassId(), bookservice::LoginAccounts::kPassIdBase);
    EXPECT_NE(session().folivoToken().value_or(""), "anonymous-token");

    // The MD5 form is searched for as well as the plain text, because login.login2 takes that hash
    // in place of the password.
    const std::string everything = logged.finish(library() / "Logs");
    for (const std::string& secret :
        { std::string(kBookPassword), foundation::Crypto::md5Hex(kBookPassword) })
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
}

// A refused registration says why, and its "确定" empties the captcha and shows a new one.
TEST_F(DUVOBookServiceLoginPagesTest, refusedRegistrationEmptiesTheCaptchaAndShowsANewOne)
{
    auto page = registerPage();
    fillRegistration(*page, kBookUserName, kBookPassword, kBookPassword, "wrong");
    // The second tap lands while the first request is unanswered and must be ignored: one request
    // is expected, and the button is enabled again once the refusal arrives.
    host.tap(*page->registerBtn());
    host.tap(*page->registerBtn());
    ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
    EXPECT_EQ(requestsTo("login.register2"), 1u);
    EXPECT_EQ(alert()->message(), "注册失败，验证码错误");
    EXPECT_TRUE(page->registerBtn()->isEnabled());
    // Read before the alert is answered, since the answer is what asks for the new captcha.
    const int shown = page->captchasShown();
    answerAlert();
    EXPECT_EQ(page->field(3)->text(), "");
    ASSERT_TRUE(waitFor([&] { return page->captchasShown() > shown; }));
    EXPECT_TRUE(page->validateCell()->iconImgv()->image());
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleNone);
    EXPECT_EQ(announced, 0);
}

// The service may draw its captcha as a JPEG as well as a PNG.
TEST_F(DUVOBookServiceLoginPagesTest, aJpegCaptchaIsShown)
{
    std::ifstream file(
        std::string(READER_SOURCE_DIR) + "/resources/images/wood_bookshelf_bg_4.7@2x.jpg", std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Without this, a missing image would queue an empty reply and the failure would look like a
    // decoding problem.
    ASSERT_FALSE(jpeg.empty());
    // Queued before the page is pushed, because the page asks for its captcha as it opens.
    books().queueReply("login.captcha", bookservice::ScriptedReply::text(jpeg, "image/jpeg"));
    auto page = registerPage();
    EXPECT_TRUE(page->validateCell()->iconImgv()->image());
}

// The login page checks first, sends the MD5 hex of the password once, and on
// success pops to the root and tells the app; a refusal empties the password.
TEST_F(DUVOBookServiceLoginPagesTest, loginSendsTheHashOnceAndAdoptsTheAccount)
{
    registerAccount();
    // Registration left the account style behind; resetting it means the account style checked at
    // the end can only come from the login.
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAnonymous));
    books().clearRequests();
    auto page = push(std::make_shared<DUVOLoginVCtrl>());
    const struct {
        const char* userName;
        const char* password;
        const char* message;
    } refused[] = { { "", kBookPassword, DUVOLoginVCtrl::kFillBoth },
        { kBookUserName, "", DUVOLoginVCtrl::kFillBoth },
        { kBookUserName, "12345", DUVOLoginVCtrl::kWrongPassword } };
    for (const auto& c : refused) {
        page->userNameField()->setText(c.userName);
        page->passwordField()->setText(c.password);
        host.tap(*page->loginBtn());
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->message(), c.message);
        answerAlert();
    }
    ASSERT_TRUE(settleExchanges());
    EXPECT_EQ(requestsTo("login.login2"), 0u);
    screenshot("book-login.png");

    // The name field still holds kBookUserName from the last refused row, so only the password is
    // set here and again for the successful try.
    page->passwordField()->setText("not-the-password");
    host.tap(*page->loginBtn());
    ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->message(), "登录失败，用户名或密码错误");
    answerAlert();
    EXPECT_EQ(page->passwordField()->text(), "");

    page->passwordField()->setText(kBookPassword);
    host.tap(*page->loginBtn());
    host.tap(*page->loginBtn());
    ASSERT_TRUE(waitFor([&] { return announced == 2; }));
    // Three taps reached this route but only two requests are right: one for the wrong password,
    // and one for the quick double tap.
    EXPECT_EQ(requestsTo("login.login2"), 2u);
    const auto* sent = lastRequestTo("login.login2");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->param.value("password", ""), foundation::Crypto::md5Hex(kBookPassword));
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAccount);
    EXPECT_EQ(session().folivoPassId(), bookservice::LoginAccounts::kPassIdBase);
}

// Return moves down the fields and never submits, on either form.
TEST_F(DUVOBookServiceLoginPagesTest, returnInTheLastFieldNeverSubmits)
{
    auto login = push(std::make_shared<DUVOLoginVCtrl>());
    // Both forms are filled with values that pass the pages' checks, so a submit set off by Return
    // would really send a request and be counted.
    login->userNameField()->setText(kBookUserName);
    login->passwordField()->setText(kBookPassword);
    login->userNameField()->becomeFirstResponder();
    login->textFieldShouldReturn(*login->userNameField());
    EXPECT_TRUE(login->passwordField()->isFirstResponder());
    login->textFieldShouldReturn(*login->passwordField());
    EXPECT_FALSE(login->passwordField()->isFirstResponder());

    auto page = registerPage();
    fillRegistration(*page, kBookUserName, kBookPassword, kBookPassword, books().lastCaptcha());
    page->field(0)->becomeFirstResponder();
    for (int row = 0; row < 3; ++row) {
        page->textFieldShouldReturn(*page->field(row));
        EXPECT_TRUE(page->field(row + 1)->isFirstResponder()) << row;
    }
    page->textFieldShouldReturn(*page->field(3));
    EXPECT_FALSE(page->field(3)->isFirstResponder());
    settleExchanges();
    EXPECT_EQ(requestsTo("login.login2") + requestsTo("login.register2"), 0u);
    EXPECT_EQ(alert(), nullptr);
}

// A login whose page was closed before the reply still logs the user in.
TEST_F(DUVOBookServiceLoginPagesTest, replyAfterThePageClosedStillLogsIn)
{
    registerAccount();
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAnonymous));
    {
        // The pop and the end of this block drop the stack's and the test's hold on the page
        // before the run loop has handled a reply, so the login must finish without relying on
        // either.
        auto page = push(std::make_shared<DUVOLoginVCtrl>());
        page->userNameField()->setText(kBookUserName);
        page->passwordField()->setText(kBookPassword);
        page->loginAction();
        navigation->popViewController(false);
    }
    host.advance(1);
    ASSERT_TRUE(waitFor([&] { return announced == 2; }));
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAccount);
}

// The chooser: titles by the user, QQ only with a client; QQ's token becomes a
// book-service account with style 3; no token, a cancel or a failure is told.
TEST_F(DUVOBookServiceLoginPagesTest, chooserOffersQQOnlyWithAClientAndLogsInWithItsToken)
{
    auto anonymous = std::make_shared<User>();
    anonymous->is_auto_register = 1;
    session().setUser(anonymous);
    auto chooser = push(std::make_shared<DUVOSelectLoginVCtrl>());
    EXPECT_TRUE(chooser->qqView()->isHidden());
    EXPECT_TRUE(host.findByText(DUVOSelectLoginVCtrl::kLoginTitle));
    screenshot("select-login.png");
    host.tap(*chooser->loginkavoBtn());
    host.advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<DUVOLoginVCtrl>(navigation->topViewController()));
    navigation->popViewController(false);
    host.tap(*chooser->registerBtn());
    host.advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<DUVORegisterVCtrl>(navigation->topViewController()));
    navigation->popToRootViewController(false);

    services::QQOpenPlatform::setClient(true, true);
    // The session shares this User object, so changing it here is enough for the next chooser to
    // show the switch title instead of the login title.
    anonymous->is_auto_register = 0;
    chooser = push(std::make_shared<DUVOSelectLoginVCtrl>());
    EXPECT_FALSE(chooser->qqView()->isHidden());
    EXPECT_TRUE(host.findByText(DUVOSelectLoginVCtrl::kSwitchTitle));
    screenshot("select-login-qq.png");
    testsupport::ShownMessages shown;
    const std::string prefix = "tencent" + QENUserCenterConfig::appTencentAppID() + "://qzapp/mqzone/0?";
    const struct {
        std::function<void()> end; // how the QQ client's attempt ends
        const char* toast;
    } endings[] = {
        { [&] { services::QQOpenPlatform::handleOpenURL(prefix + "#access_token=&expires_in=7776000"); },
            DUVOSelectLoginVCtrl::kNoOpenId },
        { [&] { chooser->tencentDidNotLogin(true); }, DUVOSelectLoginVCtrl::kCancelled },
        { [&] { chooser->tencentDidNotLogin(false); }, DUVOSelectLoginVCtrl::kFailed },
        { [&] { chooser->tencentDidNotNetWork(); }, DUVOSelectLoginVCtrl::kNoNetwork },
    };
    for (const auto& ending : endings) {
        host.tap(*chooser->loginQQBtn());
        ending.end();
        host.advance(0.1);
        ASSERT_FALSE(shown.texts().empty());
        EXPECT_EQ(shown.texts().back(), ending.toast);
        host.advance(2); // the toast takes the touches while it shows
    }
    ASSERT_TRUE(settleExchanges());
    EXPECT_EQ(requestsTo("login.qqLogin2"), 0u);

    host.tap(*chooser->loginQQBtn());
    // The token holds an escaped plus: %2B must be decoded once, so the service receives
    // QQ+token-77. A token passed on undecoded would fail the check below.
    services::QQOpenPlatform::handleOpenURL(prefix + "#access_token=QQ%2Btoken-77&expires_in=7776000");
    ASSERT_TRUE(waitFor([&] { return announced == 1; }));
    const auto* sent = lastRequestTo("login.qqLogin2");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->param.value("access_token", ""), "QQ+token-77");
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleQQ);
    EXPECT_EQ(navigation->topViewController(), root);
}

// The agreement links open the agreement page the app gave, or say it is not there yet.
TEST_F(DUVOBookServiceLoginPagesTest, agreementLinksOpenTheLinkedPage)
{
    // No page maker is linked yet, so the first tap must show the message and leave the register
    // page on top.
    auto page = registerPage();
    testsupport::ShownMessages shown;
    ASSERT_TRUE(tapSpan(*page->noticeLabel(), "help"));
    host.advance(0.5);
    EXPECT_EQ(navigation->topViewController(), page);
    ASSERT_FALSE(shown.texts().empty());
    EXPECT_EQ(shown.texts().back(), DUVORegisterVCtrl::kPageNotOpen);
    host.advance(2);

    std::vector<int> opened;
    // Replaces the process-wide link for the rest of this test; restore() puts the former one back
    // in tear-down.
    AccountPageLinks::shared().makeProtocolPage = [&](int type, const std::string& title) {
        opened.push_back(type);
        EXPECT_EQ(title, DUVORegisterVCtrl::kTitle);
        return std::make_shared<ui::ViewController>();
    };
    for (const char* tag : { "help", "settings" }) {
        ASSERT_TRUE(tapSpan(*page->noticeLabel(), tag)) << tag;
        host.advance(1);
        EXPECT_NE(navigation->topViewController(), page) << tag;
        navigation->popViewController(false);
        host.advance(0.5);
    }
    // "help" asks for type 2 and "settings" for type 3, in the order tapped, which proves that the
    // two links are not swapped.
    EXPECT_EQ(opened, (std::vector<int> { 2, 3 }));
}

} // namespace
