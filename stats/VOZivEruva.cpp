/*
 * Checks what callers pass and hands it on: a start writes its arguments to user defaults and then
 * has RCContainer register its handlers, while a click reaches RCContainer only if the stored key
 * is long enough. The key is read back at each click, so this class holds no state. Ids from web
 * pages pass a stricter form check first.
 */
#include "stats/VOZivEruva.h"

#include "platform/foundation/Unicode.h"
#include "platform/foundation/UserDefaults.h"
#include "stats/RCContainer.h"

using foundation::UserDefaults;

namespace {

// Text must arrive here as std::string: a bare string literal converts to bool in preference to
// std::string, so it would pick this overload and be stored as true.
void store(const char* key, bool value) { UserDefaults::standard().setBool(key, value); }

void store(const char* key, const std::string& value) { UserDefaults::standard().setString(key, value); }

bool hasUsableKey()
{
    auto key = UserDefaults::standard().stringForKey(RCDefaultsKeys::kEncryptDecodeKey);
    // Length in characters, as the key's text length is counted.
    return key && foundation::Unicode::toUtf16(*key).size() > 1;
}

} // namespace

void VOZivEruva::startWithAppkey(const std::string& appKey, const std::string& projectName,
    const std::string& channelId, bool isAssistant, bool isIntegral)
{
    // Returns before anything is stored, so an empty key leaves the settings of the previous start
    // in force.
    if (appKey.empty()) {
        RCLog::always(kMissingAppKeyMessage);
        return;
    }
    store(RCDefaultsKeys::kIsAssistant, isAssistant);
    store(RCDefaultsKeys::kIsIntegral, isIntegral);
    store(RCDefaultsKeys::kEncryptDecodeKey, appKey);
    store(RCDefaultsKeys::kAppProjectName, projectName);
    // An empty channel does not erase the one stored by an earlier start.
    if (!channelId.empty())
        store(RCDefaultsKeys::kChannel, channelId);
    RCContainer::instance().registerForNotifications();
    RCContainer::instance().registerUncaughtExceptionHandler();
}

void VOZivEruva::startWithAppkey(const std::string& appKey, const std::string& projectName)
{
    startWithAppkey(appKey, projectName, "", false, false);
}

void VOZivEruva::event(const std::string& eventId)
{
    if (!hasUsableKey()) {
        RCLog::always(kNoAppKeyMessage);
        return;
    }
    RCContainer::instance().event(eventId);
}

bool VOZivEruva::isAcceptablePageEventId(std::string_view eventId)
{
    if (eventId.empty() || eventId.size() > kPageEventIdMaxLength)
        return false;
    // Bytes are read as unsigned, so those of non-ASCII text lie above 127 and match no allowed
    // range.
    for (unsigned char c : eventId) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

void VOZivEruva::eventFromPage(const foundation::Value& code)
{
    // The type test must stay first, because get_ref throws when the value is not a string.
    if (code.is_string() && isAcceptablePageEventId(code.get_ref<const std::string&>())) {
        event(code.get<std::string>());
        return;
    }
    if (!hasUsableKey()) {
        RCLog::always(kNoAppKeyMessage);
        return;
    }
    // The id as the page sent it, cut short so the line stays a line.
    std::string shown = code.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    // The dump escapes non-ASCII characters, so cutting at a byte count cannot split a UTF-8
    // sequence.
    if (shown.size() > kPageEventIdMaxLength)
        shown = shown.substr(0, kPageEventIdMaxLength) + "...";
    RCLog::gated("QuilloSDK_保存点击事件【" + shown + "】时发生了异常not an event id a page may send");
}

void VOZivEruva::setLogEnabled(bool enabled) { store(RCDefaultsKeys::kLogEnabled, enabled); }

void VOZivEruva::showMessage(std::string_view message) { RCLog::always("QuilloSDK_" + std::string(message)); }
