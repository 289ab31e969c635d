/*
 * Reads login replies and carries an accepted login through to the delegate. loggedIn stores the
 * cookie, fetches the user information with it, and publishes the result only if no newer login
 * has finished meanwhile. That order is checked twice, on entry and after the fetch, because
 * replies of several attempts can interleave.
 */
#include "accountscreens/QENLoginSteps.h"

#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"

#include <algorithm>

using foundation::Value;
using foundation::ValueReading;

std::int64_t QENLoginSteps::code(const Value& reply) { return ValueReading::integerForKey(reply, "code"); }

std::string QENLoginSteps::message(const Value& reply)
{
    return ValueReading::textForKey(reply, "msg").value_or(std::string());
}

std::optional<std::string> QENLoginSteps::cookieOfReply(const Value& reply)
{
    const Value* data = ValueReading::member(reply, "data");
    const Value* cookie = data ? ValueReading::member(*data, "I") : nullptr;
    // The type is tested before get_ref, which throws on a value that is not a string.
    if (!cookie || !cookie->is_string() || cookie->get_ref<const std::string&>().empty())
        return std::nullopt;
    return cookie->get<std::string>();
}

void QENLoginSteps::loggedIn(LoginSequence::Attempt attempt, const Value& reply,
    const std::optional<std::string>& account, std::weak_ptr<QENUserCenterProtocol> delegate,
    std::function<void(const std::string&)> showFailure)
{
    if (LoginSequence::shared().isOutdated(attempt)) {
        foundation::Log::info("Login: a newer login has finished; this reply changes nothing");
        return;
    }
    auto& info = QENUserInfo::sharedInstance();
    // Without a cookie the new account cannot be used: the session's cookie and
    // the remembered account stay those of the account kept.
    auto cookie = cookieOfReply(reply);
    if (!cookie) {
        foundation::Log::warning("Login: the service accepted a login without a cookie");
        // Queued, not called directly, so this message appears after whatever the caller shows for
        // the reply itself.
        foundation::Queue::main().async([showFailure] {
            if (showFailure)
                showFailure(kNoCookieMessage);
        });
        return;
    }
    // Stored before the fetch, which passes this cookie on.
    info.cookie = cookie;
    // No account name means that the previously remembered one stays.
    if (account)
        info.saveLastLoginAccount(account);
    QENUserCenterNetwork::getUserInfoWithCookie(
        info.cookie,
        [attempt, reply, cookie, account, delegate](const Value& userInfo) {
            // finish both tests and claims the place. If attempt 1 is still fetching when attempt
            // 2 finishes, attempt 1 stops here and its data is dropped.
            if (!LoginSequence::shared().finish(attempt)) {
                foundation::Log::info("Login: a newer login has finished; this reply changes nothing");
                return;
            }
            // An older login's reply may have landed since this one's: the
            // login finishing now is the account.
            auto& info = QENUserInfo::sharedInstance();
            // Written again because another attempt may have replaced it during the fetch; cookie,
            // account and information must belong to the same login.
            info.cookie = cookie;
            if (account)
                info.saveLastLoginAccount(account);
            const Value* data = ValueReading::member(userInfo, "data");
            // Without "data" an empty value is stored, so the previous account's information does
            // not remain.
            info.setInfo(data ? *data : Value());
            // The delegate is told last, when it can already read the new account from
            // QENUserInfo. It may be gone by now, or not take this call.
            auto target = delegate.lock();
            if (target && target->respondsToLoginFinished())
                target->loginFinished(reply);
        },
        [showFailure](const QENUserCenterNetwork::Failure& failure) {
            if (showFailure)
                showFailure(failure.message);
        });
}

std::string QENLoginSteps::withoutSpaces(const std::string& text)
{
    std::string result = text;
    // remove moves the kept characters forward and erase cuts off the rest: "12 34 5" becomes
    // "12345". Tabs and other white space stay.
    result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
    return result;
}
