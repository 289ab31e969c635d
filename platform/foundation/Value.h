// Value is the one dynamic value type of the app: service replies, request
// parameters, user-default values and notification payloads. Keys keep their
// insertion order, so JSON written from a Value reads back in the same order.
#pragma once

#include "platform/foundation/CheckedInteger.h"

#include <nlohmann/json.hpp>

namespace foundation {

using Value = nlohmann::ordered_json;

// The integer a JSON number stands for when it fits T (fractions dropped);
// nothing for a number out of range and for anything that is not a number.
// Value's own get<int>() casts unchecked.
template <std::integral T> std::optional<T> checkedInteger(const Value& value)
{
    if (value.is_number_unsigned())
        return checkedInteger<T>(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return checkedInteger<T>(value.get<std::int64_t>());
    if (value.is_number_float())
        return checkedInteger<T>(value.get<double>());
    return std::nullopt;
}

} // namespace foundation
