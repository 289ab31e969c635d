// The user-default keys of the statistics client, each defined once. Every
// write of one of them is followed by a synchronize.
#pragma once

namespace RCDefaultsKeys {

// Selects the assistant form of the service address and decides whether "is_pay" is read from a
// data reply.
inline constexpr const char* kIsAssistant = "isAssistant";
inline constexpr const char* kIsIntegral = "isIntegral";
// When nothing is stored, signing uses RCSettings::defaultKey() instead.
inline constexpr const char* kEncryptDecodeKey = "EncryptDecodeKey";
inline constexpr const char* kAppProjectName = "AppProjectName";
inline constexpr const char* kChannel = "Channel";
// RCLog spells the same text in its own kLogEnabledKey, so the two must change together.
inline constexpr const char* kLogEnabled = "LogEnabled";
inline constexpr const char* kFirstRun = "RCdecqd";
// The spelling is part of the stored name; correcting it would lose sight of values already saved.
inline constexpr const char* kCurrentLaunchTime = "CurrentLanuchTime";
// The session key and then the sid are appended to the encoded report before its digest is taken.
inline constexpr const char* kSessionKey = "sessionKey";
inline constexpr const char* kSessionSid = "sessionSid";
inline constexpr const char* kSessionTid = "sessionTid";
inline constexpr const char* kIsPay = "IsPay";
inline constexpr const char* kIntegralIsSendNew = "integralIsSendNew";
inline constexpr const char* kIntegralIsSendActivate = "integralIsSendActivate";
inline constexpr const char* kIntegralSendNewTime = "integralSendNewTime";
inline constexpr const char* kIntegralServiceNowTime = "integralServiceNowTime";
inline constexpr const char* kIntegralNewTimerRemainValue = "integralNewTimerRemainValue";
inline constexpr const char* kIntegralActivateTimerRemainValue = "integralActivateTimerRemainValue";
inline constexpr const char* kNewDuration = "newDuration";
inline constexpr const char* kActiveDuration = "activeDuration";
// Held in seconds, also when the service states the interval in days.
inline constexpr const char* kNewActiveInterval = "newActiveInterval";

} // namespace RCDefaultsKeys
