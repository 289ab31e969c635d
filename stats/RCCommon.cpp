/*
 * Keeps usage statistics in files under Documents until a report has been sent: launches, stints
 * of use, event counts and integral records. Each file is JSON, encrypted and wrapped in a keyed
 * archive; readRoot and saveRoot undo and apply these layers for the rest. isSendLaunchData() has
 * to run at launch, as it sets the start time and the flag that the terminate writers depend on.
 * addBody() and addAction() fill a report, and the remove methods later take off just what was
 * sent. The read-change-write steps take no lock, so calls must not overlap.
 */
#include "stats/RCCommon.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/CheckedInteger.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"
#include "stats/RCDES.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCKeyedArchive.h"
#include "stats/RCLog.h"

#include <cmath>
#include <ctime>
#include <limits>

using foundation::Date;
using foundation::DateFormatter;
using foundation::UserDefaults;
using foundation::Value;
using foundation::ValueReading;

namespace {

// Set when the relaunch rule finds the last background record under a minute
// old; the next background entry then extends that record. Process state only.
bool g_underOneMinute = false;

constexpr const char* kLegacyLaunchFileName = "lanuch.plist";
constexpr const char* kLegacyTerminateFileName = "terminate.plist";
constexpr const char* kLegacyActionOldFileName = "actionOld.plist";
constexpr const char* kLegacyActionNewFileName = "actionNew.plist";

// The root a file must have. Valid JSON with the other root counts as unreadable.
enum class Kind { Array, Object };

// Tells three cases apart: no file (present is false), an unreadable file (present, no value) and
// a file that was read. Code that replaces or deletes a file needs the difference.
struct ReadResult {
    bool present = false;
    std::optional<Value> value; // nothing: present but unreadable
};

// "<name>.unreadable-20261214-092824" (UTC, the run loop's clock), with "-2",
// "-3", ... when that name is taken.
std::filesystem::path unreadableCopyPath(const std::filesystem::path& path)
{
    auto seconds = static_cast<std::time_t>(std::floor(Date::now().timeIntervalSince1970));
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = path.string() + RCCommon::kUnreadableSuffix + "-" + stamp;
    std::filesystem::path candidate = base;
    std::error_code ignored;
    // symlink_status looks at the name itself, so a dangling link also counts as taken. A free
    // name matters because a rename replaces an existing file on POSIX systems.
    for (int n = 2;
         std::filesystem::symlink_status(candidate, ignored).type() != std::filesystem::file_type::not_found;
         ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

ReadResult readRoot(std::string_view fileName, Kind kind)
{
    const auto path = RCCommon::pathForFileName(fileName);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return {};
    ReadResult result { true, std::nullopt };
    auto root = RCKeyedArchive::unarchiveRootString(path);
    if (!root)
        return result;
    auto text = RCDES::decryptString(*root);
    if (!text)
        return result;
    // With exceptions turned off, broken text yields a discarded value. That is neither array nor
    // object, so the result stays without a value.
    Value parsed = Value::parse(*text, nullptr, false);
    if ((kind == Kind::Array && parsed.is_array()) || (kind == Kind::Object && parsed.is_object()))
        result.value = std::move(parsed);
    return result;
}

// Treats a missing and an unreadable file alike, which suits reading. saveRoot and the remove
// methods call readRoot instead, so as not to destroy an unreadable file.
Value readOrEmpty(std::string_view fileName, Kind kind)
{
    auto result = readRoot(fileName, kind);
    if (result.value)
        return *result.value;
    return kind == Kind::Array ? Value::array() : Value::object();
}

bool saveRoot(std::string_view fileName, const Value& value, Kind kind)
{
    std::string text;
    // dump() throws on text that is not valid UTF-8. Both this and the encryption come before the
    // old file is touched, so a failure in either leaves it in place.
    try {
        text = value.dump(2);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    auto cipher = RCDES::encryptString(text);
    if (!cipher)
        return false;
    const auto path = RCCommon::pathForFileName(fileName);
    // A file this build cannot read may still hold counts another key can:
    // keep it, beside every copy kept before, or write nothing.
    auto existing = readRoot(fileName, kind);
    // Present without a value means the file is unreadable. It is moved aside first, and if that
    // fails nothing is written over it.
    if (existing.present && !existing.value) {
        const auto aside = unreadableCopyPath(path);
        std::error_code error;
        std::filesystem::rename(path, aside, error);
        if (error) {
            foundation::Log::warning("Statistics: " + std::string(fileName)
                + " could not be read nor kept aside; not replaced: " + error.message());
            return false;
        }
        foundation::Log::warning("Statistics: " + std::string(fileName) + " could not be read; kept as "
            + aside.filename().string());
    }
    return RCKeyedArchive::archiveRootString(path, *cipher);
}

void removeFile(std::string_view fileName)
{
    // A file that is not there is no error, and other failures are ignored.
    std::error_code error;
    std::filesystem::remove(RCCommon::pathForFileName(fileName), error);
}

// Counts and durations come from files that may be damaged or edited: the
// arithmetic on them stops at the ends of the integer range instead of
// overflowing.
std::int64_t countSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // A sum can overflow only when both numbers have the same sign, so the sign of b tells which
    // end was passed: the maximum plus 1 stays the maximum.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t countDifference(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // Subtracting a negative number can only overflow upwards, so the test is the reverse of the
    // one in countSum.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Whole seconds (toward zero), held to what a record can carry.
std::int64_t clampedSeconds(double seconds)
{
    // NaN is handled first, since its comparison with 0 is false and it would otherwise end up as
    // the smallest integer.
    if (std::isnan(seconds))
        return 0;
    return foundation::checkedInteger<std::int64_t>(seconds).value_or(
        seconds > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min());
}

std::string dateText(const Date& date) { return DateFormatter::format(date, "yyyy-MM-dd"); }
std::string timeText(const Date& date) { return DateFormatter::format(date, "HH:mm:ss"); }
std::string secondsText(const Date& date)
{
    // floor() rounds down where the conversion alone would go toward zero, so -0.5 gives -1.
    return std::to_string(clampedSeconds(std::floor(date.timeIntervalSince1970)));
}

Date currentLaunchTime()
{
    return UserDefaults::standard().dateForKey(RCDefaultsKeys::kCurrentLaunchTime).value_or(Date {});
}

void setDate(const char* key, const Date& date) { UserDefaults::standard().setDate(key, date); }

// Takes each sent record's first equal copy off the stored array; what is left
// was written after the report was built.
void removeSent(std::string_view fileName, const Value& sent)
{
    auto stored = readRoot(fileName, Kind::Array);
    if (stored.present && !stored.value)
        return; // unreadable: leave it for a later build to read
    Value remaining = stored.value.value_or(Value::array());
    // Each sent record takes off one copy: stored [A, A, B] with [A] sent leaves [A, B]. The loop
    // must stop after erase(), which invalidates the iterator.
    if (sent.is_array()) {
        for (const auto& record : sent) {
            for (auto it = remaining.begin(); it != remaining.end(); ++it) {
                if (*it == record) {
                    remaining.erase(it);
                    break;
                }
            }
        }
    }
    // An empty list is stored as no file; both read back as an empty array.
    if (remaining.empty())
        removeFile(fileName);
    else
        saveRoot(fileName, remaining, Kind::Array);
}

} // namespace

std::filesystem::path RCCommon::pathForFileName(std::string_view fileName)
{
    return foundation::AppHome::documents() / fileName;
}

Value RCCommon::getArrayForFilename(std::string_view fileName) { return readOrEmpty(fileName, Kind::Array); }

bool RCCommon::saveArrayForFilename(std::string_view fileName, const Value& array)
{
    // A value with another root would be saved but then read back as unreadable, so it is refused
    // here.
    return array.is_array() && saveRoot(fileName, array, Kind::Array);
}

Value RCCommon::getDictionaryForFilename(std::string_view fileName)
{
    return readOrEmpty(fileName, Kind::Object);
}

bool RCCommon::saveDictionaryForFilename(std::string_view fileName, const Value& dictionary)
{
    return dictionary.is_object() && saveRoot(fileName, dictionary, Kind::Object);
}

bool RCCommon::writeLaunchTimeToPlist()
{
    Value launches = getArrayForFilename(kLaunchFileName);
    const Date launch = currentLaunchTime();
    // Date and time come from the stored launch time, the session id from the present moment.
    // isSendLaunchData() sets that launch time just before calling this. Every inner pair begins
    // with a string, which makes the JSON library build an object rather than an array.
    launches.push_back({ { "date", dateText(launch) }, { "time", timeText(launch) },
        { "session_id", secondsText(Date::now()) } });
    return saveArrayForFilename(kLaunchFileName, launches);
}

bool RCCommon::writeTerminateTimeToPlist()
{
    // The flag is set by isSendLaunchData(): a quick relaunch extends the last record, any other
    // launch gets a new one.
    return g_underOneMinute ? writeTerminateTimeToPlistForUnderOneMinute()
                            : writeTerminateTimeToPlistForMoreOneMinute();
}

bool RCCommon::writeTerminateTimeToPlistForMoreOneMinute()
{
    const Date now = Date::now();
    const Date launch = currentLaunchTime();
    const double stint = now.timeIntervalSince(launch);
    // Also catches a negative stint after the clock was set back. The start time stays as it was,
    // so a short stint is still part of the next one.
    if (stint < 1.0)
        return false;
    Value terminates = getArrayForFilename(kTerminateFileName);
    terminates.push_back({ { "date", dateText(now) }, { "time", timeText(now) },
        { "session_id", secondsText(launch) }, { "duration", clampedSeconds(stint) } });
    // The next stint starts here, so no time is recorded twice. With a start at 1000 and the
    // background at 1090.7, the record gets session id "1000" and duration 90, and the next count
    // begins at 1090.7.
    setDate(RCDefaultsKeys::kCurrentLaunchTime, now);
    return saveArrayForFilename(kTerminateFileName, terminates);
}

bool RCCommon::writeTerminateTimeToPlistForUnderOneMinute()
{
    const Date now = Date::now();
    const double stint = now.timeIntervalSince(currentLaunchTime());
    if (stint < 1.0)
        return false;
    Value terminates = getArrayForFilename(kTerminateFileName);
    // There may be no record left to extend, for example once the sent ones were removed; a new
    // one is written then.
    if (terminates.empty())
        return writeTerminateTimeToPlistForMoreOneMinute();
    Value& last = terminates.back();
    const std::int64_t old = ValueReading::integerForKey(last, "duration");
    // A stored 40 and a stint of 20.6 seconds give 60, as the fraction is dropped before adding.
    const std::int64_t total = countSum(clampedSeconds(stint), old);
    RCLog::gated("QuilloSDK_本次使用时长：" + std::to_string(stint) + "秒,上次使用时长："
        + std::to_string(old) + "秒,总共使用时长：" + std::to_string(total) + "秒");
    // Read before the record is overwritten, so the extended record keeps the id of its first
    // session. "last" refers into the array, so assigning to it changes what is saved.
    Value sessionId = last.contains("session_id") ? last["session_id"] : Value("");
    last = { { "date", dateText(now) }, { "time", timeText(now) }, { "session_id", sessionId },
        { "duration", total } };
    return saveArrayForFilename(kTerminateFileName, terminates);
}

void RCCommon::removeLaunchAndTerminateFiles(const Value& sentLaunch, const Value& sentTerminate)
{
    removeFile(kLegacyLaunchFileName);
    removeFile(kLegacyTerminateFileName);
    // Only records equal to the sent ones go; those written while the report was under way wait
    // for the next.
    removeSent(kLaunchFileName, sentLaunch);
    removeSent(kTerminateFileName, sentTerminate);
}

// Returns true only when a launch record was written. A relaunch within the minute adds none and
// returns false.
bool RCCommon::isSendLaunchData()
{
    // The flag may still be set from an earlier call in this process and has to be decided anew.
    g_underOneMinute = false;
    auto& defaults = UserDefaults::standard();
    // Must come before writeLaunchTimeToPlist(), which reads this value back.
    setDate(RCDefaultsKeys::kCurrentLaunchTime, Date::now());
    // The key is false until the first run has been noted; that run is recorded without looking at
    // earlier stints.
    if (!defaults.boolForKey(RCDefaultsKeys::kFirstRun)) {
        defaults.setBool(RCDefaultsKeys::kFirstRun, true);
        return writeLaunchTimeToPlist();
    }
    if (underOneMinute()) {
        g_underOneMinute = true;
        return false;
    }
    return writeLaunchTimeToPlist();
}

bool RCCommon::underOneMinute()
{
    Value terminates = getArrayForFilename(kTerminateFileName);
    if (terminates.empty())
        return false;
    const Value& last = terminates.back();
    // Joins the two texts in the patterns dateText and timeText write. If either is missing, the
    // parse fails and the launch counts as a new one.
    auto moment = DateFormatter::parse(ValueReading::textForKey(last, "date").value_or("") + " "
            + ValueReading::textForKey(last, "time").value_or(""),
        "yyyy-MM-dd HH:mm:ss");
    if (!moment)
        return false;
    const double interval = Date::now().timeIntervalSince(*moment);
    RCLog::gated("QuilloSDK_上次关闭到本次启动的时间间隔是：" + std::to_string(interval) + "秒");
    return interval < kRelaunchSeconds;
}

bool RCCommon::isUnderOneMinuteFlagSet() { return g_underOneMinute; }

bool RCCommon::writeActionToPlistForEventId(const std::string& eventId)
{
    Value counts = getDictionaryForFilename(kActionNewFileName);
    const std::int64_t count = ValueReading::integerForKey(counts, eventId);
    // Counts are stored as text: "3" becomes "4".
    counts[eventId] = std::to_string(countSum(count, 1));
    return saveDictionaryForFilename(kActionNewFileName, counts);
}

// Moves the new counts into the old file and returns the total, so it changes files and is no mere
// read. Old {a: 2} and new {a: 1, b: 1} give {a: 3, b: 1}, and the new file becomes {}.
std::optional<Value> RCCommon::getAction()
{
    Value newCounts = getDictionaryForFilename(kActionNewFileName);
    Value oldCounts = getDictionaryForFilename(kActionOldFileName);
    Value merged = oldCounts;
    for (const auto& [eventId, count] : newCounts.items()) {
        merged[eventId] = std::to_string(
            countSum(ValueReading::integerForKey(merged, eventId), ValueReading::integerValue(count)));
    }
    // The old counts are saved before the new ones are emptied, so a failed
    // write leaves the clicks counted once, in one of the two files.
    if (!newCounts.empty()) {
        if (saveDictionaryForFilename(kActionOldFileName, merged))
            saveDictionaryForFilename(kActionNewFileName, Value::object());
        else
            merged = oldCounts;
    }
    std::error_code error;
    // The merge empties the new file to {} without deleting it, so the file still exists after a
    // merge.
    if (!std::filesystem::exists(pathForFileName(kActionNewFileName), error))
        return std::nullopt;
    Value actions = Value::array();
    for (const auto& [eventId, count] : merged.items())
        actions.push_back({ { "actionID", eventId }, { "count", count } });
    return actions;
}

void RCCommon::removeActionOldFiles(const Value& sentActions)
{
    removeFile(kLegacyActionOldFileName);
    removeFile(kLegacyActionNewFileName);
    // Read with readRoot, so an unreadable file is left alone instead of being taken for empty and
    // deleted.
    auto stored = readRoot(kActionOldFileName, Kind::Object);
    if (stored.present && !stored.value)
        return;
    Value remaining = stored.value.value_or(Value::object());
    if (sentActions.is_array()) {
        for (const auto& action : sentActions) {
            const std::string eventId = ValueReading::textForKey(action, "actionID").value_or("");
            // Subtracts what was sent instead of deleting the counts, so clicks merged in the
            // meantime survive: 5 stored and 3 sent leave 2. An event with nothing left is erased.
            const std::int64_t left = countDifference(ValueReading::integerForKey(remaining, eventId),
                ValueReading::integerForKey(action, "count"));
            if (left > 0)
                remaining[eventId] = std::to_string(left);
            else
                remaining.erase(eventId);
        }
    }
    if (remaining.empty())
        removeFile(kActionOldFileName);
    else
        saveDictionaryForFilename(kActionOldFileName, remaining);
}

bool RCCommon::writeIntegralToPlist(bool isNew)
{
    const Date now = Date::now();
    // The file holds a single record, so a later call replaces the earlier one. The duration is
    // text here, unlike the number in a terminate record.
    Value record
        = { { "date", dateText(now) }, { "time", timeText(now) }, { "duration", isNew ? "30" : "60" } };
    return saveDictionaryForFilename(isNew ? kIntegralNewFileName : kIntegralActivateFileName, record);
}

void RCCommon::removeIntegralNewFiles() { removeFile(kIntegralNewFileName); }

void RCCommon::removeIntegralActivateFiles() { removeFile(kIntegralActivateFileName); }

void RCCommon::integralAddBody(Value& params, bool isNew)
{
    // Without a stored record the body is an empty object.
    params["body"] = getDictionaryForFilename(isNew ? kIntegralNewFileName : kIntegralActivateFileName);
}

// "body" is set even when there is nothing to report, while "launch" and "terminate" appear only
// with records in them. The files stay until removeLaunchAndTerminateFiles() is given what was
// sent.
void RCCommon::addBody(Value& params)
{
    Value body = Value::object();
    Value launches = getArrayForFilename(kLaunchFileName);
    Value terminates = getArrayForFilename(kTerminateFileName);
    if (!launches.empty())
        body["launch"] = std::move(launches);
    if (!terminates.empty())
        body["terminate"] = std::move(terminates);
    params["body"] = std::move(body);
}

void RCCommon::addAction(Value& params)
{
    // getAction() also merges the count files, so building a report has this effect even if it is
    // not sent. Without counts there is no "action" key.
    auto actions = getAction();
    if (actions && !actions->empty())
        params["action"] = std::move(*actions);
}
