// RCLog writes the statistics client's console lines. Lines go through the
// gate unless the caller names them as the few that are always written; the
// gate is the user default "LogEnabled" (absent means off). No line carries a
// key, a cookie or anything a sign is made from.
#pragma once

#include <string_view>

class RCLog {
public:
    static constexpr const char* kLogEnabledKey = "LogEnabled";

    // Written only when "LogEnabled" is on.
    static void gated(std::string_view text);
    // Written whatever the gate says.
    static void always(std::string_view text);
};
