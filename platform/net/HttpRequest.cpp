/*
 * Header lookups ignore ASCII case and stop at the first match; a missing header reads the same as
 * an empty one.
 */
#include "platform/net/HttpRequest.h"

#include <algorithm>
#include <strings.h>

namespace net {

double HttpRequest::connectLimitSeconds() const
{
    if (connectTimeoutSeconds <= 0)
        return 0;
    // With a connect limit of 30, an idle limit of 60 and no whole limit, this gives 60.
    return std::max({ connectTimeoutSeconds, idleTimeoutSeconds, timeoutSeconds });
}

void HttpRequest::setHeader(const std::string& name, const std::string& value)
{
    for (auto& [key, existing] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            existing = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

std::string HttpRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    }
    return {};
}

} // namespace net
