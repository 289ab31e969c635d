// PercentEscape turns text into URL-safe text and back. Every byte that may
// never stand in a URL (controls, space, non-ASCII, " < > \ ^ ` { | }) is always
// escaped; callers name further characters to escape. Escapes are "%" and two
// upper-case hexadecimal digits per UTF-8 byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation {

class PercentEscape {
public:
    // The 29 characters that a value placed in a query must not keep literally.
    static constexpr std::string_view kQueryValueReserved = "?!@#$^&%*+,:;='\"`<>()[]{}/\\| ";

    static std::string escape(std::string_view text, std::string_view alsoEscape = {});
    // Nothing for a "%" not followed by two hexadecimal digits.
    static std::optional<std::string> unescape(std::string_view text);
    // For form fields and queries from outside: a bad escape stays as it is,
    // and "+" may stand for a space.
    static std::string unescapeLenient(std::string_view text, bool plusIsSpace);
    // The fields of a query string or form body from outside, in order, each
    // name and value unescaped leniently with "+" as a space; a field without
    // "=" has an empty value, and empty fields ("a&&b") are skipped.
    static std::vector<std::pair<std::string, std::string>> formFields(std::string_view text);
};

} // namespace foundation
