/*
 * Passes console lines to the foundation log; gated asks the user default on each call instead of
 * remembering the answer.
 */
#include "stats/RCLog.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

void RCLog::gated(std::string_view text)
{
    if (foundation::UserDefaults::standard().boolForKey(kLogEnabledKey))
        foundation::Log::info(text);
}

void RCLog::always(std::string_view text) { foundation::Log::info(text); }
