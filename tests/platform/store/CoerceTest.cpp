#include "platform/store/Model.h"

#include <gtest/gtest.h>

using foundation::Value;
using store::AttributeType;
using store::coerce;

TEST(CoerceTest, numbersOutOfIntegerRangeBecomeNullInsteadOfUndefinedCasts)
{
    // A shelf reply with "word": 1e300 used to be cast to an integer anyway.
    struct Case {
        const char* json;
        Value integer;
    } cases[] = {
        { "1e300", nullptr },
        { "-1e300", nullptr },
        { "9223372036854775808.0", nullptr }, // 2^63
        { "18446744073709551615", nullptr }, // fits no signed 64-bit integer
        { "\"1e300\"", nullptr },
        { "-9.3e18", nullptr },
        { "9.2e18", 9200000000000000000 },
        { "\"12.9\"", 12 },
        { "-3.5", -3 },
    };
    for (const auto& c : cases) {
        Value value = Value::parse(c.json);
        EXPECT_EQ(coerce(AttributeType::Integer, value), c.integer) << c.json;
        EXPECT_EQ(coerce(AttributeType::Boolean, value).is_null(), c.integer.is_null()) << c.json;
    }
    EXPECT_EQ(coerce(AttributeType::Double, Value::parse("1e300")), 1e300);
}
