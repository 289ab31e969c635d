// The session's restore at start and its adoption of logins: the members of
// DUVOApplication that talk to the book service, the account service and the
// object store. Everything runs on the main thread; replies arrive there.
#include "account/DUVOApplication.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "account/session/AccountSession.h"
#include "account/session/LoginModuleAction.h"
#include "account/session/UserInfoManager.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/Application.h"
#include "shell/Commons.h"

#include <algorithm>

using foundation::Value;
using foundation::ValueReading;

namespace {

constexpr const char* kNoNetworkQuit = "无网络连接，请设置网络重新打开";
constexpr const char* kCheckNetworkAndRetry = "请检查网络并重试";
constexpr const char* kIllegalOperation = "非法操作";
constexpr const char* kEmptyParameter = "参数为空";
constexpr const char* kBadParameter = "参数格式错误";
constexpr const char* kUpgradeFailed = "升级失败，请重新登录";
constexpr const char* kAutoLoginFailed = "自动登录失败，请重新登录";
constexpr const char* kOK = "确定";
constexpr const char* kQuit = "退出";

// The waits before the account login is tried again after the book service
// failed its sync: doubled from the first up to the longest.
constexpr double kRenewalRetryFirst = 15;
constexpr double kRenewalRetryLongest = 120;

// Server errors the automatic logins tell apart.
constexpr int kErrorIllegal = 50;
constexpr int kErrorEmpty = 51;
constexpr int kErrorFormat = 52;
constexpr int kErrorLoginAgain = 53;

void alert(const std::string& message) { AccountSession::showAlert(message, { { kOK, nullptr } }); }

bool isEmpty(const DUVOApplication::Text& text) { return !text || text->empty(); }

// An account-service reply whose "code" is the number `code`.
bool codeIs(const Value& reply, int code)
{
    if (!reply.is_object() || !reply.contains("code") || !reply["code"].is_number())
        return false;
    return ValueReading::integerValue(reply["code"]) == code;
}

std::string message(const Value& reply) { return ValueReading::textForKey(reply, "msg").value_or(""); }

// The cookie of a reply: "data"."I" when it is a non-empty text. A number or
// anything else is no cookie, so the one the account has stays.
DUVOApplication::Text cookieOf(const Value& reply)
{
    const Value* data = ValueReading::member(reply, "data");
    const Value* cookie = data ? ValueReading::member(*data, "I") : nullptr;
    if (!cookie || !cookie->is_string() || cookie->get_ref<const std::string&>().empty())
        return std::nullopt;
    return cookie->get<std::string>();
}

// "50", "51", "52" alerts and the login screen for "53"; others change nothing.
void handleServerError(std::int32_t errorCode)
{
    switch (errorCode) {
    case kErrorIllegal:
        alert(kIllegalOperation);
        break;
    case kErrorEmpty:
        alert(kEmptyParameter);
        break;
    case kErrorFormat:
        alert(kBadParameter);
        break;
    case kErrorLoginAgain:
        DUVOApplication::sharedApplication().selectLoginVCtrlToLogin();
        break;
    default:
        break;
    }
}

void call(const DUVOApplication::LoginBlock& block)
{
    if (block)
        block(true);
}

} // namespace

void DUVOApplication::loginWithBlock(LoginBlock block)
{
    switch (userLoginStyle()) {
    case LoginStyleNone:
        autoRegister(std::move(block));
        break;
    case LoginStyleAnonymous:
        autoLogin(std::move(block));
        break;
    case LoginStyleAccount:
    case LoginStyleQQ:
        userCenterAutoLogin(std::move(block));
        break;
    default:
        foundation::Log::warning("Unknown login style; the session is not restored");
        break;
    }
}

void DUVOApplication::autoRegister(LoginBlock block)
{
    if (!Commons::isNetworkReachabilityShowNoMessage()) {
        if (m_registerFlag < kMaxRetries) {
            ++m_registerFlag;
            autoRegister(std::move(block));
            return;
        }
        AccountSession::showAlert(kNoNetworkQuit, { { kOK, [] { AccountSession::quit(); } } });
        return;
    }
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::autoRegister(), [this, block](std::shared_ptr<DUVOResponse> response) {
            if (response->retCode() == 1) {
                persistentLoginedUserFromDeruRavaCenter(response->user(), response->balanceAsked());
                // With the keychain's items missing the record answers, so an
                // identity not kept (logged) still serves this run.
                (void)setUserLoginStyle(LoginStyleAnonymous);
                (void)setKeyChainData(*response);
                m_registerFlag = 0;
                call(block);
                return;
            }
            auto retry = [this, block] {
                m_registerFlag = 0;
                autoRegister(block);
            };
            // A time-out is told by its error code: the service may be slow
            // rather than down, so the person decides at once.
            if (response->error() && response->error()->code == net::kErrorTimedOut) {
                AccountSession::showAlert(
                    AccountSession::kNetworkFailure + response->descText().value_or(kCheckNetworkAndRetry),
                    { { AccountSession::kRetry, retry } });
                return;
            }
            if (m_registerFlag < kMaxRetries) {
                ++m_registerFlag;
                autoRegister(block);
                return;
            }
            AccountSession::showAlert(AccountSession::kNetworkFailure
                    + response->descText().value_or(AccountSession::kCheckNetwork),
                { { kQuit, [] { AccountSession::quit(); } }, { AccountSession::kRetry, retry } });
        });
}

bool DUVOApplication::retriedOffline(void (DUVOApplication::*login)(LoginBlock), const LoginBlock& block)
{
    if (Commons::isNetworkReachabilityShowNoMessage())
        return false;
    if (m_loginFlag < kMaxRetries) {
        ++m_loginFlag;
        (this->*login)(block);
    }
    call(block);
    return true;
}

void DUVOApplication::autoLogin(LoginBlock block)
{
    if (retriedOffline(&DUVOApplication::autoLogin, block))
        return;
    if (!user())
        setUser(legacyUser());
    if (!user()) {
        autoRegister(std::move(block));
        return;
    }
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::autoLogin(), [this, block](std::shared_ptr<DUVOResponse> response) {
            if (response->retCode() == 1) {
                m_loginFlag = 0;
                User other = response->user();
                auto current = user();
                other.token = current ? current->token : std::nullopt;
                persistentLoginedUserFromDeruRavaCenter(other, response->balanceAsked());
                // The keychain takes the reply's token; the record keeps the old
                // one. An item not kept is logged; the restore has no one to tell.
                (void)setKeyChainData(*response);
            } else if (response->retCode() == 0) {
                m_loginFlag = 0;
                handleServerError(response->errorCode());
            } else if (m_loginFlag < kMaxRetries) {
                ++m_loginFlag;
                autoLogin(block);
            }
        });
    call(block);
}

void DUVOApplication::userCenterAutoLogin(LoginBlock block)
{
    if (retriedOffline(&DUVOApplication::userCenterAutoLogin, block))
        return;
    if (auto current = user()) {
        setFDUserInfo();
        autoLoginFromUserCenterWithCookie(current->cookie);
        call(block);
        return;
    }
    setUser(legacyUser());
    setFDUserInfo();
    if (!user()) {
        autoRegister(nullptr);
        call(block);
        return;
    }
    // A login kept by an earlier form of the app: trade the book-service
    // identity for an account cookie.
    const std::string passId = std::to_string(folivoPassId());
    const Text access = RCBookManager::access();
    if (passId.empty() || isEmpty(access)) {
        alert(kUpgradeFailed);
    } else {
        // Requests that name the account wait for the cookie this brings.
        beginCookieRenewal();
        QENUserCenterNetwork::upgradeAuthorizeWithPassID(
            passId, access,
            [this](const Value& reply) {
                if (codeIs(reply, QENUserCenterNetwork::kCodeSuccess))
                    autoLoginFromUserCenterWithCookie(cookieOf(reply));
                else
                    alert(message(reply));
                endCookieRenewal();
            },
            [this](const QENUserCenterNetwork::Failure&) { endCookieRenewal(); });
    }
    call(block);
}

void DUVOApplication::autoLoginFromUserCenterWithCookie(const Text& cookie)
{
    if (isEmpty(cookie)) {
        alert(kAutoLoginFailed);
        return;
    }
    // The service revokes the cookie it renews: requests that name the
    // account wait for the renewed one (withAccountCookie).
    beginCookieRenewal();
    QENUserCenterNetwork::autoLogInWithCookie(
        cookie,
        [this](const Value& reply) {
            if (codeIs(reply, QENUserCenterNetwork::kCodeSuccess)) {
                const Text renewed = cookieOf(reply);
                if (!isEmpty(renewed)) {
                    if (auto current = user())
                        current->cookie = renewed;
                }
                endCookieRenewal();
                syncDeruRavaUserCenterWithCookie(renewed, nullptr);
                syncWithUserCenterWithCookie(renewed);
                return;
            }
            endCookieRenewal();
            alert(message(reply));
            if (codeIs(reply, QENUserCenterNetwork::kCodeCookieInvalid))
                selectLoginVCtrlToLogin();
        },
        [this](const QENUserCenterNetwork::Failure& failure) {
            endCookieRenewal();
            alert(failure.message);
        });
}

void DUVOApplication::syncDeruRavaUserCenterWithCookie(const Text& cookie, LoginBlock block)
{
    if (isEmpty(cookie))
        return;
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::syncUserInfoWithCookie(cookie),
        [this, block](std::shared_ptr<DUVOResponse> response) { autoLoginResponse(*response, block); });
}

void DUVOApplication::autoLoginResponse(const DUVOResponse& response, LoginBlock block)
{
    if (response.retCode() == 1) {
        m_loginFlag = 0;
        (void)saveDataWithResponse(response); // logged; the restore has no one to tell
        setFDUserInfo();
    } else if (response.retCode() == 0) {
        m_loginFlag = 0;
        handleServerError(response.errorCode());
    } else if (m_loginFlag < kMaxRetries) {
        ++m_loginFlag;
        // Each try renews the account cookie again, so a service that does not
        // answer is tried less and less often rather than at once.
        const double delay = std::min(
            kRenewalRetryLongest, kRenewalRetryFirst * static_cast<double>(1 << (m_loginFlag - 1)));
        foundation::dispatchAfter(
            delay, foundation::Queue::main(), [this, block] { userCenterAutoLogin(block); });
    }
}

void DUVOApplication::syncWithUserCenterWithCookie(const Text& cookie)
{
    if (isEmpty(cookie))
        return;
    QENUserCenterNetwork::getUserInfoWithCookie(
        cookie,
        [this](const Value& reply) {
            if (!codeIs(reply, QENUserCenterNetwork::kCodeSuccess))
                return;
            auto current = user();
            if (!current)
                return;
            const Value data = reply.contains("data") ? reply["data"] : Value();
            current->phone = ValueReading::textForKey(data, "phone");
            current->email = ValueReading::textForKey(data, "email");
            current->username = ValueReading::textForKey(data, "username");
            auto& info = QENUserInfo::sharedInstance();
            info.phone = current->phone;
            info.email = current->email;
            info.username = current->username;
            persistentUser();
        },
        nullptr);
}

bool DUVOApplication::saveDataWithResponse(const DUVOResponse& response)
{
    User other = response.user();
    auto current = user();
    other.token = current ? current->token : std::nullopt;
    persistentLoginedUserFromDeruRavaCenter(other, response.balanceAsked());
    return setKeyChainData(response);
}

void DUVOApplication::persistentLoginedUserFromDeruRavaCenter(
    const User& other, const UserBalance::Asked& asked)
{
    auto current = user();
    const bool sameAccount = current && current->passid == other.passid;
    if (!current) {
        current = std::make_shared<User>(other);
        setUser(current);
    }
    const std::int64_t shown = current->currency_total;
    current->updateFromDeruRavaUserCenter(other);
    // The balance alone follows the rule every balance does: a reply that
    // crossed a newer balance of this account on the way puts back none.
    current->currency_total = shown;
    if (sameAccount)
        (void)UserBalance::take(asked, other.currency_total);
    else
        UserBalance::adopt(other.currency_total);
    UserInfoManager::updateUser(*current);
    announceUserChange();
}

void DUVOApplication::persistentLoginedUserFromUserCenter(const User& other)
{
    auto current = user();
    if (!current) {
        current = std::make_shared<User>(other);
        setUser(current);
    }
    current->updateFromUserCenterUser(other);
    UserInfoManager::updateUser(*current);
    announceUserChange();
}

void DUVOApplication::persistentUser()
{
    if (auto current = user()) {
        UserInfoManager::updateUser(*current);
        announceUserChange();
    }
}

bool DUVOApplication::setKeyChainData(const DUVOResponse& response)
{
    const Value* object = response.objectData();
    if (!object || !object->contains("data") || !(*object)["data"].is_object())
        return true;
    const Value& data = (*object)["data"];
    auto present = [&](const char* key) { return data.contains(key) && !data[key].is_null(); };
    bool kept = true;
    if (present("token"))
        kept = setFolivoToken(ValueReading::textForKey(data, "token")) && kept;
    if (present("passid"))
        kept = setFolivoPassId(ValueReading::integerForKey(data, "passid")) && kept;
    if (present("is_auto_register"))
        kept = setIs_auto_register(ValueReading::integerForKey(data, "is_auto_register")) && kept;
    return kept;
}

void DUVOApplication::selectLoginVCtrlToLogin()
{
    setSelectLoginStyle(SelectLoginPresented);
    auto window = ui::Application::shared().keyWindow();
    LoginModuleAction::sharedAction().loginOrRegisterWithBaseViewController(
        window ? window->rootViewController() : nullptr, true, true, [](bool) {});
}
