// QENUserInfo is the account module's view of the logged-in account: cookie,
// pass id, user name, phone, e-mail and its state, and the account name typed
// at the last login (kept in a user default, so it survives restarts). The
// other fields live for the process only. Main thread only.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class QENUserInfo {
public:
    using Text = std::optional<std::string>;

    static constexpr const char* kLastLoginAccountKey = "a5733a3986daafbce23797420285b676";
    // The value of "m" in the cookie for an account that has no password yet.
    static constexpr std::int64_t kUsermodNoPassword = 300;

    static QENUserInfo& sharedInstance();

    // Copies the account-information reply's "data"; a non-object changes nothing.
    void setInfo(const foundation::Value& data);
    void saveLastLoginAccount(const Text& account);

    // The value "m" of the cookie's "&"-separated pairs; 0 without one.
    std::int64_t usermod() const;
    // Kept, never read back: usermod() always reads the cookie.
    void setUsermod(std::int64_t value) { m_usermod = value; }

    Text email;
    Text phone;
    Text username;
    Text cookie;
    Text passid;
    std::int64_t emailStatus = 0;
    Text lastLoginAccount;

private:
    QENUserInfo();
    std::int64_t m_usermod = 0;
};
