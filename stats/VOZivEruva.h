// VOZivEruva is the statistics client's public face: class operations only,
// with everything they take kept in user defaults. event() counts a click only
// once an application key (longer than one character) has been stored; before
// that the click is lost with a console line. It never fails towards callers.
#pragma once

#include <string>
#include <string_view>

class VOZivEruva {
public:
    static constexpr const char* kEncryptDecodeKey = "EncryptDecodeKey";
    static constexpr const char* kLogEnabledKey = "LogEnabled";
    static constexpr const char* kNoAppKeyMessage = "QuilloSDK_请先注册appKey";

    static void event(const std::string& eventId);

    // A console line of the client, written only when "LogEnabled" is on.
    static void gatedLog(std::string_view text);
};
