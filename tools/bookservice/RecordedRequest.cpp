/*
 * Looks up the fields of a request by name: the first match wins, and an absent name gives an
 * empty string.
 */
#include "tools/bookservice/RecordedRequest.h"

#include <strings.h>

namespace bookservice {

namespace {

    std::string find(const Fields& fields, const std::string& name, bool ignoreCase)
    {
        for (const auto& [key, value] : fields) {
            // Header names match in any case, as HTTP requires; query and form names must match
            // exactly.
            if (ignoreCase ? strcasecmp(key.c_str(), name.c_str()) == 0 : key == name)
                return value;
        }
        return {};
    }

} // namespace

std::string RecordedRequest::header(const std::string& name) const { return find(headers, name, true); }
std::string RecordedRequest::queryValue(const std::string& name) const { return find(query, name, false); }
std::string RecordedRequest::formValue(const std::string& name) const { return find(form, name, false); }

// Tells a field sent empty from one not sent, which formValue cannot.
bool RecordedRequest::hasFormField(const std::string& name) const
{
    for (const auto& field : form) {
        if (field.first == name)
            return true;
    }
    return false;
}

} // namespace bookservice
