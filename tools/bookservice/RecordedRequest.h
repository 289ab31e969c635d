#pragma once

// RecordedRequest is what the stand-in saw of one request, for assertions:
// the raw target and body as they arrived, and the decoded fields and "param".

#include "platform/foundation/Value.h"

#include <string>
#include <utility>
#include <vector>

namespace bookservice {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string target; // path and query exactly as sent
    std::string path;
    Fields headers;
    Fields query; // decoded
    Fields form; // decoded, url-encoded bodies only
    std::string body;
    std::string c;
    std::string a;
    // The decoded "param" (form first, then query); null when absent or unreadable.
    foundation::Value param;
    bool hasParam = false;

    std::string header(const std::string& name) const;
    // The value of a query or form field, empty when absent.
    std::string queryValue(const std::string& name) const;
    std::string formValue(const std::string& name) const;
    bool hasFormField(const std::string& name) const;
};

} // namespace bookservice
