#pragma once

// HttpResponse is what a finished task hands to its completion: either a
// reply from the server (any status) or an error. A reply with a non-2xx
// status is still a reply; deciding whether it is usable is the caller's.

#include "platform/net/HttpError.h"
#include "platform/net/HttpRequest.h"

#include <filesystem>
#include <optional>
#include <string>

namespace net {

struct HttpResponse {
    long statusCode = 0;
    std::string url;
    HeaderList headers;
    std::string body;
    // Set for a download that was stored at its target.
    std::filesystem::path file;
    std::optional<HttpError> error;

    std::string header(const std::string& name) const;
    // The media type without parameters, lower-cased ("text/html").
    std::string mimeType() const;
    bool isSuccessStatus() const { return statusCode >= 200 && statusCode <= 299; }
};

} // namespace net
