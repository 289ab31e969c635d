// DUVOJSON reads and writes the JSON of request parameters and chapter
// packages. Reading accepts only an object or an array at the top level;
// anything else, or text that is not JSON, is nothing. Writing is compact (no
// spaces, no line breaks), keeps key order and writes non-ASCII as UTF-8.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

class DUVOJSON {
public:
    static std::optional<foundation::Value> JSONObject(std::string_view text);
    // Nothing for a value that is not an object or an array, or holds text
    // that is not UTF-8.
    static std::optional<std::string> JSONString(const foundation::Value& value);
    static std::optional<std::string> prettyJSONString(const foundation::Value& value);
};
