#include "account/User.h"

#include "platform/foundation/ValueReading.h"

using foundation::ValueReading;

User User::initWithData(const foundation::Value& data)
{
    User user;
    user.staus = ValueReading::integerForKey(data, kStaus);
    user.message = ValueReading::integerForKey(data, kMessage);
    user.token = ValueReading::textForKey(data, kToken);
    user.passid = ValueReading::integerForKey(data, kPassid);
    user.username = ValueReading::textForKey(data, kUsername);
    user.nickname = ValueReading::textForKey(data, kNickname);
    user.gender = ValueReading::integerForKey(data, kGender);
    user.currency_recharge = ValueReading::integerForKey(data, kCurrencyRecharge);
    user.currency_give = ValueReading::integerForKey(data, kCurrencyGive);
    user.currency_total = ValueReading::integerForKey(data, kCurrencyTotal);
    user.checkin = ValueReading::integerForKey(data, kCheckin);
    user.is_auto_register = ValueReading::integerForKey(data, kIsAutoRegister);
    user.propmt = ValueReading::integerForKey(data, kPropmt);
    user.uuid = ValueReading::textForKey(data, kUuid);
    user.is_payment = ValueReading::integerForKey(data, kIsPayment);
    user.reg_time = ValueReading::integerForKey(data, kRegTime);
    user.exp = ValueReading::textForKey(data, kExp);
    // Always a text: the value's own text, or the missing-object text.
    user.vip_expire_time = ValueReading::textForKey(data, kVipExpireTime).value_or(kMissingText);
    user.vip_status = ValueReading::integerForKey(data, kVipStatus);
    user.phone_reward = ValueReading::integerForKey(data, kPhoneReward);
    return user;
}
