// The two points reports on the manual clock: the "new" report 10 s after the
// first confirmed main report, the activate report once the service's clock
// has moved on by the interval and 30 s more have passed in the foreground,
// both timers paused across background stints.
#include "tests/stats/StatsFixture.h"

#include "stats/RCCommon.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCIntegralTimers.h"
#include "stats/RCResponseModels.h"

#include <gtest/gtest.h>

using foundation::UserDefaults;
using foundation::Value;
using statsservice::Reply;

namespace {

constexpr std::int64_t kServiceStart = 1800000000;

class IntegralTest : public statstest::StatsFixture {
protected:
    void SetUp() override
    {
        StatsFixture::SetUp();
        service.setServiceTime(kServiceStart);
    }
    bool waitForPointsOutcomes(int count)
    {
        return testsupport::waitFor([&] {
            return linesStartingWith("QuilloSDK_积分response success!")
                + linesStartingWith("QuilloSDK_积分服务器 response error!")
                >= count;
        });
    }
    // Launches and waits for the first main report's answer.
    void launchAndReport()
    {
        start(true);
        launch();
        ASSERT_TRUE(waitForLine("QuilloSDK_response success!"));
    }
    // A points timer fires on the clock and writes its record before it sends
    // anything: a timer still running and no record mean nothing went out.
    void expectNotFired(const std::shared_ptr<foundation::Timer>& timer, const char* recordFile)
    {
        foundation::RunLoop::drain();
        EXPECT_TRUE(timer && timer->isValid());
        EXPECT_FALSE(exists(recordFile));
    }
    static bool flag(const char* key) { return UserDefaults::standard().boolForKey(key); }
    static std::int64_t integer(const char* key) { return UserDefaults::standard().integerForKey(key); }
};

TEST_F(IntegralTest, newReportGoesOutTenSecondsAfterTheFirstReport)
{
    launchAndReport();
    ASSERT_TRUE(RCContainer::instance().timerNew() && RCContainer::instance().timerNew()->isValid());
    advance(9.9);
    expectNotFired(RCContainer::instance().timerNew(), RCCommon::kIntegralNewFileName);
    advance(0.1);
    ASSERT_TRUE(waitForPointsOutcomes(1));
    ASSERT_EQ(service.posts().size(), 2u);
    const Value points = report(1);
    EXPECT_EQ(points["header"]["start"], "0");
    EXPECT_EQ(points["header"]["activate"], "0");
    EXPECT_EQ(points["body"]["duration"], "30");
    EXPECT_TRUE(points["body"].contains("date"));
    EXPECT_FALSE(points.contains("action"));
    EXPECT_TRUE(flag(RCDefaultsKeys::kIntegralIsSendNew));
    EXPECT_EQ(integer(RCDefaultsKeys::kIntegralSendNewTime), kServiceStart);
    EXPECT_FALSE(exists(RCCommon::kIntegralNewFileName));
}

TEST_F(IntegralTest, newTimerIsPausedAcrossABackgroundStint)
{
    launchAndReport();
    advance(4);
    background();
    EXPECT_FALSE(RCContainer::instance().timerNew()->isValid());
    EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleForKey(RCDefaultsKeys::kIntegralNewTimerRemainValue), 6);
    advance(20);
    foreground(); // within a minute: the timer resumes with what was left
    advance(5.9);
    expectNotFired(RCContainer::instance().timerNew(), RCCommon::kIntegralNewFileName);
    advance(0.1);
    ASSERT_TRUE(waitForPointsOutcomes(1));
    EXPECT_EQ(report(1)["body"]["duration"], "30");
}

TEST_F(IntegralTest, afterALongBackgroundTheNewTimerStartsAgainInFull)
{
    launchAndReport();
    advance(4);
    background();
    advance(90);
    foreground();
    ASSERT_TRUE(waitForLine("QuilloSDK_response success!", 2));
    advance(9.9);
    expectNotFired(RCContainer::instance().timerNew(), RCCommon::kIntegralNewFileName);
    advance(0.1);
    ASSERT_TRUE(waitForPointsOutcomes(1));
    EXPECT_EQ(service.posts().size(), 3u);
}

TEST_F(IntegralTest, activateReportFollowsTheIntervalOnTheServiceClock)
{
    // The service sets the schedule: an interval of one hour, the usual delays.
    service.queueReply("sendData", Reply::code(111, { { "nai_type", 2 }, { "nai", 3600 } }));
    launchAndReport();
    EXPECT_EQ(integer(RCDefaultsKeys::kNewActiveInterval), 3600);
    advance(10);
    ASSERT_TRUE(waitForPointsOutcomes(1));

    // A new session before the interval has passed on the service's clock: no timer.
    service.setServiceTime(kServiceStart + 3599);
    advance(20);
    background();
    advance(60);
    foreground();
    // (The first main report wrote the line once already, as it started the "new" timer.)
    ASSERT_TRUE(waitForLine("QuilloSDK_不满足积分数据发送条件,不发送数据", 2));
    EXPECT_FALSE(RCContainer::instance().timerActivate());

    // Once it has: 30 s in the foreground, paused by a background stint, then the report.
    service.setServiceTime(kServiceStart + 3600);
    advance(20);
    background();
    advance(60);
    foreground();
    ASSERT_TRUE(waitForLine("QuilloSDK_response success!", 3));
    ASSERT_TRUE(
        RCContainer::instance().timerActivate() && RCContainer::instance().timerActivate()->isValid());
    advance(12);
    background();
    advance(30);
    foreground();
    advance(17.9);
    expectNotFired(RCContainer::instance().timerActivate(), RCCommon::kIntegralActivateFileName);
    const std::size_t before = service.posts().size();
    advance(0.1);
    ASSERT_TRUE(waitForPointsOutcomes(2));
    ASSERT_EQ(service.posts().size(), before + 1);
    const Value activate = report(before);
    EXPECT_EQ(activate["header"]["start"], "1");
    EXPECT_EQ(activate["header"]["activate"], "0");
    EXPECT_EQ(activate["body"]["duration"], "60");
    EXPECT_TRUE(flag(RCDefaultsKeys::kIntegralIsSendActivate));

    // Both reports accepted: no timer starts again.
    advance(20);
    background();
    advance(60);
    foreground();
    ASSERT_TRUE(waitForLine("QuilloSDK_response success!", 4));
    EXPECT_FALSE(RCContainer::instance().timerActivate()->isValid());
}

TEST_F(IntegralTest, aRefusedNewReportIsSentAgainAfterTheNextMainReport)
{
    service.queueReply("sendData", Reply::code(111));
    service.queueReply("sendData", Reply::htmlError());
    launchAndReport();
    advance(10);
    ASSERT_TRUE(waitForPointsOutcomes(1));
    EXPECT_FALSE(flag(RCDefaultsKeys::kIntegralIsSendNew));
    ASSERT_TRUE(exists(RCCommon::kIntegralNewFileName));
    const Value firstTry = report(1)["body"];

    advance(5);
    background();
    advance(60);
    foreground();
    ASSERT_TRUE(waitForPointsOutcomes(2));
    EXPECT_EQ(report(3)["body"], firstTry); // the stored record, sent at once
    EXPECT_TRUE(flag(RCDefaultsKeys::kIntegralIsSendNew));
}

TEST_F(IntegralTest, withoutNetworkTheFiredTimerWritesNothingAndTheNextReportStartsItAgain)
{
    launchAndReport();
    net::Reachability::setOverride(false);
    advance(10);
    foundation::RunLoop::drain();
    EXPECT_FALSE(RCContainer::instance().timerNew()->isValid()); // it fired
    EXPECT_FALSE(exists(RCCommon::kIntegralNewFileName)); // and sent nothing: a report is written first

    net::Reachability::setOverride(true);
    advance(5);
    background();
    advance(60);
    foreground();
    ASSERT_TRUE(waitForLine("QuilloSDK_response success!", 2));
    advance(10);
    ASSERT_TRUE(waitForPointsOutcomes(1));
    EXPECT_TRUE(flag(RCDefaultsKeys::kIntegralIsSendNew));
}

TEST_F(IntegralTest, newReplyWithoutServiceTimeDoesNotMeasureTheIntervalFromZero)
{
    service.queueReply("sendData", Reply::code(111));
    service.queueReply("sendData", Reply::code(111)); // the "new" reply: no "st"
    launchAndReport();
    advance(10);
    ASSERT_TRUE(waitForPointsOutcomes(1));
    EXPECT_TRUE(flag(RCDefaultsKeys::kIntegralIsSendNew));
    EXPECT_EQ(integer(RCDefaultsKeys::kIntegralSendNewTime), kServiceStart);
}

TEST(IntegralSchedule, onlyKnownUnitsChangeTheSchedule)
{
    testsupport::TempDir home;
    foundation::AppHome::setRoot(home.path());
    struct Case {
        Value data;
        std::int64_t newDuration, activeDuration, interval;
    };
    const Case cases[] = {
        { { { "nai_type", 1 }, { "nai", 3 }, { "nd", 5 }, { "ad", 20 } }, 5, 20, 259200 },
        { { { "nai_type", "2" }, { "nai", 3600 } }, 0, 0, 3600 },
        { { { "nai_type", 0 }, { "nai", 3 }, { "nd", 5 } }, 0, 0, 0 },
        { { { "nai", 3 }, { "nd", 5 } }, 0, 0, 0 },
        { { { "nai_type", nullptr }, { "nd", 5 } }, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        for (const char* key : { RCDefaultsKeys::kNewDuration, RCDefaultsKeys::kActiveDuration,
                 RCDefaultsKeys::kNewActiveInterval })
            UserDefaults::standard().removeObjectForKey(key);
        RCSuperResponseModel::analysisFieldData(c.data);
        EXPECT_EQ(UserDefaults::standard().integerForKey(RCDefaultsKeys::kNewDuration), c.newDuration)
            << c.data;
        EXPECT_EQ(UserDefaults::standard().integerForKey(RCDefaultsKeys::kActiveDuration), c.activeDuration)
            << c.data;
        EXPECT_EQ(UserDefaults::standard().integerForKey(RCDefaultsKeys::kNewActiveInterval), c.interval)
            << c.data;
    }
}

// An interval of days that overflows when counted in seconds was multiplied
// regardless (undefined behaviour); it is refused and the stored one stays.
TEST(IntegralSchedule, intervalInDaysTooLargeForSecondsIsRefused)
{
    testsupport::TempDir home;
    foundation::AppHome::setRoot(home.path());
    constexpr std::int64_t kLargestDays = INT64_MAX / 86400;
    struct Case {
        Value nai;
        std::int64_t interval;
    };
    const Case cases[] = {
        { kLargestDays, kLargestDays * 86400 },
        { kLargestDays + 1, 7200 },
        { "200000000000000", 7200 },
        { -kLargestDays - 1, 7200 },
    };
    for (const auto& c : cases) {
        UserDefaults::standard().setInteger(RCDefaultsKeys::kNewActiveInterval, 7200);
        RCSuperResponseModel::analysisFieldData({ { "nai_type", 1 }, { "nai", c.nai } });
        EXPECT_EQ(UserDefaults::standard().integerForKey(RCDefaultsKeys::kNewActiveInterval), c.interval)
            << c.nai;
    }
}

// The service time "st" is a whole amount: junk, a fraction, a negative or
// out-of-range value keeps the last good one. Two stored times whose
// difference leaves 64 bits (an older form kept any "st") report nothing;
// the subtraction was unchecked.
TEST(IntegralSchedule, serviceTimesThatAreNoWholeAmountKeepTheLastOne)
{
    testsupport::TempDir home;
    foundation::AppHome::setRoot(home.path());
    auto& defaults = UserDefaults::standard();
    for (const char* st :
        { R"("1800000500abc")", "1800000500.5", "-5", "1e20", "9223372036854775808", "true" }) {
        defaults.setInteger(RCDefaultsKeys::kIntegralServiceNowTime, kServiceStart);
        RCResponseSessionModel model;
        ASSERT_TRUE(model.initWithResponseObject(
            Value::parse(std::string(R"({"code":111,"data":{"st":)") + st + "}}")));
        EXPECT_EQ(defaults.integerForKey(RCDefaultsKeys::kIntegralServiceNowTime), kServiceStart) << st;
    }
    RCResponseSessionModel model;
    ASSERT_TRUE(model.initWithResponseObject(Value::parse(R"({"code":111,"data":{"st":"1800000500"}})")));
    EXPECT_EQ(defaults.integerForKey(RCDefaultsKeys::kIntegralServiceNowTime), 1800000500);

    defaults.setBool(RCDefaultsKeys::kIntegralIsSendNew, true);
    defaults.setBool(RCDefaultsKeys::kIntegralIsSendActivate, false);
    defaults.setInteger(RCDefaultsKeys::kIntegralServiceNowTime, INT64_MAX);
    defaults.setInteger(RCDefaultsKeys::kIntegralSendNewTime, -1);
    RCIntegralTimers timers;
    EXPECT_EQ(RCCommon::isSendIntegralData(timers), 0);
    timers.invalidateAll();
}

} // namespace
