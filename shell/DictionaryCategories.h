// DictionaryCategories read and fill JSON dictionaries the way replies and
// request parameters need: a JSON null counts as absent when reading, and a
// missing value is written as null so the key is always present.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string_view>

class DictionaryCategories {
public:
    // The stored value, or nullptr when the key is absent, holds null, or
    // `dictionary` is not a dictionary.
    static const foundation::Value* objectOrNilForKey(
        const foundation::Value& dictionary, std::string_view key);
    // Stores `object`, or null for nothing. Turns a null `dictionary` into an
    // empty one first; leaves anything else that is not a dictionary untouched.
    static void setObjectOrNil(
        foundation::Value& dictionary, const std::optional<foundation::Value>& object, std::string_view key);
};
