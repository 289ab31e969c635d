/*
 * Builds, archives and merges the account record. A record starts either from a service reply,
 * where amounts are read strictly, or from an archive that encodeWithCoder wrote earlier. Two
 * update methods then copy different sets of fields from another record into this one, so that
 * data from two sources can live in one User. Both sets include passid and is_auto_register, so
 * for those the later update wins.
 */
#include "account/User.h"

#include "platform/foundation/ValueReading.h"

using foundation::ValueReading;

namespace {

// Ids, balances, counts and times: a whole number from 0 up, else none (0),
// logged; a junk "12abc", 3.5, -5 or 1e20 is no amount, never its first digits.
std::int64_t amountForKey(const foundation::Value& data, const char* key)
{
    return foundation::exactAmountForKey(data, key).value_or(0);
}

} // namespace

// Does not set cookie, phone or email; those reach a record through updateFromUserCenterUser. Ids,
// balances and times go through amountForKey, so a balance of "12abc" becomes 0, while flags and
// states use the plain integer reading.
User User::initWithData(const foundation::Value& data)
{
    User user;
    user.staus = ValueReading::integerForKey(data, kStaus);
    user.message = amountForKey(data, kMessage);
    user.token = ValueReading::textForKey(data, kToken);
    user.passid = amountForKey(data, kPassid);
    user.username = ValueReading::textForKey(data, kUsername);
    user.nickname = ValueReading::textForKey(data, kNickname);
    user.gender = ValueReading::integerForKey(data, kGender);
    user.currency_recharge = amountForKey(data, kCurrencyRecharge);
    user.currency_give = amountForKey(data, kCurrencyGive);
    user.currency_total = amountForKey(data, kCurrencyTotal);
    user.checkin = ValueReading::integerForKey(data, kCheckin);
    user.is_auto_register = ValueReading::integerForKey(data, kIsAutoRegister);
    user.propmt = ValueReading::integerForKey(data, kPropmt);
    user.uuid = ValueReading::textForKey(data, kUuid);
    user.is_payment = ValueReading::integerForKey(data, kIsPayment);
    user.reg_time = amountForKey(data, kRegTime);
    user.exp = ValueReading::textForKey(data, kExp);
    // Always a text: the value's own text, or the missing-object text.
    user.vip_expire_time = ValueReading::textForKey(data, kVipExpireTime).value_or(kMissingText);
    user.vip_status = ValueReading::integerForKey(data, kVipStatus);
    user.phone_reward = ValueReading::integerForKey(data, kPhoneReward);
    return user;
}

// Reads back the sixteen keys that encodeWithCoder writes. The fields exp, vip_expire_time,
// vip_status and phone_reward are not among them, so a restored record has their initial values
// until a reply fills them. Anything but an object gives no record at all.
std::optional<User> User::initWithCoder(const foundation::Value& archive)
{
    if (!archive.is_object())
        return std::nullopt;
    User user;
    user.staus = ValueReading::integerForKey(archive, kStaus);
    user.message = ValueReading::integerForKey(archive, kMessage);
    user.token = ValueReading::textForKey(archive, kToken);
    user.passid = ValueReading::integerForKey(archive, kPassid);
    user.username = ValueReading::textForKey(archive, kUsername);
    user.nickname = ValueReading::textForKey(archive, kNickname);
    user.gender = ValueReading::integerForKey(archive, kGender);
    user.currency_recharge = ValueReading::integerForKey(archive, kCurrencyRecharge);
    user.currency_give = ValueReading::integerForKey(archive, kCurrencyGive);
    user.currency_total = ValueReading::integerForKey(archive, kCurrencyTotal);
    user.checkin = ValueReading::integerForKey(archive, kCheckin);
    user.is_auto_register = ValueReading::integerForKey(archive, kIsAutoRegister);
    user.propmt = ValueReading::integerForKey(archive, kPropmt);
    user.uuid = ValueReading::textForKey(archive, kUuid);
    user.is_payment = ValueReading::integerForKey(archive, kIsPayment);
    user.reg_time = ValueReading::integerForKey(archive, kRegTime);
    return user;
}

// Uses the same key constants as initWithCoder; a field added here must be added there too, or it
// is lost on restore.
foundation::Value User::encodeWithCoder() const
{
    foundation::Value archive = foundation::Value::object();
    // A missing text leaves its key out instead of storing an empty string, so the archive keeps
    // "none" and "empty" apart.
    auto text = [&](const char* key, const std::optional<std::string>& value) {
        if (value)
            archive[key] = *value;
    };
    archive[kStaus] = staus;
    archive[kMessage] = message;
    text(kToken, token);
    archive[kPassid] = passid;
    text(kUsername, username);
    text(kNickname, nickname);
    archive[kGender] = gender;
    archive[kCurrencyRecharge] = currency_recharge;
    archive[kCurrencyGive] = currency_give;
    archive[kCurrencyTotal] = currency_total;
    archive[kCheckin] = checkin;
    archive[kIsAutoRegister] = is_auto_register;
    archive[kPropmt] = propmt;
    text(kUuid, uuid);
    archive[kIsPayment] = is_payment;
    archive[kRegTime] = reg_time;
    return archive;
}

// Copies what initWithData reads except username, and leaves cookie, phone and email as they were.
// Missing texts are copied as well, so a token absent in `other` clears the one held here.
void User::updateFromDeruRavaUserCenter(const User& other)
{
    staus = other.staus;
    message = other.message;
    token = other.token;
    passid = other.passid;
    nickname = other.nickname;
    gender = other.gender;
    currency_recharge = other.currency_recharge;
    currency_give = other.currency_give;
    currency_total = other.currency_total;
    checkin = other.checkin;
    is_auto_register = other.is_auto_register;
    propmt = other.propmt;
    uuid = other.uuid;
    is_payment = other.is_payment;
    reg_time = other.reg_time;
    exp = other.exp;
    vip_expire_time = other.vip_expire_time;
    vip_status = other.vip_status;
    phone_reward = other.phone_reward;
}

// Brings in the fields the other update leaves alone, cookie, username, phone and email, plus the
// two they share. Balances, token and VIP state stay untouched. Here too a missing text in `other`
// overwrites the current one.
void User::updateFromUserCenterUser(const User& other)
{
    cookie = other.cookie;
    username = other.username;
    phone = other.phone;
    email = other.email;
    passid = other.passid;
    is_auto_register = other.is_auto_register;
}
