#include "account/session/LoginModuleAction.h"
#include "account/QENUserInfo.h"
#include "account/session/AppUserDataManager.h"
#include "account/session/UserInfoManager.h"
#include "bookdata/Model.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/PushClient.h"
#include "platform/ui/NavigationController.h"
#include "tests/account/SessionFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

class LoginModuleActionTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        m_observation = foundation::NotificationCenter::defaultCenter().addObserver(
            LoginModuleAction::kLoginSuccessNotification,
            [this](const foundation::Notification&) { events.push_back("notification"); });
    }

    // What the account module's screens leave behind after a login.
    void moduleLoggedIn(const std::string& cookie)
    {
        auto& info = QENUserInfo::sharedInstance();
        info.cookie = cookie;
        info.passid = "42";
        info.username = "reader42";
        info.phone = "13800138042";
        info.email = std::nullopt;
    }

    LoginModuleAction& bridge() { return LoginModuleAction::sharedAction(); }
    std::vector<std::string> events;

private:
    foundation::Observation m_observation;
};

// Styles 0 and 1 present the login screen over the root; 2 and 3 answer at once.
TEST_F(LoginModuleActionTest, usualEntryOpensTheLoginScreenOnlyWithoutARealAccount)
{
    for (std::int64_t style : { 0, 1, 2, 3 }) {
        ASSERT_TRUE(session().setUserLoginStyle(style));
        session().setSelectLoginStyle(0);
        loginScreens.clear();
        int calls = 0;
        bridge().gotoLoginOrRegisterWithRootViewControllerCompleteHandler([&](bool) { ++calls; });
        EXPECT_EQ(session().selectLoginStyle(), DUVOApplication::SelectLoginPresented);
        const bool opens = style < 2;
        EXPECT_EQ(bridge().shouldLoginOrRegister(), opens);
        EXPECT_EQ(calls, opens ? 0 : 1) << style;
        EXPECT_EQ(loginScreens.size(), opens ? 1u : 0u) << style;
        if (opens) {
            EXPECT_EQ(root->presentedViewController(),
                loginScreens.front()->navigationController()->shared_from_this());
            root->dismissViewController(false);
            foundation::RunLoop::drain();
        }
    }
}

// After a login the account becomes style 2 at once, the screen closes and the
// caller's block runs before the sync is sent; the notification follows the
// sync's success, and the keychain then holds the synced identity.
TEST_F(LoginModuleActionTest, loginIsAdoptedThenSyncedThenAnnounced)
{
    auto anonymous = std::make_shared<User>();
    anonymous->passid = 900001;
    anonymous->is_auto_register = 1;
    anonymous->currency_total = 30;
    session().setUser(anonymous);
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAnonymous));
    bridge().gotoLoginOrRegisterWithRootViewControllerCompleteHandler([&](bool ok) {
        EXPECT_TRUE(ok);
        events.push_back("block");
        EXPECT_EQ(requestsTo("login.syncUserInfo"), 0u);
    });
    advance(1);

    moduleLoggedIn("uid=42&m=100&t=abc");
    bridge().loginFinished(
        Value { { "code", "200" }, { "msg", "成功" }, { "data", { { "I", "uid=42&m=100&t=abc" } } } });
    EXPECT_EQ(events, (std::vector<std::string> { "block" }));
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAccount);
    EXPECT_EQ(session().user()->is_auto_register, 0);
    EXPECT_EQ(session().user()->passid, 42);
    EXPECT_EQ(session().user()->currency_total, 30);
    EXPECT_FALSE(bridge().selectLoginVCtrl());
    EXPECT_FALSE(bridge().hasPendingLoginAction());

    ASSERT_TRUE(waitFor([this] { return events.size() == 2; }));
    EXPECT_EQ(events.back(), "notification");
    EXPECT_EQ(books().requests().back().param.value("cookie", ""), "uid=42&m=100&t=abc");
    EXPECT_EQ(session().user()->passid, 42);
    EXPECT_EQ(foundation::Keychain::get(DUVOApplication::kFolivoPassIdItem), "42");
    EXPECT_EQ(QENUserInfo::sharedInstance().passid, "42");
    advance(1);
    EXPECT_FALSE(root->presentedViewController());
    settleStore();
    EXPECT_EQ(UserInfoManager::userInfo()->cookie, "uid=42&m=100&t=abc");
}

// A report that is not a success changes nothing; a second open drops the first block.
TEST_F(LoginModuleActionTest, failedReportAndReplacedAttemptChangeNothing)
{
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleNone));
    int first = 0, second = 0;
    auto navigation = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    session().setSelectLoginStyle(DUVOApplication::SelectLoginPushed);
    bridge().loginOrRegisterWithBaseNavigationController(navigation, root, false, [&](bool) { ++first; });
    bridge().loginOrRegisterWithBaseNavigationController(navigation, root, false, [&](bool) { ++second; });
    bridge().loginFinished(Value { { "code", 304 }, { "msg", "x" } });
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleNone);
    EXPECT_TRUE(bridge().hasPendingLoginAction());

    moduleLoggedIn("uid=43&m=100&t=d");
    bridge().loginFinished(Value { { "code", 200 } });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u); // popped back to the stack's root
    ASSERT_TRUE(waitFor([this] { return events.size() == 1; }));
}

// A failed or refused sync after a login says nothing and is not tried
// again; the login stays, unannounced, for the next start to sync.
TEST_F(LoginModuleActionTest, aFailedSyncAfterLoginSaysNothingAndIsNotRetried)
{
    struct Round {
        const char* name;
        ScriptedReply reply;
        const char* cookie;
    };
    const Round rounds[] = {
        { "no answer", ScriptedReply::statusCode(502), "uid=44&m=100&t=e" },
        { "refused", ScriptedReply::json(Value { { "status", 0 }, { "message", "登录已失效" } }),
            "uid=46&m=100&t=g" },
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        const auto before = requestsTo("login.syncUserInfo");
        books().queueReply("login.syncUserInfo", round.reply);
        moduleLoggedIn(round.cookie);
        bridge().loginFinished(Value { { "code", 200 } });
        ASSERT_TRUE(waitFor([&] { return requestsTo("login.syncUserInfo") > before; }, "the sync sent"));
        // The reply handled; then a minute of the clock in which any retry,
        // sent at once or on a timer, reaches the service before it is counted.
        ASSERT_TRUE(testsupport::settleExchanges());
        ASSERT_TRUE(testsupport::settleExchangesAdvancing(60));
        EXPECT_EQ(requestsTo("login.syncUserInfo"), before + 1) << "tried again";
        EXPECT_FALSE(shownAlert()) << shownAlert()->message();
        EXPECT_TRUE(events.empty()) << "announced";
        EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAccount);
        EXPECT_EQ(session().user()->cookie, round.cookie);
    }
}

// A book-service identity the keychain did not keep is no finished login
// (the requests would go on with the earlier token): it is told, with
// "重试", and the login is announced only once a retry kept it.
TEST_F(LoginModuleActionTest, loginIsAnnouncedOnlyOnceTheKeychainKeepsTheIdentity)
{
    struct Refusing : foundation::SecretStore {
        bool set(std::string_view, std::string_view, std::string_view) override { return false; }
        std::optional<std::string> get(std::string_view, std::string_view) override { return std::nullopt; }
        bool remove(std::string_view, std::string_view) override { return true; }
    };
    foundation::Keychain::setShared(std::make_shared<Refusing>());
    moduleLoggedIn("uid=45&m=100&t=f");
    bridge().loginFinished(Value { { "code", 200 } });
    ASSERT_TRUE(settleExchanges()); // the sync's reply handled
    EXPECT_TRUE(events.empty()) << "announced";
    ASSERT_TRUE(shownAlert()) << "nothing told";
    EXPECT_EQ(shownAlert()->message(), "登录信息未能保存，请重试");
    EXPECT_EQ(buttonTitles(*shownAlert()), (std::vector<std::string> { "取消", "重试" }));

    foundation::Keychain::setShared(nullptr);
    choose("重试");
    ASSERT_TRUE(settleExchanges()); // the retried sync's reply handled
    EXPECT_EQ(events, (std::vector<std::string> { "notification" }));
    EXPECT_EQ(foundation::Keychain::get(DUVOApplication::kFolivoPassIdItem), "45");
}

// Alias and tags of the push service, and one reader-settings row per user.
TEST_F(LoginModuleActionTest, startUpChoresTagTheUserAndAddOneSettingsRow)
{
    struct Case {
        std::int64_t isAutoRegister, isPayment;
        std::set<std::string> tags;
    } cases[] = { { 1, 0, { "Register", "NoPayment" } }, { 0, 1, { "NoRegister", "Payment" } } };
    for (const auto& c : cases) {
        auto user = std::make_shared<User>();
        user->passid = 900001;
        user->is_auto_register = c.isAutoRegister;
        user->is_payment = c.isPayment;
        session().setUser(user);
        services::PushClient::shared().reset();
        AppUserDataManager::sharedManager().setTagsAndAlias();
        ASSERT_EQ(services::PushClient::shared().calls().size(), 1u);
        const auto& call = services::PushClient::shared().calls().front();
        EXPECT_EQ(call.alias, std::to_string(c.isAutoRegister) + "_900001");
        EXPECT_EQ(call.tags, c.tags);
    }

    std::vector<bool> added;
    for (int i = 0; i < 2; ++i)
        AppUserDataManager::sharedManager().initReadingSetting([&added](bool row) { added.push_back(row); });
    settleStore();
    ASSERT_TRUE(waitFor([&added] { return added.size() == 2; }));
    EXPECT_EQ(added, (std::vector<bool> { true, false }));
    auto rows = records::mainContext().count(store::FetchRequest(Model::kReaderSetting));
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, 1u);
}

// The avatar link: a success with a link keeps it, any other answer clears it.
TEST_F(LoginModuleActionTest, avatarLinkFollowsTheAccountService)
{
    struct Case {
        accountservice::ScriptedReply reply;
        std::optional<std::string> avatar;
    } cases[] = {
        { { 200, R"({"code":200,"msg":"","data":{"url":"http://127.0.0.1/a.jpg"}})" },
            "http://127.0.0.1/a.jpg" },
        { { 200, R"({"code":200,"msg":"","data":{"url":""}})" }, "kept" },
        { { 200, R"({"code":401,"msg":"登录已过期"})" }, "" },
        { { 500, "" }, "kept" },
    };
    for (const auto& c : cases) {
        auto user = std::make_shared<User>();
        user->cookie = "uid=1&m=100&t=f";
        user->avatarURL = "kept";
        session().setUser(user);
        accountService().queueReply("/clientapi/avatar/url.php", c.reply);
        AppUserDataManager::sharedManager().saveNewAvatarURL();
        ASSERT_TRUE(waitFor([this] { return !accountService().requests().empty(); }));
        ASSERT_TRUE(settleExchanges());
        EXPECT_EQ(user->avatarURL, c.avatar) << c.reply.body;
        accountService().clearRequests();
    }
}

} // namespace
