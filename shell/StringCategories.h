// StringCategories are the app's small tests on text. They take UTF-8 and
// never fail: malformed input is simply text that does not match.
#pragma once

#include <string_view>

class StringCategories {
public:
    // At least one ideograph between U+4E00 and U+9FA5 anywhere in the text.
    static bool isChineseWordExist(std::string_view text);
    // The text parses as a URL with both a scheme and a host ("http://a.b/c";
    // not "mailto:x@y", "http://", "a.b/c" or text with spaces).
    static bool isValidateURL(std::string_view text);
};
