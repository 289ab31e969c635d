#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "account/session/LoginModuleAction.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/account/SessionFixture.h"
#include "tests/support/EverythingLogged.h"

#include <gtest/gtest.h>

using foundation::Value;
using Network = QENUserCenterNetwork;

namespace {

class SessionSecretsTest : public SessionFixture {
protected:
    // Sends one account request and answers its reply (null after a failure).
    template <class Send> Value send(Send request)
    {
        auto reply = std::make_shared<std::optional<Value>>();
        request([reply](const Value& value) { *reply = value; },
            [reply](const Network::Failure&) { *reply = Value(); });
        waitFor([reply] { return reply->has_value(); });
        return reply->value_or(Value());
    }
    static std::string cookieOf(const Value& reply)
    {
        return reply.is_object() ? reply.value("data", Value::object()).value("I", "") : "";
    }
};

// A whole session: anonymous registration, a QQ login through the client with
// a phone bound and a password set and changed, a password login adopted by
// the bridge and synced, then a restart that renews the cookie. None of the
// tokens, cookies, passwords, codes or access values used reaches the log,
// Library/Logs or the standard output.
TEST_F(SessionSecretsTest, scriptedSessionLeavesNoSecretInLogsOrOutput)
{
    testsupport::EverythingLogged logged;
    std::vector<std::string> secrets;
    const std::string mid = QENUserCenterConfig::kProjectionIDDefault;

    auto started = std::make_shared<int>(0);
    session().loginWithBlock([started](bool) { ++*started; });
    ASSERT_TRUE(waitFor([started] { return *started == 1; }));
    secrets.push_back(*session().folivoToken());
    secrets.push_back(*RCBookManager::access());

    const std::string qqToken = "qq-access-7f3a9c";
    const std::string qqCookie = cookieOf(send([&](auto ok, auto no) {
        Network::loginWithTencentID(QENUserCenterConfig::appTencentAppID(), qqToken, ok, no);
    }));
    ASSERT_FALSE(qqCookie.empty());
    const std::string phone = "13800138077";
    send([&](auto ok, auto no) {
        Network::sendFirstMobileVerificationCodeByMobileWithProjectId(mid, phone, qqCookie, ok, no);
    });
    const std::string bindCode = accountService().lastCodeTo(phone);
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::bindFirstMobileWithProjectId(mid, phone, bindCode, qqCookie, ok, no);
    }).value("code", 0),
        200);
    const std::string passwordCookie = cookieOf(send([&](auto ok, auto no) {
        Network::setPasswordWithProjectId(mid, "first-Pass-913", qqCookie, ok, no);
    }));
    ASSERT_FALSE(passwordCookie.empty());
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::changePasswordWithHistoryPassword(
            "first-Pass-913", "second-Pass-428", passwordCookie, ok, no);
    }).value("code", 0),
        200);
    const Value login = send([&](auto ok, auto no) {
        Network::loginWithUsername(phone, "second-Pass-428", std::nullopt, ok, no);
    });
    const std::string loginCookie = cookieOf(login);
    ASSERT_FALSE(loginCookie.empty());
    secrets.insert(secrets.end(),
        { qqToken, qqCookie, bindCode, passwordCookie, "first-Pass-913", "second-Pass-428",
            foundation::Crypto::md5Hex("second-Pass-428"), loginCookie });

    // The module's screens keep the cookie and the account's details, then report.
    auto& info = QENUserInfo::sharedInstance();
    info.cookie = loginCookie;
    info.setInfo(
        send([&](auto ok, auto no) { Network::getUserInfoWithCookie(loginCookie, ok, no); })["data"]);
    int announced = 0;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        LoginModuleAction::kLoginSuccessNotification, [&](const foundation::Notification&) { ++announced; });
    LoginModuleAction::sharedAction().loginFinished(login);
    ASSERT_TRUE(waitFor([&] { return announced == 1; }));
    secrets.push_back(*session().folivoToken());
    secrets.push_back(*RCBookManager::access());

    // The next start renews the cookie; it reads the user the login stored.
    settleStore();
    session().setUser(nullptr);
    installHooks();
    session().loginWithBlock(nullptr);
    ASSERT_TRUE(waitFor([&] { return session().user()->cookie != loginCookie; }));
    ASSERT_TRUE(waitFor([this] { return requestsTo("login.syncUserInfo") == 2; }));
    settleStore();
    secrets.push_back(*session().user()->cookie);
    // A failure is logged too.
    accountService().queueReply("/clientapi/authorize.php", { 500, "", "text/plain" });
    session().autoLoginFromUserCenterWithCookie(session().user()->cookie);
    ASSERT_TRUE(waitFor([this] { return shownAlert() != nullptr; }));
    foundation::Log::crashReport("session finished");

    const std::string everything = logged.finish(library() / "Logs");
    ASSERT_NE(everything.find("/clientapi/authorize.php"), std::string::npos);
    for (const auto& secret : secrets) {
        ASSERT_GE(secret.size(), 6u);
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
    }
}

} // namespace
