#pragma once

// DUVORequestParams holds what every request builder shares: the session's
// values, the JSON forms of numbers and texts, and the two encodings of a
// parameter dictionary. Builders read the session at build time, never cache it.

#include "bookdata/DUVORequest.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace DUVORequestParams {

struct Session {
    std::int64_t passid = 0;
    std::int64_t isAutoRegister = 0;
    std::optional<std::string> phone;
};

// The current user's values; zeros and no phone while there is no user.
Session currentSession();
// The user's numbers as a parameter dictionary: "passid" and "is_auto_register".
foundation::Value numberIds(const Session& session);

// A text argument as JSON: the text, or null when it was left out.
foundation::Value text(const DUVORequest::OptionalText& value);
// A number sent as its decimal text ("%ld").
foundation::Value decimalText(std::int64_t value);

// The escaped and the plain "param" value of a dictionary.
std::string escaped(const foundation::Value& params);
std::string plain(const foundation::Value& params);

// Whole seconds since 1970, the fraction cut off.
std::int64_t nowSeconds();
// A value placed into a query: "&", "#", "=" and the like cannot change the request.
std::string queryComponent(const std::string& value);
std::string buildNumber();

} // namespace DUVORequestParams
