// URLExtensions makes a URL text from a string that may hold Chinese
// characters: such a string has every character that may not stand in a URL
// percent-escaped as UTF-8 (reserved characters such as ? & = / stay); any
// other string is taken unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class URLExtensions {
public:
    // Nothing when the result is not a URL (empty, or holding characters a
    // URL may not hold).
    static std::optional<std::string> URLWithStringByAddUTF8StringEncoding(std::string_view text);
};
