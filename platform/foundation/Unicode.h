// Unicode converts between the app's UTF-8 text and UTF-16 (where positions
// are counted in UTF-16 units) and trims white space, on ICU. Malformed UTF-8
// becomes U+FFFD rather than failing, so a conversion always yields text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class Unicode {
public:
    static std::u16string toUtf16(std::string_view utf8);
    static std::string toUtf8(std::u16string_view utf16);
    // Blanks (space separators and tab) at both ends; with newlines, also line
    // and paragraph breaks.
    static std::string trimWhitespace(std::string_view utf8, bool includingNewlines = false);
    // Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
    static bool isValidUtf8(std::string_view bytes);
    // UTF-16 bytes to UTF-8, honouring a byte-order mark (dropped); without
    // one, `littleEndian` decides. Nothing for an odd length or an unpaired
    // surrogate.
    static std::optional<std::string> decodeUtf16(std::string_view bytes, bool littleEndian = false);
    // True when every character is a decimal digit of any script; true for "".
    static bool isAllDecimalDigits(std::string_view utf8);
    // Equal but for the case of ASCII letters, as header names and HTTP tokens compare.
    static bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
};

} // namespace foundation
