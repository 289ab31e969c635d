/*
 * Checks when the rating prompt asks, by moving the test clock between launches and counting calls
 * of the handler. Both the days and the uses must be reached first; afterwards a reminder or a
 * rating holds it back.
 */
#include "platform/services/RatingPrompt.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

using services::RatingPrompt;

namespace {

class RatingPromptTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        // The prompt's state is static, so it is cleared before and after each test.
        RatingPrompt::reset();
        RatingPrompt::Config config;
        config.appVersion = "1.3.1";
        config.appStoreId = "42";
        config.daysUntilPrompt = 5;
        config.usesUntilPrompt = 10;
        config.remindPeriodDays = 7;
        RatingPrompt::configure(config);
        RatingPrompt::setShouldPromptHandler([this] {
            ++asked;
            return false;
        });
    }
    void TearDown() override
    {
        RatingPrompt::reset();
        TestHome::TearDown();
    }
    int asked = 0;
};

TEST_F(RatingPromptTest, asksOnlyAfterTheDaysAndUsesAndThenAfterEachRemindPeriod)
{
    // Twelve launches exceed the ten uses required, leaving only the five days open.
    for (int i = 0; i < 12; ++i)
        RatingPrompt::applicationLaunched();
    EXPECT_EQ(asked, 0); // enough uses, not enough days
    advance(5 * 86400);
    RatingPrompt::applicationLaunched();
    EXPECT_EQ(asked, 1);

    RatingPrompt::setLastReminded(foundation::Date::now().timeIntervalSince1970);
    // Six of seven days; the next advance completes the period.
    advance(6 * 86400);
    RatingPrompt::applicationLaunched();
    EXPECT_EQ(asked, 1); // within the remind period
    advance(86400);
    RatingPrompt::applicationLaunched();
    EXPECT_EQ(asked, 2);

    RatingPrompt::setRatedThisVersion();
    // Well past the remind period, so only the rating can be what stops the prompt.
    advance(30 * 86400);
    RatingPrompt::applicationLaunched();
    EXPECT_EQ(asked, 2); // rated: never again for this version
    EXPECT_EQ(RatingPrompt::ratingsURL(), "https://apps.invalid/app/id42?action=write-review");
}

} // namespace
