#include "platform/foundation/ValueReading.h"

#include <cctype>
#include <limits>

namespace foundation {

std::int64_t ValueReading::integerValue(const Value& value)
{
    if (value.is_number())
        return checkedInteger<std::int64_t>(value).value_or(0);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (!value.is_string())
        return 0;
    const std::string& text = value.get_ref<const std::string&>();
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t result = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        if (result > (limit - digit) / 10)
            return 0; // out of range, like any other text that is not a number
        result = result * 10 + digit;
    }
    return negative ? -result : result;
}

std::optional<std::string> ValueReading::textValue(const Value& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number() || value.is_boolean())
        return value.dump();
    return std::nullopt;
}

const Value* ValueReading::member(const Value& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

std::optional<Value> ValueReading::valueForKey(const Value& object, std::string_view key)
{
    const Value* value = member(object, key);
    return value ? std::optional<Value>(*value) : std::nullopt;
}

std::int64_t ValueReading::integerForKey(const Value& object, std::string_view key)
{
    const Value* value = member(object, key);
    return value ? integerValue(*value) : 0;
}

std::optional<std::string> ValueReading::textForKey(const Value& object, std::string_view key)
{
    const Value* value = member(object, key);
    return value ? textValue(*value) : std::nullopt;
}

} // namespace foundation
