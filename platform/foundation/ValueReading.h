// ValueReading reads loosely typed members of service replies and stored
// dictionaries the way the app's records expect: a number or a numeric text
// both give an integer, and a missing member or JSON null gives 0 or nothing.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class ValueReading {
public:
    // Numbers (fractions dropped), booleans, and texts read like a decimal
    // number from the start ("12abc" is 12, "abc" is 0); anything else 0. A
    // number outside the 64-bit range counts as no number: 0.
    static std::int64_t integerValue(const Value& value);
    // Texts unchanged, numbers and booleans as their JSON text, else nothing.
    static std::optional<std::string> textValue(const Value& value);

    // The member `key` of an object, or nullptr when absent, null, or `object`
    // is not an object.
    static const Value* member(const Value& object, std::string_view key);
    // A copy of member(), for records that keep the value as it came.
    static std::optional<Value> valueForKey(const Value& object, std::string_view key);
    static std::int64_t integerForKey(const Value& object, std::string_view key);
    static std::optional<std::string> textForKey(const Value& object, std::string_view key);
};

} // namespace foundation
