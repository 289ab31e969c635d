#include <gtest/gtest.h>

namespace {

// The sanitize build must catch a double cast to an integer it does not fit,
// the undefined cast an amount from outside could meet (checkedInteger is
// the way to convert one).
TEST(SanitizeBuildTest, aLargeAmountCastToAnIntegerIsReported)
{
#ifndef READER_SANITIZE_BUILD
    GTEST_SKIP() << "only the sanitize build checks casts";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            volatile double amount = 1e20;
            volatile long long balance = static_cast<long long>(amount);
            (void)balance;
        },
        "1e\\+20 is outside the range of representable values");
#endif
}

} // namespace
