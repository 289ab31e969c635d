/*
 * Tests a reply in a fixed order, transport error, status, content type, then body, and returns at
 * the first failure. The caller thus sees the earliest cause, and the body is parsed only once the
 * rest has passed.
 */
#include "platform/net/JsonReply.h"

#include <algorithm>

namespace net {

const std::vector<std::string>& JsonReply::defaultAcceptedTypes()
{
    static const std::vector<std::string> types { "application/json", "text/json", "text/javascript",
        "text/html" };
    return types;
}

JsonReply JsonReply::from(const HttpResponse& response, const std::vector<std::string>& acceptedTypes)
{
    JsonReply reply;
    if (response.error) {
        reply.error = response.error;
        return reply;
    }
    if (!response.isSuccessStatus()) {
        reply.error = HttpError { kHttpErrorDomain, kErrorBadServerResponse,
            "unacceptable status " + std::to_string(response.statusCode) };
        return reply;
    }
    const std::string type = response.mimeType();
    if (std::find(acceptedTypes.begin(), acceptedTypes.end(), type) == acceptedTypes.end()) {
        reply.error = HttpError { kHttpErrorDomain, kErrorCannotDecodeContentData,
            "unacceptable content type " + type };
        return reply;
    }
    // The last argument turns exceptions off, so malformed text comes back as a discarded value. A
    // bare scalar such as 42 parses but is refused as well: without an error, value is an object
    // or array.
    foundation::Value parsed = foundation::Value::parse(response.body, nullptr, false);
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
        reply.error = HttpError { kHttpErrorDomain, kErrorCannotDecodeContentData, "reply is not JSON" };
        return reply;
    }
    reply.value = std::move(parsed);
    return reply;
}

} // namespace net
