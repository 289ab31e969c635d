/*
 * Reads integers, truth values and texts out of loosely typed JSON, where a number may arrive as
 * text. Two manners stand side by side: the lenient readers turn what they cannot read into 0 or
 * false, while the exact ones answer nothing. The integer texts read here go through one decimal
 * scan, whose result each caller judges by its own rule. Reading by key starts with a lookup that
 * treats null as absent.
 */
#include "platform/foundation/ValueReading.h"

#include "platform/foundation/Log.h"

#include <cctype>
#include <limits>

namespace foundation {

namespace {

    // A decimal number at the start of a text, after blanks when asked.
    struct DecimalScan {
        std::size_t end = 0; // after the last digit
        bool digits = false;
        bool inRange = true; // the number fits the 64-bit range
        std::int64_t value = 0; // the number, or the end of the range it passed
    };

    // For "-7x" the sign moves `firstDigit` to 1, the digits end at 2 and `value` is -7; the
    // caller decides whether the "x" matters.
    DecimalScan scanDecimal(std::string_view text, bool skipBlanks)
    {
        DecimalScan scan;
        std::size_t i = 0;
        if (skipBlanks) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
        }
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        const std::size_t firstDigit = i;
        // Counted in unsigned magnitude so that the lowest value reads too.
        constexpr std::uint64_t limit = std::uint64_t { std::numeric_limits<std::int64_t>::max() } + 1;
        std::uint64_t magnitude = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            const auto digit = static_cast<std::uint64_t>(text[i] - '0');
            // Tested before multiplying, so `magnitude` cannot wrap. `limit` is 2^63: after
            // 922337203685477580 the digit 8 still fits, a 9 does not. Once out of range, the loop
            // goes on only to find the end of the digits.
            if (scan.inRange && magnitude > (limit - digit) / 10)
                scan.inRange = false;
            if (scan.inRange)
                magnitude = magnitude * 10 + digit;
        }
        scan.end = i;
        scan.digits = i != firstDigit;
        // 2^63 fits only with a minus sign. It then becomes the minimum outright below, since no
        // positive std::int64_t holds it to be negated.
        if (!negative && magnitude == limit)
            scan.inRange = false;
        if (!scan.inRange)
            scan.value = negative ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max();
        else if (negative)
            scan.value = magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
        else
            scan.value = static_cast<std::int64_t>(magnitude);
        return scan;
    }

} // namespace

// " 12px" gives 12 under Leading but nothing under Whole, which accepts neither blanks nor a rest;
// both take a sign.
std::optional<std::int64_t> integerOfText(std::string_view text, IntegerText rule)
{
    if (rule == IntegerText::Refused)
        return std::nullopt;
    const DecimalScan scan = scanDecimal(text, rule == IntegerText::Leading);
    if (!scan.digits || !scan.inRange || (rule == IntegerText::Whole && scan.end != text.size()))
        return std::nullopt;
    return scan.value;
}

// Out of range gives the nearest end of the range here, where integerOfText gives nothing.
std::int64_t leadingInteger(std::string_view text)
{
    const DecimalScan scan = scanDecimal(text, true);
    return scan.digits ? scan.value : 0;
}

std::optional<std::int64_t> exactAmount(const Value& value)
{
    const auto number = exactInteger<std::int64_t>(value, IntegerText::Whole);
    return number && *number >= 0 ? number : std::nullopt;
}

// An absent or null member gives nothing silently; one that is there but unfit is logged by its
// key, without its value. The answer alone does not tell the two apart.
std::optional<std::int64_t> exactAmountForKey(const Value& object, std::string_view key)
{
    const Value* value = ValueReading::member(object, key);
    if (!value)
        return std::nullopt;
    auto number = exactAmount(*value);
    if (!number)
        Log::warning("Reply member \"" + std::string(key) + "\" is no whole amount; the last one stays");
    return number;
}

// Fractions are dropped either way: 3.9 by the number conversion, "3.9" because the scan stops at
// the point. Out of range gives 0.
std::int64_t ValueReading::integerValue(const Value& value)
{
    if (value.is_number())
        return checkedInteger<std::int64_t>(value).value_or(0);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (!value.is_string())
        return 0;
    return integerOfText(value.get_ref<const std::string&>(), IntegerText::Leading).value_or(0);
}

bool ValueReading::boolValue(const Value& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos)
        return false;
    if (text[at] == '+' || text[at] == '-')
        ++at;
    // With zeros skipped, the first character left decides: "-007" reaches 7 and is true; "0.5"
    // reaches the point and is false, although the number 0.5 is true.
    while (at < text.size() && text[at] == '0')
        ++at;
    if (at == text.size())
        return false;
    const char first = text[at];
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

std::optional<std::string> ValueReading::textValue(const Value& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number() || value.is_boolean())
        return value.dump();
    return std::nullopt;
}

// The pointer leads into `object` and holds only while that lives unchanged; valueForKey copies
// instead.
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
