/*
 * Checks how a User is filled from a reply, merged from another User and carried through its
 * archive. The cases work on values in memory, with no service or store behind them. Parsing is
 * tested for mixed types, unusable amounts and absent members. The merge and archive cases start
 * from one fully filled record and compare whole users, so a field that is wrongly copied or lost
 * shows up as well as the expected ones.
 */
#include "account/User.h"

#include <gtest/gtest.h>

using foundation::Value;

TEST(UserTest, initWithDataReadsNumbersAndNumericTextsAlike)
{
    // Mixes numbers, numeric texts, a whole float, a boolean and a null, because a member may come
    // in any of these forms.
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
    // A null number reads as 0, just as an absent one does.
    EXPECT_EQ(user.propmt, 0);
    EXPECT_EQ(user.reg_time, 1700000000);
    // The expiry time is kept as text, so the number 1700086400 arrives as its digits.
    EXPECT_EQ(user.vip_expire_time, "1700086400");
    EXPECT_EQ(user.vip_status, 1);
    // Phone and e-mail are present in the data above and still stay unset, like the cookie.
    EXPECT_EQ(user.phone, std::nullopt);
    EXPECT_EQ(user.email, std::nullopt);
    EXPECT_EQ(user.cookie, std::nullopt);
    EXPECT_EQ(user.avatarURL, std::nullopt);
}

// Ids, balances, counts and times are whole numbers from 0 up: junk text, a
// fraction, a negative or an out-of-range value is no amount (0), never its
// leading digits or a cast.
TEST(UserTest, amountsThatAreNoWholeNumberReadAsNone)
{
    // Each entry is JSON source, so the inner quotes make a text and their absence a number.
    // 9223372036854775808 is one more than a signed 64-bit integer can hold. A boolean is no
    // amount either, although checkin reads true as 1.
    const char* values[]
        = { R"("12abc")", R"(" 12")", "3.5", "-5", "1e20", "9223372036854775808", "true", R"("-3")", "[12]" };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        Value data = Value::object();
        for (const char* key : { User::kPassid, User::kCurrencyRecharge, User::kCurrencyGive,
                 User::kCurrencyTotal, User::kMessage, User::kRegTime })
            data[key] = Value::parse(value);
        User user = User::initWithData(data);
        EXPECT_EQ(user.passid, 0);
        EXPECT_EQ(user.currency_recharge, 0);
        EXPECT_EQ(user.currency_give, 0);
        EXPECT_EQ(user.currency_total, 0);
        EXPECT_EQ(user.message, 0);
        EXPECT_EQ(user.reg_time, 0);
    }
    // A whole float and a numeric text still read.
    User user = User::initWithData(Value::parse(R"({"passid":"77","currency_total":120.0})"));
    EXPECT_EQ(user.passid, 77);
    EXPECT_EQ(user.currency_total, 120);
}

TEST(UserTest, missingOrNullMembersGiveZerosAndNothing)
{
    // A null, an empty dictionary, one with null members and a list must all give the same user,
    // without throwing.
    for (const Value& data : { Value(), Value::object(),
             Value { { "token", nullptr }, { "vip_expire_time", nullptr } }, Value { 1, 2 } }) {
        User user = User::initWithData(data);
        User expected;
        // The one difference from a default User: a missing expiry time becomes this text instead
        // of staying unset.
        expected.vip_expire_time = User::kMissingText;
        EXPECT_EQ(user, expected) << data.dump();
    }
}

namespace {

// Gives the fields values that differ from an empty User's, so a skipped copy breaks the
// comparison. A field added to User needs a value here too, or the merge and archive tests compare
// two defaults and notice nothing.
User everyField()
{
    User user;
    user.staus = 3;
    user.message = 4;
    user.token = "t";
    user.passid = 5;
    user.username = "u";
    user.nickname = "n";
    user.gender = 1;
    user.currency_recharge = 6;
    user.currency_give = 7;
    user.currency_total = 13;
    user.checkin = 1;
    user.is_auto_register = 1;
    user.propmt = 1;
    user.uuid = "d";
    user.is_payment = 1;
    user.reg_time = 1700000000;
    user.exp = "12";
    user.phone = "13800000000";
    user.email = "a@b.cn";
    user.cookie = "uid=1&m=100";
    user.vip_expire_time = "1700086400";
    user.vip_status = 2;
    user.phone_reward = 1;
    user.avatarURL = "http://127.0.0.1/a.jpg";
    return user;
}

} // namespace

// Each merge takes its own service's fields and leaves the other's alone.
TEST(UserTest, mergesTakeOnlyTheirServicesFields)
{
    const User other = everyField();
    User book;
    book.username = "kept";
    book.updateFromDeruRavaUserCenter(other);
    // Starts from the source and takes away what this merge must not touch: the username stays
    // "kept", and the other four stay unset as they were in the target.
    User expected = other;
    expected.username = "kept";
    expected.phone = expected.email = expected.cookie = expected.avatarURL = std::nullopt;
    EXPECT_EQ(book, expected);

    User account;
    // The source holds 13, so a 99 afterwards proves that this merge leaves the balance alone.
    account.currency_total = 99;
    account.updateFromUserCenterUser(other);
    User accountExpected;
    accountExpected.currency_total = 99;
    accountExpected.cookie = other.cookie;
    accountExpected.username = other.username;
    accountExpected.phone = other.phone;
    accountExpected.email = other.email;
    // The id and the auto-register flag are taken by both merges, so the later one decides them.
    // The avatar is taken by neither.
    accountExpected.passid = other.passid;
    accountExpected.is_auto_register = other.is_auto_register;
    EXPECT_EQ(account, accountExpected);
}

// The archive keeps its 16 fields and drops the others; a non-dictionary is no archive.
TEST(UserTest, archiveKeepsItsSixteenFields)
{
    auto back = User::initWithCoder(everyField().encodeWithCoder());
    ASSERT_TRUE(back);
    User expected = everyField();
    // Of the 24 fields filled, these six and the two numbers below are lost, which leaves 16. The
    // expiry time comes back unset here, not as the missing text that parsing a reply gives.
    expected.exp = expected.phone = expected.email = expected.cookie = expected.vip_expire_time
        = expected.avatarURL = std::nullopt;
    expected.vip_status = expected.phone_reward = 0;
    EXPECT_EQ(*back, expected);
    EXPECT_FALSE(User::initWithCoder(Value("not an archive")));
}
