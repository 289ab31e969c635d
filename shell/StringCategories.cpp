/*
 * Tests text with one regex search and one hand-written URL scan, which checks characters, scheme,
 * authority and host in turn and stops at the first failure.
 */
#include "shell/StringCategories.h"

#include "platform/foundation/Regex.h"

#include <cctype>

bool StringCategories::isChineseWordExist(std::string_view text)
{
    return foundation::Regex::find(text, "[\\u4e00-\\u9fa5]", foundation::Regex::CaseInsensitive);
}

bool StringCategories::isValidateURL(std::string_view text)
{
    // Only characters a URL may hold as it is.
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f
            || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    const auto colon = text.find(':');
    // The npos test comes first, so empty text returns before text[0] is read.
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (unsigned char c : text.substr(0, colon))
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) != "//")
        return false;
    // With no "/", "?" or "#", npos - 2 is still longer than the text, so substr takes all the
    // rest.
    std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A bracketed host holds colons of its own, so it skips the port split; "[]" fails because its
    // "]" is at index 1.
    if (!host.empty() && host.front() == '[')
        return host.find(']') != std::string_view::npos && host.find(']') > 1;
    if (const auto port = host.find(':'); port != std::string_view::npos) {
        for (unsigned char c : host.substr(port + 1))
            if (!std::isdigit(c))
                return false;
        host = host.substr(0, port);
    }
    return !host.empty();
}
