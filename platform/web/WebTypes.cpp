/*
 * Cuts web addresses down by plain text search, without a full URL parser: one function yields the
 * origin in a single spelling, the other drops what follows the path.
 */
#include "platform/web/WebTypes.h"

#include <algorithm>
#include <cctype>

namespace web {

namespace {

    std::string lower(std::string text)
    {
        // The unsigned char parameter matters: std::tolower is undefined for the negative values a
        // plain char can hold.
        std::transform(
            text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

} // namespace

std::string originOf(const std::string& url)
{
    auto colon = url.find("://");
    if (colon == std::string::npos || colon == 0)
        return {};
    std::string scheme = lower(url.substr(0, colon));
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    auto start = colon + 3;
    auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Text before an @ is user info rather than the host, and browsers read a backslash as a
    // slash, so neither is taken apart here.
    if (authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos)
        return {};
    if (authority.empty())
        return {};
    std::string host = authority;
    std::string port;
    auto portColon = authority.rfind(':');
    // In "[::1]" the last colon lies inside the brackets and starts no port; in "[::1]:8" it
    // follows them, giving port 8.
    if (portColon != std::string::npos && authority.find(']', portColon) == std::string::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
        if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return {};
    }
    if (host.empty())
        return {};
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
        port.clear();
    return scheme + "://" + lower(host) + (port.empty() ? "" : ":" + port);
}

std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

} // namespace web
