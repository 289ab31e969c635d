#pragma once

// JsonReply turns an HTTP reply into a JSON value, or an error when the reply
// is not usable: a transport error, a status outside 200..299, a content type
// not in the accepted list, or a body that is not a JSON object or array.

#include "platform/foundation/Value.h"
#include "platform/net/HttpResponse.h"

#include <optional>
#include <string>
#include <vector>

namespace net {

struct JsonReply {
    foundation::Value value;
    std::optional<HttpError> error;

    static const std::vector<std::string>& defaultAcceptedTypes();
    static JsonReply from(
        const HttpResponse& response, const std::vector<std::string>& acceptedTypes = defaultAcceptedTypes());
};

} // namespace net
