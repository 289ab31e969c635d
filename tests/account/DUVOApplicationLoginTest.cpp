#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "account/session/AppUserDataManager.h"
#include "account/session/UserInfoManager.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "tests/account/SessionFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using accountservice::AccountService;
using bookservice::ScriptedReply;
using foundation::Keychain;
using foundation::Value;

namespace {

class DUVOApplicationLoginTest : public SessionFixture {
protected:
    // Starts the restore and counts the start-up block's calls.
    std::shared_ptr<int> login()
    {
        auto calls = std::make_shared<int>(0);
        session().loginWithBlock([calls](bool ok) {
            EXPECT_TRUE(ok);
            ++*calls;
        });
        return calls;
    }

    std::shared_ptr<User> storedUser()
    {
        settleStore();
        return UserInfoManager::userInfo();
    }

    // A real account on the account service, with its cookie.
    std::string accountCookie(const std::string& phone)
    {
        auto sent = std::make_shared<int>(0);
        QENUserCenterNetwork::sendQuickRegisterMobileVerificationCodeWithProjectId(
            QENUserCenterConfig::kProjectionIDDefault, std::nullopt, phone, [sent](const Value&) { ++*sent; },
            nullptr);
        waitFor([sent] { return *sent > 0; });
        auto cookie = std::make_shared<std::string>();
        QENUserCenterNetwork::quickRegisterWithProjectId(
            QENUserCenterConfig::kProjectionIDDefault, phone, accountService().lastCodeTo(phone),
            [cookie](const Value& reply) { *cookie = reply.value("data", Value::object()).value("I", "-"); },
            nullptr);
        waitFor([cookie] { return !cookie->empty(); });
        return *cookie;
    }
};

// First start registers an anonymous account once, keeps its identity in the
// keychain and the record, and a second start logs in with it instead.
TEST_F(DUVOApplicationLoginTest, firstLaunchRegistersAndSecondLaunchRestores)
{
    auto calls = login();
    ASSERT_TRUE(waitFor([calls] { return *calls == 1; }));
    EXPECT_EQ(requestsTo("login.autoRegister"), 1u);
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAnonymous);
    EXPECT_EQ(Keychain::get(DUVOApplication::kFolivoPassIdItem), "900001");
    EXPECT_EQ(Keychain::get(DUVOApplication::kFolivoTokenItem), "sample-token-900001");
    EXPECT_EQ(Keychain::get(DUVOApplication::kIsAutoRegisterItem), "1");
    auto stored = storedUser();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->passid, 900001);
    EXPECT_EQ(stored->token, "sample-token-900001");

    // The next process: nothing in memory but what the store and keychain hold.
    session().setUser(nullptr);
    installHooks();
    ASSERT_TRUE(session().user());
    books().clearRequests();
    calls = login();
    EXPECT_EQ(*calls, 1); // at once, without waiting for the reply
    ASSERT_TRUE(waitFor([this] { return requestsTo("login.autoLogin") == 1; }));
    foundation::RunLoop::drain();
    EXPECT_EQ(requestsTo("login.autoRegister"), 0u);
    const auto request = books().requests().front();
    EXPECT_EQ(request.param.value("passid", 0), 900001);
    EXPECT_EQ(request.param.value("access", ""), "sample-token-900001");
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAnonymous);
}

// With the book service failing, the registration is sent eleven times, then
// "退出" / "重试" is offered; "重试" starts afresh and succeeds once the service is back.
TEST_F(DUVOApplicationLoginTest, bookServiceDownRetriesThenAlertsAndRecoversOnRetry)
{
    for (int i = 0; i < 11; ++i)
        books().queueReply("login.autoRegister", ScriptedReply::statusCode(503));
    auto calls = login();
    ASSERT_TRUE(waitFor([this] { return shownAlert() != nullptr; }));
    EXPECT_EQ(requestsTo("login.autoRegister"), 11u);
    EXPECT_EQ(shownAlert()->message(), "网络故障，请检查网络");
    EXPECT_EQ(shownAlert()->title(), "提示");
    EXPECT_EQ(buttonTitles(*shownAlert()), (std::vector<std::string> { "退出", "重试" }));
    EXPECT_EQ(*calls, 0);
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleNone);

    choose("重试");
    ASSERT_TRUE(waitFor([calls] { return *calls == 1; }));
    EXPECT_EQ(requestsTo("login.autoRegister"), 12u);
    EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAnonymous);
    EXPECT_EQ(quits, 0);
}

// A time-out asks at once, with the single button "重试", without the quiet retries.
TEST_F(DUVOApplicationLoginTest, timedOutRegistrationAsksAtOnce)
{
    books().queueReply("login.autoRegister", ScriptedReply::stalled());
    auto calls = login();
    ASSERT_TRUE(waitFor([this] { return requestsTo("login.autoRegister") == 1; }));
    advance(DUVOMKNetworkAPIClient::kDefaultTimeoutSeconds + 2);
    ASSERT_TRUE(waitFor([this] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->message(), "网络故障，请检查网络并重试");
    EXPECT_EQ(buttonTitles(*shownAlert()), (std::vector<std::string> { "重试" }));
    EXPECT_EQ(requestsTo("login.autoRegister"), 1u);

    choose("重试");
    ASSERT_TRUE(waitFor([calls] { return *calls == 1; }));
}

// Without a network nothing is sent: a first start asks the person to set up
// the network and quits; a stored anonymous login runs the block eleven times.
TEST_F(DUVOApplicationLoginTest, withoutNetworkNothingIsSent)
{
    net::Reachability::setOverride(false);
    auto calls = login();
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), "无网络连接，请设置网络重新打开");
    choose("确定");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(*calls, 0);

    auto user = std::make_shared<User>();
    user->passid = 7;
    session().setUser(user);
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAnonymous));
    calls = login();
    EXPECT_EQ(*calls, 11);
    foundation::RunLoop::drain();
    EXPECT_EQ(books().requestCount(), 0u);
}

// Server errors of the automatic login: alerts for 50 to 52, the login screen for 53.
TEST_F(DUVOApplicationLoginTest, automaticLoginServerErrors)
{
    struct Case {
        int code;
        const char* alert; // nullptr: none
        bool loginScreen;
    } cases[] = { { 50, "非法操作", false }, { 51, "参数为空", false }, { 52, "参数格式错误", false },
        { 53, nullptr, true }, { 54, nullptr, false } };
    auto user = std::make_shared<User>();
    user->passid = 900001;
    user->token = "sample-token-900001";
    session().setUser(user);
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAnonymous));
    for (const auto& c : cases) {
        loginScreens.clear();
        books().clearRequests();
        books().queueReply("login.autoLogin",
            ScriptedReply::json(Value { { "status", 0 }, { "code", c.code }, { "message", "x" } }));
        login();
        ASSERT_TRUE(waitFor([this] { return requestsTo("login.autoLogin") == 1; }));
        ASSERT_TRUE(settleExchanges());
        if (c.alert) {
            ASSERT_TRUE(shownAlert()) << c.code;
            EXPECT_EQ(shownAlert()->message(), c.alert);
            choose("确定");
        } else {
            EXPECT_FALSE(shownAlert()) << c.code;
        }
        EXPECT_EQ(loginScreens.size(), c.loginScreen ? 1u : 0u) << c.code;
        EXPECT_EQ(session().selectLoginStyle(), c.loginScreen ? 1 : session().selectLoginStyle());
        if (root->presentedViewController()) {
            root->dismissViewController(false);
            foundation::RunLoop::drain();
        }
        EXPECT_EQ(requestsTo("login.autoLogin"), 1u) << "a server error is not retried";
    }
}

// An account login restores by renewing its cookie: one still renewable is
// replaced and synced with the book service; one past renewal is refused
// with the service's message and the login screen.
TEST_F(DUVOApplicationLoginTest, accountCookieIsRenewedOrTheLoginScreenOpens)
{
    struct Case {
        const char* phone;
        double age;
        bool renewed;
    } cases[] = { { "13800138000", AccountService::kCookieLifetime + 3600, true },
        { "13800138001", AccountService::kCookieRenewable + 3600, false } };
    for (const auto& c : cases) {
        const std::string cookie = accountCookie(c.phone);
        auto user = std::make_shared<User>();
        user->passid = 900001;
        user->cookie = cookie;
        session().setUser(user);
        ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAccount));
        loginScreens.clear();
        books().clearRequests();
        accountService().advanceClock(c.age);

        auto calls = login();
        EXPECT_EQ(*calls, 1);
        EXPECT_EQ(QENUserInfo::sharedInstance().cookie, cookie);
        if (c.renewed) {
            ASSERT_TRUE(waitFor([this] { return requestsTo("login.syncUserInfo") == 1; }));
            ASSERT_TRUE(waitFor([] { return session().user()->passid != 900001; }));
            const std::string renewed = *session().user()->cookie;
            EXPECT_NE(renewed, cookie);
            EXPECT_EQ(books().requests().front().param.value("cookie", ""), renewed);
            ASSERT_TRUE(waitFor([] { return session().user()->phone == "13800138000"; }));
            EXPECT_EQ(session().user()->is_auto_register, 0);
            EXPECT_EQ(Keychain::get(DUVOApplication::kIsAutoRegisterItem), "0");
            auto stored = storedUser();
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->cookie, renewed);
            EXPECT_FALSE(shownAlert());
        } else {
            ASSERT_TRUE(waitFor([this] { return !loginScreens.empty(); }));
            foundation::RunLoop::drain();
            EXPECT_EQ(session().selectLoginStyle(), DUVOApplication::SelectLoginPresented);
            ASSERT_TRUE(loginScreens.front()->navigationController());
            EXPECT_TRUE(loginScreens.front()->navigationController()->presentingViewController());
            // The service's message stays under the login screen.
            auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), "登录已过期，请重新登录");
            EXPECT_EQ(requestsTo("login.syncUserInfo"), 0u);
            EXPECT_EQ(*session().user()->cookie, cookie);
        }
    }
}

// A renewal answered 200 whose cookie is no text (the number 7 became the
// cookie "7", and the session asked with it until the next login) keeps the
// account's cookie and syncs nothing.
TEST_F(DUVOApplicationLoginTest, renewalWithoutATextCookieKeepsTheCurrentOne)
{
    const char* replies[] = {
        R"({"code":200,"data":{"I":7}})",
        R"({"code":200,"data":{"I":true}})",
        R"({"code":200,"data":{"I":{"v":"x"}}})",
        R"({"code":200,"data":{"I":""}})",
        R"({"code":200,"data":"I"})",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        ASSERT_NO_FATAL_FAILURE(renewalWillBeAnswered(reply));
        auto calls = login();
        ASSERT_TRUE(waitFor([this] { return accountService().requests().size() >= 1; }));
        ASSERT_TRUE(testsupport::settleExchanges());
        EXPECT_EQ(*calls, 1);
        EXPECT_EQ(session().user()->cookie, "current");
        EXPECT_EQ(requestsTo("login.syncUserInfo"), 0u);
        for (const auto& request : accountService().requests())
            EXPECT_EQ(request.path, "/clientapi/authorize.php");
    }
}

// At start the root tabs ask for the avatar link while the restore renews the
// account cookie; the request went out with the cookie the renewal revokes and
// the service refused it (401), which cleared the avatar.
TEST_F(DUVOApplicationLoginTest, avatarRequestSentWithTheCookieBeingRenewedGot401)
{
    const std::string cookie = accountCookie("13800138002");
    auto user = std::make_shared<User>();
    user->passid = 900001;
    user->cookie = cookie;
    user->avatarURL = "kept";
    session().setUser(user);
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAccount));
    accountService().clearRequests();

    login();
    AppUserDataManager::sharedManager().saveNewAvatarURL();
    auto sentTo = [this](const std::string& path) -> std::optional<accountservice::RecordedRequest> {
        for (const auto& request : accountService().requests())
            if (request.path == path)
                return request;
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] { return sentTo("/clientapi/avatar/url.php").has_value(); }));
    ASSERT_TRUE(waitFor([this] { return requestsTo("login.syncUserInfo") == 1; }));
    foundation::RunLoop::drain();
    const std::string renewed = *session().user()->cookie;
    EXPECT_NE(renewed, cookie);
    // The "I" cookie of the header, among any the shared jar adds.
    const std::string header = sentTo("/clientapi/avatar/url.php")->header("Cookie");
    const auto at = header.find("I=");
    ASSERT_NE(at, std::string::npos) << header;
    EXPECT_EQ(header.substr(at + 2, header.find(';', at) - (at + 2)), renewed);
    EXPECT_EQ(user->avatarURL, "kept") << "the service answered no avatar, and no refusal";
    EXPECT_FALSE(shownAlert());
}

// Stored account logins without a cookie, and a stored style the session does not know.
TEST_F(DUVOApplicationLoginTest, restoresThatDoNothingButSay)
{
    auto user = std::make_shared<User>();
    user->passid = 5;
    session().setUser(user);
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleQQ));
    auto calls = login();
    EXPECT_EQ(*calls, 1);
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), "自动登录失败，请重新登录");
    choose("确定");

    ASSERT_TRUE(session().setUserLoginStyle(7));
    calls = login();
    foundation::RunLoop::drain();
    EXPECT_EQ(*calls, 0);
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(books().requestCount(), 0u);
}

// A stored login without any record (nor a legacy one) registers anonymously:
// for an anonymous login the start-up block waits for the registration, for
// an account login it runs at once while the registration goes on.
TEST_F(DUVOApplicationLoginTest, storedStyleWithoutRecordFallsBackToAnonymous)
{
    struct Case {
        std::int64_t style;
        int callsAtOnce;
    } cases[] = { { DUVOApplication::LoginStyleAnonymous, 0 }, { DUVOApplication::LoginStyleAccount, 1 } };
    for (const auto& c : cases) {
        session().setUser(nullptr);
        ASSERT_TRUE(session().setUserLoginStyle(c.style));
        books().clearRequests();
        auto calls = login();
        EXPECT_EQ(*calls, c.callsAtOnce) << c.style;
        ASSERT_TRUE(waitFor([] { return session().user() != nullptr; }));
        foundation::RunLoop::drain();
        EXPECT_EQ(*calls, 1) << c.style;
        EXPECT_EQ(requestsTo("login.autoRegister"), 1u);
        EXPECT_EQ(session().userLoginStyle(), DUVOApplication::LoginStyleAnonymous);
        EXPECT_EQ(session().user()->passid, 900001);
    }
}

// A successful automatic login gives the keychain the reply's token while
// the stored record keeps the one it had.
TEST_F(DUVOApplicationLoginTest, automaticLoginTokenGoesToTheKeychainOnly)
{
    auto user = std::make_shared<User>();
    user->passid = 900001;
    user->token = "old-token";
    session().setUser(user);
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAnonymous));
    books().queueReply("login.autoLogin",
        ScriptedReply::json(Value { { "status", 1 },
            { "data",
                Value { { "passid", 900001 }, { "token", "new-token" }, { "is_auto_register", 1 } } } }));
    login();
    ASSERT_TRUE(waitFor([] { return Keychain::get(DUVOApplication::kFolivoTokenItem) == "new-token"; }));
    EXPECT_EQ(session().folivoToken(), "new-token");
    auto stored = storedUser();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->token, "old-token");
}

// A login kept by an earlier form of the app (only the legacy archive) is
// upgraded to an account cookie with its pass id and access value, then
// restored like any account login.
TEST_F(DUVOApplicationLoginTest, legacyLoginIsUpgradedToAnAccount)
{
    User legacy;
    legacy.passid = 900001;
    legacy.token = "legacy-token";
    foundation::UserDefaults::standard().setDictionary(
        DUVOApplication::kLegacyUserKey, legacy.encodeWithCoder());
    ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAccount));
    session().setUser(std::make_shared<User>(legacy));
    const auto access = RCBookManager::access();
    session().setUser(nullptr);
    auto calls = login();
    EXPECT_EQ(*calls, 1);
    ASSERT_TRUE(session().user());
    ASSERT_TRUE(waitFor([this] { return requestsTo("login.syncUserInfo") == 1; }));
    const auto upgrade = accountService().requests().front();
    EXPECT_EQ(upgrade.path, "/clientapi/authorize/upgrade.php");
    EXPECT_EQ(upgrade.formValue("passid"), "900001");
    EXPECT_EQ(upgrade.formValue("access"), access);
    ASSERT_TRUE(waitFor([] { return session().user()->is_auto_register == 0 && session().user()->cookie; }));
    EXPECT_FALSE(shownAlert());
    EXPECT_TRUE(foundation::UserDefaults::standard().objectForKey(DUVOApplication::kLegacyUserKey));
}

} // namespace
