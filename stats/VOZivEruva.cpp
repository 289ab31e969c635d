#include "stats/VOZivEruva.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/UserDefaults.h"
#include "stats/RCContainer.h"

void VOZivEruva::event(const std::string& eventId)
{
    auto key = foundation::UserDefaults::standard().stringForKey(kEncryptDecodeKey);
    // Length in characters, as the key's text length is counted.
    if (!key || foundation::Unicode::toUtf16(*key).size() <= 1) {
        foundation::Log::info(kNoAppKeyMessage);
        return;
    }
    RCContainer::instance().event(eventId);
}

void VOZivEruva::gatedLog(std::string_view text)
{
    if (foundation::UserDefaults::standard().boolForKey(kLogEnabledKey))
        foundation::Log::info(text);
}
