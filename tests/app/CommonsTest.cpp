/*
 * Checks the app's common helpers for the advertising identifier, network reachability and
 * digit-only text. The platform's answers are replaced by provider functions set on the class, so
 * a test can change them between two calls. Results are read from the return values, the Keychain
 * and the indicators on screen.
 */
#include "app/Commons.h"

#include "app/APNotificationCenter.h"
#include "platform/foundation/Keychain.h"
#include "tests/support/ShownMessages.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class CommonsTest : public testsupport::TestHome {
protected:
    // Providers and indicators are set through static calls and belong to no fixture object, so
    // they are taken back here before the next test.
    void TearDown() override
    {
        Commons::setReachabilityProvider(nullptr);
        Commons::setAdvertisingIdentifierProvider(nullptr);
        APNotificationCenter::hideLoading();
        TestHome::TearDown();
    }
};

TEST_F(CommonsTest, idfaIsKeptFromTheFirstCallEvenWhenThePlatformChangesIt)
{
    Commons::setAdvertisingIdentifierProvider(
        [] { return std::string("1E2DFA89-496A-47FD-9941-DF1FC4E6484A"); });
    // The dashes are dropped and the letters lowered, which turns 36 characters into 32.
    EXPECT_EQ(Commons::idfaString(), "1e2dfa89496a47fd9941df1fc4e6484a");
    EXPECT_EQ(foundation::Keychain::get(Commons::kIdfaItem), "1e2dfa89496a47fd9941df1fc4e6484a");

    Commons::setAdvertisingIdentifierProvider(
        [] { return std::string("00000000-0000-0000-0000-000000000000"); });
    // The stored value wins over the provider's new answer, so the identifier stays the same
    // between calls.
    EXPECT_EQ(Commons::idfaString(), "1e2dfa89496a47fd9941df1fc4e6484a");
}

TEST_F(CommonsTest, platformIdentifierStandInIs32LowerCaseHexDigits)
{
    std::string idfa = Commons::idfaString();
    EXPECT_EQ(idfa.size(), 32u);
    EXPECT_EQ(idfa.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(CommonsTest, noNetworkHidesIndicatorsAndShowsTheToastForOneSecond)
{
    Commons::setReachabilityProvider([] { return true; });
    testsupport::ShownMessages shown;
    EXPECT_TRUE(Commons::isNetworkReachability());
    EXPECT_TRUE(shown.texts().empty());

    APNotificationCenter::showLoadingMessage("loading");
    Commons::setReachabilityProvider([] { return false; });
    // This variant only answers: the loading indicator stays and no toast appears.
    EXPECT_FALSE(Commons::isNetworkReachabilityShowNoMessage());
    EXPECT_EQ(APNotificationCenter::visibleIndicators(), std::vector<std::string> { "loading" });

    // The toast takes the place of the loading indicator, as the list compared below holds nothing
    // else.
    EXPECT_FALSE(Commons::isNetworkReachability());
    EXPECT_EQ(
        APNotificationCenter::visibleIndicators(), std::vector<std::string> { Commons::kNoNetworkMessage });
    EXPECT_EQ(shown.texts().back(), Commons::kNoNetworkMessage);
    // Looks at 0.5 s and then at 1.5 s, on either side of one second and still short of two.
    advance(0.5);
    EXPECT_FALSE(APNotificationCenter::visibleIndicators().empty());
    advance(1.0); // gone after one second, not the default two
    EXPECT_TRUE(APNotificationCenter::visibleIndicators().empty());
}

TEST_F(CommonsTest, isAllNumber)
{
    // Ignoring white space covers only the ends: " 1234 " passes but "12 34" doesn't. Empty text
    // counts as all digits, so a caller that needs a number must check for it separately. A minus
    // sign is not a digit.
    struct Case {
        const char* text;
        bool ignoreWhiteSpace;
        bool expected;
    } cases[] = {
        { "", false, true },
        { "1234", false, true },
        { " 1234 ", true, true },
        { " 1234 ", false, false },
        { "12 34", true, false },
        { "１２３", false, true }, // full-width digits are decimal digits too
        { "12a", false, false },
        { "-1", false, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Commons::isAllNumber(c.text, c.ignoreWhiteSpace), c.expected)
            << "\"" << c.text << "\" " << c.ignoreWhiteSpace;
}

} // namespace
