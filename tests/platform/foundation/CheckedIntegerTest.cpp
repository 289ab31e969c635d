/*
 * Pins down how numbers and texts become integers, through conversions that differ in what they do
 * with bad input. checkedInteger cuts off a fraction and gives nullopt when out of range.
 * exactInteger also refuses a number with a fraction, and takes text only as its IntegerText rule
 * allows. leadingInteger reads the start of a text and stops at the 64-bit limits, and
 * ValueReading::integerValue falls back to 0. Many inputs sit right at a type's limit, where a
 * plain cast from a float just outside would be undefined.
 */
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
    // The range applies to the value after its fraction is cut off: 2147483647.9 becomes the
    // highest int32, while 2147483648.0 is one too many.
    EXPECT_EQ(checkedInteger<std::int32_t>(2147483647.9), I32(2147483647));
    EXPECT_EQ(checkedInteger<std::int32_t>(2147483648.0), I32());
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    EXPECT_EQ(checkedInteger<std::int32_t>(-2147483648.5), I32(-2147483647 - 1));
    EXPECT_EQ(checkedInteger<std::int32_t>(-2147483649.0), I32());
    EXPECT_EQ(checkedInteger<std::int32_t>(-7.9), I32(-7));
    EXPECT_EQ(checkedInteger<std::int64_t>(1e300), I64());
    // A double can't hold 2^63 - 1, and the nearest one is 2^63 itself. A comparison with the
    // int64 maximum turned into a double would therefore let this value through. At the low end
    // -2^63 is exact and in range.
    EXPECT_EQ(checkedInteger<std::int64_t>(9223372036854775808.0), I64()); // 2^63
    EXPECT_EQ(
        checkedInteger<std::int64_t>(-9223372036854775808.0), I64(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(checkedInteger<std::int64_t>(std::nan("")), I64());
    EXPECT_EQ(checkedInteger<std::int64_t>(-INFINITY), I64());
    EXPECT_EQ(checkedInteger<std::uint32_t>(-1.0), U32());
    // Cutting off the fraction gives zero, so this fits an unsigned type although the input is
    // negative.
    EXPECT_EQ(checkedInteger<std::uint32_t>(-0.5), U32(0));
    EXPECT_EQ(checkedInteger<std::int32_t>(std::int64_t { 1 } << 40), I32());

    // JSON numbers of every kind; anything else is no number.
    EXPECT_EQ(checkedInteger<std::int32_t>(Value::parse("9e18")), I32());
    // This is 2^64 - 1, which fits only an unsigned 64-bit integer; it must not wrap round to -1.
    EXPECT_EQ(checkedInteger<std::int64_t>(Value::parse("18446744073709551615")), I64());
    EXPECT_EQ(checkedInteger<std::int64_t>(Value::parse("-12")), I64(-12));
    // Text is refused even when it holds only digits, unlike in integerValue below.
    EXPECT_EQ(checkedInteger<std::int64_t>(Value("12")), I64());

    // ValueReading reads an out-of-range number or numeric text as no number: 0.
    EXPECT_EQ(ValueReading::integerValue(Value::parse("1e300")), 0);
    EXPECT_EQ(ValueReading::integerValue(Value("99999999999999999999")), 0);
    // The exponent form is accepted, since 10^18 lies below 2^63 (about 9.22 * 10^18) and a double
    // holds it exactly.
    EXPECT_EQ(ValueReading::integerValue(Value::parse("1e18")), 1000000000000000000);
    EXPECT_EQ(ValueReading::integerValue(Value("-42x")), -42);
}

TEST(CheckedIntegerTest, exactIntegerTakesWholeNumbersInRangeAndRefusesTheRest)
{
    using foundation::exactInteger;
    using foundation::IntegerText;
    using I64 = std::optional<std::int64_t>;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        Value value;
        // Refused takes no text at all, Whole needs the entire text to be the integer, and Leading
        // ignores what follows the digits. So " 12abc" gives nullopt, nullopt and 12. Empty braces
        // in the table mean nullopt.
        I64 refused, whole, leading; // the answer under each text rule
    };
    // Text beyond the range is nullopt even under Leading, where leadingInteger would give the
    // nearest limit instead. The limits appear as integer, float and text, so that each form is
    // checked at its edge.
    const Case cases[] = {
        { "integer", Value::parse("12"), 12, 12, 12 },
        { "float without a fraction", Value::parse("12.0"), 12, 12, 12 },
        { "float with a fraction", Value::parse("12.5"), {}, {}, {} },
        { "large float", Value::parse("1e20"), {}, {}, {} },
        { "large negative float", Value::parse("-1e20"), {}, {}, {} },
        { "NaN", Value(std::nan("")), {}, {}, {} },
        { "infinity", Value(-INFINITY), {}, {}, {} },
        { "NaN as text", Value("NaN"), {}, {}, {} },
        { "highest", Value::parse("9223372036854775807"), max, max, max },
        { "one above the highest", Value::parse("9223372036854775808"), {}, {}, {} },
        { "lowest", Value::parse("-9223372036854775808"), min, min, min },
        { "2^63 as a float", Value::parse("9223372036854775808.0"), {}, {}, {} },
        { "-2^63 as a float", Value::parse("-9223372036854775808.0"), min, min, min },
        { "text", Value("12"), {}, 12, 12 },
        { "signed text", Value("-12"), {}, -12, -12 },
        { "highest as text", Value("9223372036854775807"), {}, max, max },
        { "lowest as text", Value("-9223372036854775808"), {}, min, min },
        { "one above the highest as text", Value("9223372036854775808"), {}, {}, {} },
        { "one below the lowest as text", Value("-9223372036854775809"), {}, {}, {} },
        { "20-digit text", Value("99999999999999999999"), {}, {}, {} },
        { "20-digit text after blanks", Value(" 99999999999999999999x"), {}, {}, {} },
        { "text with blanks and a tail", Value(" 12abc"), {}, {}, 12 },
        { "fraction as text", Value("12.5"), {}, {}, 12 },
        { "text without digits", Value("-"), {}, {}, {} },
        { "empty text", Value(""), {}, {}, {} },
        { "boolean", Value(true), {}, {}, {} },
        { "null", Value(), {}, {}, {} },
        { "array", Value::parse("[12]"), {}, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exactInteger<std::int64_t>(c.value, IntegerText::Refused), c.refused);
        EXPECT_EQ(exactInteger<std::int64_t>(c.value, IntegerText::Whole), c.whole);
        EXPECT_EQ(exactInteger<std::int64_t>(c.value, IntegerText::Leading), c.leading);
    }

    // The target type's range, not only the 64-bit one.
    using I32 = std::optional<std::int32_t>;
    EXPECT_EQ(exactInteger<std::int32_t>(Value::parse("2147483647"), IntegerText::Refused), I32(2147483647));
    EXPECT_EQ(exactInteger<std::int32_t>(Value::parse("2147483648"), IntegerText::Refused), I32());
    EXPECT_EQ(exactInteger<std::int32_t>(Value::parse("3e9"), IntegerText::Refused), I32());
    EXPECT_EQ(exactInteger<std::int32_t>(Value("-2147483649"), IntegerText::Whole), I32());
    // A whole number, but below the unsigned range; a cast would have turned it into 4294967295.
    EXPECT_EQ(exactInteger<std::uint32_t>(Value("-1"), IntegerText::Whole), std::optional<std::uint32_t>());
}

TEST(CheckedIntegerTest, leadingIntegerReadsTheDigitsATextStartsWithAndStopsAtTheEndsOfTheRange)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // A sign must touch its digits, so "- 5" gives 0, and reading ends at the first other
    // character: "1e20" gives 1, not 10^20. A text without leading digits also gives 0, so the
    // result can't tell "abc" from "0".
    const Case cases[] = {
        { "999", 999 },
        { "999abc", 999 },
        { "  \t42 coins", 42 },
        { "+7", 7 },
        { "-12.9", -12 },
        { "1e20", 1 },
        { "abc", 0 },
        { "", 0 },
        { "-", 0 },
        { "- 5", 0 },
        { "x12", 0 },
        { "9223372036854775807", max },
        { "9223372036854775808", max },
        { "99999999999999999999abc", max },
        { "-9223372036854775808", min },
        { "-99999999999999999999", min },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(foundation::leadingInteger(c.text), c.value);
    }
}
