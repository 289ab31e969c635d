// RCCommon's points schedule: when the "new" and the activate report are due,
// and the two timers that wait for them across background stints.
#include "stats/RCCommon.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCLog.h"

#include <cmath>
#include <filesystem>

using foundation::UserDefaults;

namespace {

constexpr std::int64_t kNewDurationDefault = 10;
constexpr std::int64_t kActiveDurationDefault = 30;
constexpr std::int64_t kNewActiveIntervalDefault = 172800;

std::int64_t integerOr(const char* key, std::int64_t fallback)
{
    const std::int64_t value = UserDefaults::standard().integerForKey(key);
    // Anything below 1 counts as not set: a stored 0 or -5 gives the fallback, a stored 1 is used.
    // The durations and the interval are therefore at least 1.
    return value < 1 ? fallback : value;
}

void storeDouble(const char* key, double value) { UserDefaults::standard().setDouble(key, value); }

bool fileExists(const char* fileName)
{
    std::error_code error;
    // With the error argument, exists answers false on a failed check instead of throwing, so a
    // file that cannot be checked counts as missing.
    return std::filesystem::exists(RCCommon::pathForFileName(fileName), error);
}

// Whole seconds, fraction dropped.
double wholeSeconds(const char* key) { return std::trunc(UserDefaults::standard().doubleForKey(key)); }

// Stores what is left of a running timer and stops it; without a valid timer the stored value
// stays as it was. A timer due at 110 and stopped at 103.4 leaves 6.6. fireTime must be on the
// RunLoop clock, as integralCalcuRemainTime sets it.
void saveRemainder(
    std::shared_ptr<foundation::Timer>& timer, double fireTime, const char* key, const char* line)
{
    if (!timer || !timer->isValid())
        return;
    const double remainder = std::max(0.0, fireTime - foundation::RunLoop::now());
    RCLog::gated(line + std::to_string(remainder) + "秒");
    storeDouble(key, remainder);
    timer->invalidate();
}

} // namespace

std::int64_t RCCommon::newDuration() { return integerOr(RCDefaultsKeys::kNewDuration, kNewDurationDefault); }

std::int64_t RCCommon::activeDuration()
{
    return integerOr(RCDefaultsKeys::kActiveDuration, kActiveDurationDefault);
}

std::int64_t RCCommon::newActiveInterval()
{
    return integerOr(RCDefaultsKeys::kNewActiveInterval, kNewActiveIntervalDefault);
}

int RCCommon::isSendIntegralData(RCIntegralTimers& timers)
{
    auto& defaults = UserDefaults::standard();
    if (!net::Reachability::isReachable())
        return 0;
    if (!defaults.boolForKey(RCDefaultsKeys::kIntegralIsSendNew)) {
        // A stored record has already had its wait, so it goes out at once; it stays on disk until
        // a reply confirms it.
        if (fileExists(kIntegralNewFileName))
            return 1;
        // The full wait has to be stored first, since integralCalcuRemainTime takes its delay from
        // this key. This also replaces a remainder left by a background entry, so the wait starts
        // over.
        storeDouble(RCDefaultsKeys::kIntegralNewTimerRemainValue, static_cast<double>(newDuration()));
        integralCalcuRemainTime(timers);
        return 0;
    }
    if (defaults.boolForKey(RCDefaultsKeys::kIntegralIsSendActivate))
        return 0;
    // Both times came from the service; a difference beyond 64 bits is no
    // interval at all, and nothing is reported.
    std::int64_t elapsed = 0;
    // The overflow test comes first, so a wrapped elapsed is never compared. With the default
    // interval, 172799 is too early and 172800 is due.
    if (__builtin_sub_overflow(defaults.integerForKey(RCDefaultsKeys::kIntegralServiceNowTime),
            defaults.integerForKey(RCDefaultsKeys::kIntegralSendNewTime), &elapsed)
        || elapsed < newActiveInterval())
        return 0;
    if (fileExists(kIntegralActivateFileName))
        return 2;
    storeDouble(RCDefaultsKeys::kIntegralActivateTimerRemainValue, static_cast<double>(activeDuration()));
    integralCalcuRemainTime(timers);
    return 0;
}

void RCCommon::integralCalcuRemainTime(RCIntegralTimers& timers)
{
    auto& defaults = UserDefaults::standard();
    const bool isNew = !defaults.boolForKey(RCDefaultsKeys::kIntegralIsSendNew);
    if (!isNew && defaults.boolForKey(RCDefaultsKeys::kIntegralIsSendActivate))
        return;
    const double seconds = wholeSeconds(isNew ? RCDefaultsKeys::kIntegralNewTimerRemainValue
                                              : RCDefaultsKeys::kIntegralActivateTimerRemainValue);
    auto& timer = isNew ? timers.timerNew : timers.timerActivate;
    // The old timer is stopped before its pointer is replaced, so that two timers of one kind do
    // not both fire.
    if (timer && timer->isValid())
        timer->invalidate();
    (isNew ? timers.newFireTime : timers.activateFireTime) = foundation::RunLoop::now() + seconds;
    // onFire and isNew are copied into the timer, so a later change of the flags does not alter
    // which report it asks for.
    timer = foundation::Timer::scheduled(seconds, false, [onFire = timers.onFire, isNew](foundation::Timer&) {
        if (onFire)
            onFire(isNew);
    });
}

void RCCommon::integralWriteRemainTime(RCIntegralTimers& timers)
{
    if (UserDefaults::standard().boolForKey(RCDefaultsKeys::kIntegralIsSendNew)) {
        saveRemainder(timers.timerActivate, timers.activateFireTime,
            RCDefaultsKeys::kIntegralActivateTimerRemainValue, "QuilloSDK_积分剩余发送激活数据的时间：");
    } else {
        saveRemainder(timers.timerNew, timers.newFireTime, RCDefaultsKeys::kIntegralNewTimerRemainValue,
            "QuilloSDK_积分剩余发送新增数据的时间：");
    }
}

void RCCommon::integralResumeAfterShortBackground(RCIntegralTimers& timers)
{
    const bool isNew = !UserDefaults::standard().boolForKey(RCDefaultsKeys::kIntegralIsSendNew);
    const double remainder = wholeSeconds(isNew ? RCDefaultsKeys::kIntegralNewTimerRemainValue
                                                : RCDefaultsKeys::kIntegralActivateTimerRemainValue);
    const auto full = static_cast<double>(isNew ? newDuration() : activeDuration());
    // 0 leaves nothing to wait for, and the full value is what isSendIntegralData stored when the
    // wait began, so neither restarts a timer. With a full wait of 10 and a saved 6.6, remainder
    // is 6 and a timer of 6 seconds starts.
    if (remainder != 0 && remainder != full)
        integralCalcuRemainTime(timers);
}
