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
        { "text as it came", Value("12.5"), "12.5" },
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
}

TEST(PurchaseAmountsTest, aTextBeyondTheRangeReadsAsNoNumberNotAsItsFirstDigits)
{
    EXPECT_EQ(purchaselook::integerValue("99999999999999999999"), 0);
    EXPECT_EQ(purchaselook::integerValue("-99999999999999999999"), 0);
    EXPECT_EQ(purchaselook::integerValue("9223372036854775807"), 9223372036854775807);
    EXPECT_EQ(purchaselook::integerValue(" 12abc"), 12);
}

} // namespace
