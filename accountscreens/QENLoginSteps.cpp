#include "accountscreens/QENLoginSteps.h"

#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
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
    return data ? ValueReading::textForKey(*data, "I") : std::nullopt;
}

void QENLoginSteps::loggedIn(const Value& reply, const std::optional<std::string>& account,
    std::weak_ptr<QENUserCenterProtocol> delegate, std::function<void(const std::string&)> showFailure)
{
    auto& info = QENUserInfo::sharedInstance();
    // A reply that names no cookie leaves the session's as it was.
    if (auto cookie = cookieOfReply(reply); cookie && !cookie->empty())
        info.cookie = std::move(cookie);
    if (account)
        info.saveLastLoginAccount(account);
    QENUserCenterNetwork::getUserInfoWithCookie(
        info.cookie,
        [reply, delegate](const Value& userInfo) {
            const Value* data = ValueReading::member(userInfo, "data");
            QENUserInfo::sharedInstance().setInfo(data ? *data : Value());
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
    result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
    return result;
}
