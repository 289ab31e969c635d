/*
 * Wraps the JSON library so that bad input comes back as an empty optional, with both writers
 * sharing one helper.
 */
#include "bookdata/DUVOJSON.h"

using foundation::Value;

namespace {

std::optional<std::string> write(const Value& value, int indent)
{
    if (!value.is_object() && !value.is_array())
        return std::nullopt;
    try {
        return value.dump(indent);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Value> DUVOJSON::JSONObject(std::string_view text)
{
    // The false turns parse exceptions off: bad text gives a discarded value, which is neither
    // object nor array.
    Value parsed = Value::parse(text.begin(), text.end(), nullptr, false);
    if (!parsed.is_object() && !parsed.is_array())
        return std::nullopt;
    return parsed;
}

// An indent of -1 keeps the text on one line.
std::optional<std::string> DUVOJSON::JSONString(const Value& value) { return write(value, -1); }

std::optional<std::string> DUVOJSON::prettyJSONString(const Value& value) { return write(value, 2); }
