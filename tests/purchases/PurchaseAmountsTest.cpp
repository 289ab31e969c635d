/*
 * Follows purchase amounts from a JSON value to the text shown and then to the integer compared.
 * The text keeps the form that was sent, and the integer is read back from that text, so display
 * and comparison share one source. Each table row goes through the helper functions and through a
 * BatchMsg, which must agree on the text. The second test covers the plain integer parse, which
 * answers an oversized number with 0 where the amount parse stops at the 64-bit maximum.
 */
#include "purchases/BatchMsg.h"
#include "purchases/PurchaseLook.h"

#include <gtest/gtest.h>

#include <limits>

using foundation::Value;

namespace {

// A price or balance shows as "%@" shows it and counts by its leading digits.
TEST(PurchaseAmountsTest, amountsShowAsSentAndCountByTheirLeadingDigits)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        Value value;
        std::optional<std::string> shown;
        std::int64_t counted;
    };
    // Counting works on the shown text, not on the number: 1e20 is shown as "1e+20", its leading
    // digits end at the e, and it counts as 1.
    const Case cases[] = {
        { "integer", Value::parse("45"), "45", 45 },
        { "whole float", Value::parse("45.0"), "45", 45 },
        { "fraction", Value::parse("12.5"), "12.5", 12 },
        { "large float", Value::parse("1e20"), "1e+20", 1 },
        { "beyond 64 bits", Value::parse("18446744073709551615"), "18446744073709551615", max },
        { "highest", Value::parse("9223372036854775807"), "9223372036854775807", max },
        { "whole text", Value("45"), "45", 45 },
        { "text with a tail", Value("45abc"), "45abc", 45 },
        { "negative", Value::parse("-1"), "-1", -1 },
        { "boolean", Value(true), "1", 1 },
        { "null", Value(), std::nullopt, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(purchaselook::amount(&c.value), c.shown);
        EXPECT_EQ(purchaselook::amountText(&c.value, "(null)"), c.shown.value_or("(null)"));
        EXPECT_EQ(purchaselook::amountValue(purchaselook::amountText(&c.value)), c.counted);
        const BatchMsg msg
            = BatchMsg::initMsgWithParams(Value { { "currency", c.value }, { "vipCurrency", c.value } });
        EXPECT_EQ(msg.currency, c.shown);
        // The VIP price is taken from numbers alone, so the text "45" and the boolean true fill
        // currency but leave vipCurrency empty.
        EXPECT_EQ(msg.vipCurrency, c.value.is_number() ? c.shown : std::nullopt);
    }
    // Names and counts still show as they came.
    const Value name("第四章 夜航");
    EXPECT_EQ(purchaselook::shownText(&name), "第四章 夜航");
    const BatchMsg msg = BatchMsg::initMsgWithParams(Value { { "download", "http://x/a.zip" } });
    EXPECT_EQ(msg.download, "http://x/a.zip");
}

TEST(PurchaseAmountsTest, aTextBeyondTheRangeReadsAsNoNumberNotAsItsFirstDigits)
{
    EXPECT_EQ(purchaselook::integerValue("99999999999999999999"), 0);
    EXPECT_EQ(purchaselook::integerValue("-99999999999999999999"), 0);
    EXPECT_EQ(purchaselook::integerValue("9223372036854775807"), 9223372036854775807);
    EXPECT_EQ(purchaselook::integerValue(" 12abc"), 12);
}

} // namespace
