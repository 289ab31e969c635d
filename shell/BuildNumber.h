// The app's build number, as the user agents and the statistics report it: a
// setting (READER_BUILD_NUMBER, then Library/settings.json, then the shipped
// value) read by the request layer, the web pages and the statistics client.
#pragma once

#include "platform/foundation/Settings.h"

#include <string>

struct BuildNumber {
    static constexpr foundation::Setting kSetting { "build_number", "100" };

    static std::string current() { return foundation::Settings::shared().string(kSetting); }
};
