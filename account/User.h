// User is the record of the logged-in (or anonymously registered) reader: the
// book-service identity, the account-service identity, coin balances, VIP state
// and badge counters. It is a plain value; the session holds the current one
// and changes it in place on the main thread.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class User {
public:
    // The book-service reply keys read by initWithData, in declaration order.
    static constexpr const char* kStaus = "staus";
    static constexpr const char* kMessage = "message";
    static constexpr const char* kToken = "token";
    static constexpr const char* kPassid = "passid";
    static constexpr const char* kUsername = "username";
    static constexpr const char* kNickname = "nickname";
    static constexpr const char* kGender = "gender";
    static constexpr const char* kCurrencyRecharge = "currency_recharge";
    static constexpr const char* kCurrencyGive = "currency_give";
    static constexpr const char* kCurrencyTotal = "currency_total";
    static constexpr const char* kCheckin = "checkin";
    static constexpr const char* kIsAutoRegister = "is_auto_register";
    static constexpr const char* kPropmt = "propmt";
    static constexpr const char* kUuid = "uuid";
    static constexpr const char* kIsPayment = "is_payment";
    static constexpr const char* kRegTime = "reg_time";
    static constexpr const char* kExp = "exp";
    static constexpr const char* kVipExpireTime = "vip_expire_time";
    static constexpr const char* kVipStatus = "vip_status";
    static constexpr const char* kPhoneReward = "phone_reward";
    // What a missing expiry reads as, as the record has always shown it.
    static constexpr const char* kMissingText = "(null)";

    // A record of zeros and nothing.
    User() = default;
    // Filled from a book-service "data" dictionary; anything that is not an
    // object gives the empty record (with the missing expiry text).
    static User initWithData(const foundation::Value& data);

    // The keyed archive an earlier form of the app kept: a dictionary of 16
    // keys (the book-service fields up to "reg_time"). Anything that is not a
    // dictionary reads as no record.
    static std::optional<User> initWithCoder(const foundation::Value& archive);
    foundation::Value encodeWithCoder() const;

    // Takes the book-service fields of `other` (every field initWithData reads
    // but the user name); the account-service fields stay.
    void updateFromDeruRavaUserCenter(const User& other);
    // Takes the account-service fields of `other`: cookie, user name, phone,
    // e-mail, pass id and the anonymous flag.
    void updateFromUserCenterUser(const User& other);

    friend bool operator==(const User&, const User&) = default;

    std::int64_t staus = 0;
    std::int64_t message = 0;
    std::optional<std::string> token;
    std::int64_t passid = 0;
    std::optional<std::string> username;
    std::optional<std::string> nickname;
    std::int64_t gender = 0;
    std::int64_t currency_recharge = 0;
    std::int64_t currency_give = 0;
    std::int64_t currency_total = 0;
    std::int64_t checkin = 0;
    std::int64_t is_auto_register = 0;
    std::int64_t propmt = 0;
    std::optional<std::string> uuid;
    std::int64_t is_payment = 0;
    std::int64_t reg_time = 0;
    std::optional<std::string> exp;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> cookie;
    std::optional<std::string> vip_expire_time;
    std::int64_t vip_status = 0;
    std::int64_t phone_reward = 0;
    std::optional<std::string> avatarURL;
};
