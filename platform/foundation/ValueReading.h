// ValueReading reads loosely typed members of service replies and stored
// dictionaries the way the app's records expect: a number or a numeric text
// both give an integer, and a missing member or JSON null gives 0 or nothing.
#pragma once

#include "platform/foundation/Value.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// What an integer reader makes of a text.
enum class IntegerText {
    Refused, // no text is a number
    Whole, // a sign and digits and nothing else: "12", "-3"
    Leading, // the number at the start after blanks, the rest ignored: " 12abc" is 12
};

// The decimal number of a text as `rule` reads it, when it is in the 64-bit range.
std::optional<std::int64_t> integerOfText(std::string_view text, IntegerText rule);

// The integer value of a text that is only shown and compared (a price on a
// sheet): its leading decimal digits after optional blanks and an optional
// sign, the rest ignored; 0 when there are none. A number beyond the 64-bit
// range gives the end of the range it passed. Never for what is stored or
// sent: those take exactInteger.
std::int64_t leadingInteger(std::string_view text);

// The one reader of amounts, balances, codes and counts from outside: a JSON
// integer in T's range, a JSON float that is a whole number in range, or a
// text read by `rule` whose number is in range. A fraction, a value out of
// range, NaN, a boolean, null and any other value are refused: no number,
// never cast and never clamped. (checkedInteger(Value) drops fractions; it is
// for fields the app reads as "the integer value of".)
template <std::integral T> std::optional<T> exactInteger(const Value& value, IntegerText rule)
{
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || number != std::trunc(number))
            return std::nullopt;
        return checkedInteger<T>(number);
    }
    if (value.is_number())
        return checkedInteger<T>(value);
    if (value.is_string()) {
        const auto number = integerOfText(value.get_ref<const std::string&>(), rule);
        return number ? checkedInteger<T>(*number) : std::nullopt;
    }
    return std::nullopt;
}

// A balance, count, id or time from outside: exactInteger's whole number (a
// text of a sign and digits alone too) that is not negative; nothing else.
std::optional<std::int64_t> exactAmount(const Value& value);

// The member `key` of `object` read with exactAmount. Absent or null gives
// nothing quietly; a member that is there and refused gives nothing and logs
// one line naming `key` (never the value), so the caller keeps what it had.
std::optional<std::int64_t> exactAmountForKey(const Value& object, std::string_view key);

class ValueReading {
public:
    // Numbers (fractions dropped), booleans, and texts read like a decimal
    // number from the start ("12abc" is 12, "abc" is 0); anything else 0. A
    // number or text outside the 64-bit range counts as no number: 0.
    static std::int64_t integerValue(const Value& value);
    // A flag's boolean meaning: a boolean as it is; a number true unless 0; a
    // text true when, after blanks, an optional sign and zeros, it starts with
    // Y, y, T, t or a digit 1-9 ("true", "yes", "007"), so "0x1" and "no" are
    // false; anything else false.
    static bool boolValue(const Value& value);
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
