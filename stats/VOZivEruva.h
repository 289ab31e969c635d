// VOZivEruva is the statistics client's public face: class operations only,
// with everything they take kept in user defaults, so the settings of the last
// start hold in later runs until the next start. event() counts a click only
// once an application key longer than one character has been stored; before
// that the click is lost with a console line. It never fails towards callers.
#pragma once

#include "platform/foundation/Value.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCLog.h"

#include <string>
#include <string_view>

class VOZivEruva {
public:
    static constexpr const char* kEncryptDecodeKey = RCDefaultsKeys::kEncryptDecodeKey;
    static constexpr const char* kLogEnabledKey = RCLog::kLogEnabledKey;
    static constexpr const char* kNoAppKeyMessage = "QuilloSDK_请先注册appKey";
    static constexpr const char* kMissingAppKeyMessage = "QuilloSDK_请输入appKey";
    // Ids a web page may count: this long at most, of letters, digits and "_-.".
    static constexpr std::size_t kPageEventIdMaxLength = 64;

    // What the app passes at start.
    static constexpr const char* kProjectName = "reader_ios";
    static constexpr const char* kChannel = "appstore_V1.3.1";

    static void startWithAppkey(const std::string& appKey, const std::string& projectName,
        const std::string& channelId, bool isAssistant, bool isIntegral);
    static void startWithAppkey(const std::string& appKey, const std::string& projectName);
    static void event(const std::string& eventId);
    // A page's "code": counted only when it is a text id of the allowed form.
    static void eventFromPage(const foundation::Value& code);
    static void setLogEnabled(bool enabled);
    static void showMessage(std::string_view message);

    static bool isAcceptablePageEventId(std::string_view eventId);
};
