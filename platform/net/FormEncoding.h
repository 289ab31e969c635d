#pragma once

// FormEncoding writes application/x-www-form-urlencoded bodies and query
// strings. Every byte outside the unreserved set is escaped, so a value that
// is already percent-escaped travels escaped a second time ("%" as "%25").

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

using FormFields = std::vector<std::pair<std::string, std::string>>;

std::string formEscape(std::string_view text);
std::string formEncode(const FormFields& fields);

} // namespace net
