/*
 * Reads reply headers without regard to case, and derives the bare media type from them; a missing
 * header gives an empty string in both.
 */
#include "platform/net/HttpResponse.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace net {

std::string HttpResponse::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    }
    return {};
}

std::string HttpResponse::mimeType() const
{
    std::string type = header("Content-Type");
    // Without a ';' the whole value stays. "Text/HTML ; charset=utf-8" becomes "Text/HTML ", then
    // "text/html" after trimming and lower-casing.
    type = type.substr(0, type.find(';'));
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    type.erase(type.begin(), std::find_if(type.begin(), type.end(), notSpace));
    type.erase(std::find_if(type.rbegin(), type.rend(), notSpace).base(), type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

} // namespace net
