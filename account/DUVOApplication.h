// DUVOApplication is the process-wide login session: the current User and the
// book-service identity (pass id, token, anonymous flag) kept in the keychain.
// The keychain items win over the record's fields; a missing item is filled
// from the record the first time it is read. Tokens are never logged.
#pragma once

#include "account/User.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class DUVOApplication {
public:
    static constexpr const char* kFolivoPassIdItem = "folivoPassId";
    static constexpr const char* kFolivoTokenItem = "folivoToken";
    static constexpr const char* kIsAutoRegisterItem = "folivoIs_auto_register";

    // Where a recharge was started; the recharge pages leave by it.
    enum RechargeStyle {
        RechargeFromUserCenter = 0,
        RechargeFromReader = 1,
        RechargeFromPush = 2,
        RechargeFromVipPurchase = 3
    };

    static DUVOApplication& sharedApplication();

    // The current user; nullptr until a registration or login succeeded.
    std::shared_ptr<User> user() const;
    void setUser(std::shared_ptr<User> user);

    // Keychain-backed identity. With the item missing, the user's field is
    // answered and stored as decimal text (the token only when it exists).
    std::int64_t folivoPassId();
    void setFolivoPassId(std::int64_t passId);
    std::optional<std::string> folivoToken();
    void setFolivoToken(const std::optional<std::string>& token);
    std::int64_t is_auto_register();
    void setIs_auto_register(std::int64_t isAutoRegister);

    int rechargeStyle() const;
    void setRechargeStyle(int style);

private:
    DUVOApplication() = default;
    std::int64_t integerItem(const char* item, std::int64_t User::*field);

    mutable std::mutex m_mutex;
    std::shared_ptr<User> m_user;
    int m_rechargeStyle = 0;
};
