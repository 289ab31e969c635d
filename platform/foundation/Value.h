// Value is the one dynamic value type of the app: service replies, request
// parameters, user-default values and notification payloads. Keys keep their
// insertion order, so JSON written from a Value reads back in the same order.
#pragma once

#include <nlohmann/json.hpp>

namespace foundation {

using Value = nlohmann::ordered_json;

} // namespace foundation
