#include "account/User.h"

#include <gtest/gtest.h>

using foundation::Value;

TEST(UserTest, initWithDataReadsNumbersAndNumericTextsAlike)
{
    Value data = {
        { "staus", 3 }, { "message", "2" }, { "token", "abc" }, { "passid", "123" }, { "username", "u" },
        { "nickname", "读者" }, { "gender", 1.0 }, { "currency_recharge", 10 }, { "currency_give", 5 },
        { "currency_total", "15" }, { "checkin", true }, { "is_auto_register", 1 }, { "propmt", nullptr },
        { "uuid", "dev" }, { "is_payment", 0 }, { "reg_time", 1700000000 }, { "exp", "12" },
        { "vip_expire_time", 1700086400 }, { "vip_status", "1" }, { "phone_reward", 1 },
        { "phone", "13800000000" }, { "email", "a@b" }, { "cookie", "I=x" }, // never taken from this reply
    };
    User user = User::initWithData(data);
    EXPECT_EQ(user.staus, 3);
    EXPECT_EQ(user.message, 2);
    EXPECT_EQ(user.token, "abc");
    EXPECT_EQ(user.passid, 123);
    EXPECT_EQ(user.nickname, "读者");
    EXPECT_EQ(user.gender, 1);
    EXPECT_EQ(user.currency_total, 15);
    EXPECT_EQ(user.checkin, 1);
    EXPECT_EQ(user.propmt, 0);
    EXPECT_EQ(user.reg_time, 1700000000);
    EXPECT_EQ(user.vip_expire_time, "1700086400");
    EXPECT_EQ(user.vip_status, 1);
    EXPECT_EQ(user.phone, std::nullopt);
    EXPECT_EQ(user.email, std::nullopt);
    EXPECT_EQ(user.cookie, std::nullopt);
    EXPECT_EQ(user.avatarURL, std::nullopt);
}

TEST(UserTest, missingOrNullMembersGiveZerosAndNothing)
{
    for (const Value& data : { Value(), Value::object(),
             Value { { "token", nullptr }, { "vip_expire_time", nullptr } }, Value { 1, 2 } }) {
        User user = User::initWithData(data);
        User expected;
        expected.vip_expire_time = User::kMissingText;
        EXPECT_EQ(user, expected) << data.dump();
    }
}
