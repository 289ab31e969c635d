#include "purchases/BatchMsg.h"
#include "purchases/PurchaseLook.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

TEST(PurchaseAmountsTest, amountsOutOfRangeOrWithAFractionAreNoAmount)
{
    struct Case {
        const char* name;
        Value value;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        { "integer", Value::parse("45"), "45" },
        { "whole float", Value::parse("45.0"), "45" },
        { "fraction", Value::parse("12.5"), std::nullopt },
        { "large float", Value::parse("1e20"), std::nullopt },
        { "large negative float", Value::parse("-1e20"), std::nullopt },
        { "beyond 64 bits", Value::parse("18446744073709551615"), std::nullopt },
        { "highest", Value::parse("9223372036854775807"), "9223372036854775807" },
        { "whole text", Value("45"), "45" },
        { "text of a fraction", Value("12.5"), std::nullopt },
        { "text with a tail", Value("45abc"), std::nullopt },
        { "negative", Value::parse("-1"), std::nullopt },
        { "boolean", Value(true), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(purchaselook::amount(&c.value), c.shown);
        EXPECT_EQ(purchaselook::amountText(&c.value, "(null)"), c.shown.value_or("(null)"));
        const BatchMsg msg
            = BatchMsg::initMsgWithParams(Value { { "currency", c.value }, { "vipCurrency", c.value } });
        EXPECT_EQ(msg.currency, c.shown);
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
