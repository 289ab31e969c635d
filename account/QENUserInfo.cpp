/*
 * Holds one process-wide record of the logged-in account. Replies fill it through setInfo, which
 * leaves the cookie and last login account alone. The last login account is read from the user
 * defaults at construction and written back on each save, while usermod() is worked out from the
 * cookie on every call.
 */
#include "account/QENUserInfo.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"

#include <map>

using foundation::ValueReading;

QENUserInfo& QENUserInfo::sharedInstance()
{
    static QENUserInfo info;
    return info;
}

QENUserInfo::QENUserInfo()
    : lastLoginAccount(foundation::UserDefaults::standard().stringForKey(kLastLoginAccountKey))
{
}

void QENUserInfo::setInfo(const foundation::Value& data)
{
    if (!data.is_object())
        return;
    phone = ValueReading::textForKey(data, "phone");
    email = ValueReading::textForKey(data, "email");
    username = ValueReading::textForKey(data, "username");
    // Inverted on purpose of the stored form: a reply value of 0 is kept as 1, any other number as
    // 0.
    emailStatus = ValueReading::integerForKey(data, "email_status") == 0 ? 1 : 0;
    passid = ValueReading::textForKey(data, "id");
}

void QENUserInfo::saveLastLoginAccount(const Text& account)
{
    lastLoginAccount = account;
    auto& defaults = foundation::UserDefaults::standard();
    if (account)
        defaults.setString(kLastLoginAccountKey, *account);
    else
        defaults.removeObjectForKey(kLastLoginAccountKey);
}

std::int64_t QENUserInfo::usermod() const
{
    if (!cookie)
        return 0;
    std::map<std::string, std::string> pairs;
    std::string_view rest = *cookie;
    for (;;) {
        const auto amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        // First part the key, last part the value; a piece without "=" is both.
        const auto firstEq = piece.find('=');
        const auto lastEq = piece.rfind('=');
        const std::string key(piece.substr(0, firstEq));
        const std::string value(lastEq == std::string_view::npos ? piece : piece.substr(lastEq + 1));
        // A repeated key keeps its last value: "m=1&m=300" gives 300.
        pairs[key] = value;
        if (amp == std::string_view::npos)
            break;
        // Steps past the "&" too; a trailing one leaves an empty last piece, which is stored under
        // an empty key.
        rest.remove_prefix(amp + 1);
    }
    auto found = pairs.find("m");
    return found == pairs.end() ? 0 : ValueReading::integerValue(foundation::Value(found->second));
}
