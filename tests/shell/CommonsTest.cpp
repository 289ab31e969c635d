/*
 * Exercises the shell's common helpers: the stored advertising identifier, the reachability
 * question with its optional notice, and the digit check on strings. The identifier provider, the
 * notice and the reachability override are static settings that outlast a single test, so each
 * test installs what it needs and the fixture puts them back afterwards. Platform answers are
 * replaced through those hooks, so results do not depend on the machine's own network or
 * identifier.
 */
#include "shell/Commons.h"

#include "platform/foundation/Keychain.h"
#include "platform/net/Reachability.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class CommonsTest : public testsupport::TestHome {
protected:
    // The notice installed by a test may capture a local by reference, so it has to be dropped
    // before another test can ask for the network. The static hooks go first, then the base
    // fixture takes down its own set-up.
    void TearDown() override
    {
        net::Reachability::reset();
        Commons::setNoNetworkNotice(nullptr);
        Commons::setAdvertisingIdentifierProvider(nullptr);
        TestHome::TearDown();
    }
};

TEST_F(CommonsTest, idfaIsKeptFromTheFirstCallEvenWhenThePlatformChangesIt)
{
    Commons::setAdvertisingIdentifierProvider(
        [] { return std::string("1E2DFA89-496A-47FD-9941-DF1FC4E6484A"); });
    // The answer is the provider's text with the hyphens removed and the letters in lower case: 36
    // characters become 32. The same form goes into the keychain, and the test relies on no
    // identifier being stored there beforehand.
    EXPECT_EQ(Commons::idfaString(), "1e2dfa89496a47fd9941df1fc4e6484a");
    EXPECT_EQ(foundation::Keychain::get(Commons::kIdfaItem), "1e2dfa89496a47fd9941df1fc4e6484a");

    Commons::setAdvertisingIdentifierProvider(
        [] { return std::string("00000000-0000-0000-0000-000000000000"); });
    // The stored value wins over the new provider, so the identifier stays the same across calls.
    EXPECT_EQ(Commons::idfaString(), "1e2dfa89496a47fd9941df1fc4e6484a");
}

TEST_F(CommonsTest, platformIdentifierStandInIs32LowerCaseHexDigits)
{
    // No provider is installed here, so this covers the fallback, which must have the same shape
    // as a converted identifier.
    std::string idfa = Commons::idfaString();
    EXPECT_EQ(idfa.size(), 32u);
    EXPECT_EQ(idfa.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Commons shows nothing itself: without a network it runs the notice the app installed.
TEST_F(CommonsTest, noNetworkRunsTheInstalledNoticeOnlyWhenAskedTo)
{
    int notices = 0;
    Commons::setNoNetworkNotice([&notices] { ++notices; });
    net::Reachability::setOverride(true);
    EXPECT_TRUE(Commons::isNetworkReachability());
    EXPECT_EQ(notices, 0);

    net::Reachability::setOverride(false);
    // The quiet variant gives the same false but leaves the counter at 0; the next call raises it
    // to 1.
    EXPECT_FALSE(Commons::isNetworkReachabilityShowNoMessage());
    EXPECT_EQ(notices, 0);
    EXPECT_FALSE(Commons::isNetworkReachability());
    EXPECT_EQ(notices, 1);

    Commons::setNoNetworkNotice(nullptr);
    EXPECT_FALSE(Commons::isNetworkReachability()); // no notice installed: still just false
}

TEST_F(CommonsTest, isAllNumber)
{
    // An empty string counts as all digits. Ignoring white space covers the ends and not the
    // middle: " 1234 " passes with the flag, "12 34" fails even with it. A sign is not a digit, so
    // "-1" fails.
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
