// RCCommon is the statistics client's store and device knowledge: the six
// record files in Documents (keyed archives of the Base64 of the triple-DES
// cipher text of pretty JSON), the records written into them, the relaunch
// rule, the device identifiers and report header, and the points schedule.
// Every file is replaced atomically; a file that cannot be read counts as
// empty, and is kept aside before a write replaces it, as
// "<name>.unreadable-YYYYMMDD-HHMMSS" (UTC; "-2", "-3", ... when taken).
// Main thread only.
#pragma once

#include "platform/foundation/Value.h"
#include "stats/RCDevice.h"
#include "stats/RCIntegralTimers.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class RCCommon {
public:
    static constexpr const char* kLaunchFileName = "launch.archiver";
    static constexpr const char* kTerminateFileName = "terminate.archiver";
    // Counts of clicks not yet built into a report: event id -> decimal text.
    static constexpr const char* kActionNewFileName = "actionNew.archiver";
    // Counts carried by reports not yet confirmed.
    static constexpr const char* kActionOldFileName = "actionOld.archiver";
    static constexpr const char* kIntegralNewFileName = "integralNew.archiver";
    static constexpr const char* kIntegralActivateFileName = "integralActivate.archiver";
    static constexpr const char* kUnreadableSuffix = ".unreadable";

    static constexpr const char* kKeychainService = "com.kavo.quillo";
    static constexpr const char* kKeychainMAC = "mac";
    static constexpr const char* kKeychainIDFA = "idfa";
    static constexpr const char* kKeychainTrackUID = "TrackUID";
    static constexpr const char* kMACPlaceholder = RCDevice::kNoAddress;
    static constexpr const char* kDefaultChannel = "AppStore";
    static constexpr const char* kSDKVersion = "1.3";
    static constexpr double kRelaunchSeconds = 60.0;

    // Files.
    static std::filesystem::path pathForFileName(std::string_view fileName);
    static foundation::Value getArrayForFilename(std::string_view fileName);
    static bool saveArrayForFilename(std::string_view fileName, const foundation::Value& array);
    static foundation::Value getDictionaryForFilename(std::string_view fileName);
    static bool saveDictionaryForFilename(std::string_view fileName, const foundation::Value& dictionary);

    // Session records.
    static bool writeLaunchTimeToPlist();
    static bool writeTerminateTimeToPlist();
    static bool writeTerminateTimeToPlistForUnderOneMinute();
    static bool writeTerminateTimeToPlistForMoreOneMinute();
    // Removes the launch and terminate records a confirmed report carried;
    // records written since stay for the next report.
    static void removeLaunchAndTerminateFiles(
        const foundation::Value& sentLaunch, const foundation::Value& sentTerminate);

    // Relaunch rule: true when a new session starts (a launch record was saved).
    static bool isSendLaunchData();
    static bool underOneMinute();
    static bool isUnderOneMinuteFlagSet();

    // Click counts.
    static bool writeActionToPlistForEventId(const std::string& eventId);
    // Moves the new counts into the old-count file and lists the old counts as
    // [{"actionID", "count"}]; nothing when there is no new-count file.
    static std::optional<foundation::Value> getAction();
    // Takes the counts a confirmed report carried off the old-count file.
    static void removeActionOldFiles(const foundation::Value& sentActions);

    // Points records.
    static bool writeIntegralToPlist(bool isNew);
    static void removeIntegralNewFiles();
    static void removeIntegralActivateFiles();
    static void integralAddBody(foundation::Value& params, bool isNew);

    // Report parts.
    static void addHeader(foundation::Value& params);
    static void addBody(foundation::Value& params);
    static void addAction(foundation::Value& params);

    // Device identifiers and bundle facts.
    static std::optional<std::string> macString();
    static std::string idfaString();
    static std::string idfvString();
    static std::string uidString();
    static std::int64_t getRandomUID();
    static std::string systemVersionString();
    static std::string appReleaseVersionString();
    static std::string appBuildVersionString();
    static std::string bundleIdentifier();
    static std::string channelString();

    // Points schedule. 0: nothing to send now (a timer may have started);
    // 1: send the stored "new" record now; 2: send the stored activate record now.
    static int isSendIntegralData(RCIntegralTimers& timers);
    static void integralCalcuRemainTime(RCIntegralTimers& timers);
    static void integralWriteRemainTime(RCIntegralTimers& timers);
    // After a return within a minute: resumes a timer a background entry cut short.
    static void integralResumeAfterShortBackground(RCIntegralTimers& timers);
    static std::int64_t newDuration();
    static std::int64_t activeDuration();
    static std::int64_t newActiveInterval();
};
