#include "platform/foundation/ValueReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using foundation::checkedInteger;
using foundation::Value;
using foundation::ValueReading;

TEST(CheckedIntegerTest, numbersOutOfRangeAreNoNumberInsteadOfUndefinedCasts)
{
    using I32 = std::optional<std::int32_t>;
    using I64 = std::optional<std::int64_t>;
    using U32 = std::optional<std::uint32_t>;
    EXPECT_EQ(checkedInteger<std::int32_t>(9e18), I32());
    EXPECT_EQ(checkedInteger<std::int32_t>(2147483647.9), I32(2147483647));
    EXPECT_EQ(checkedInteger<std::int32_t>(2147483648.0), I32());
    EXPECT_EQ(checkedInteger<std::int32_t>(-2147483648.5), I32(-2147483647 - 1));
    EXPECT_EQ(checkedInteger<std::int32_t>(-2147483649.0), I32());
    EXPECT_EQ(checkedInteger<std::int32_t>(-7.9), I32(-7));
    EXPECT_EQ(checkedInteger<std::int64_t>(1e300), I64());
    EXPECT_EQ(checkedInteger<std::int64_t>(9223372036854775808.0), I64()); // 2^63
    EXPECT_EQ(
        checkedInteger<std::int64_t>(-9223372036854775808.0), I64(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(checkedInteger<std::int64_t>(std::nan("")), I64());
    EXPECT_EQ(checkedInteger<std::int64_t>(-INFINITY), I64());
    EXPECT_EQ(checkedInteger<std::uint32_t>(-1.0), U32());
    EXPECT_EQ(checkedInteger<std::uint32_t>(-0.5), U32(0));
    EXPECT_EQ(checkedInteger<std::int32_t>(std::int64_t { 1 } << 40), I32());

    // JSON numbers of every kind; anything else is no number.
    EXPECT_EQ(checkedInteger<std::int32_t>(Value::parse("9e18")), I32());
    EXPECT_EQ(checkedInteger<std::int64_t>(Value::parse("18446744073709551615")), I64());
    EXPECT_EQ(checkedInteger<std::int64_t>(Value::parse("-12")), I64(-12));
    EXPECT_EQ(checkedInteger<std::int64_t>(Value("12")), I64());

    // ValueReading reads an out-of-range number or numeric text as no number: 0.
    EXPECT_EQ(ValueReading::integerValue(Value::parse("1e300")), 0);
    EXPECT_EQ(ValueReading::integerValue(Value("99999999999999999999")), 0);
    EXPECT_EQ(ValueReading::integerValue(Value::parse("1e18")), 1000000000000000000);
    EXPECT_EQ(ValueReading::integerValue(Value("-42x")), -42);
}
