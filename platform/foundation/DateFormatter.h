// DateFormatter writes and reads dates with an ICU pattern ("yyyy-MM-dd HH:mm:ss")
// in the local time zone unless a zone id is given. Digits are always ASCII,
// whatever the user's locale, since these texts go to services and files.
#pragma once

#include "platform/foundation/Date.h"

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class DateFormatter {
public:
    static std::string format(const Date& date, std::string_view pattern, std::string_view timeZoneId = {});
    // Nothing when the text does not fit the pattern as a whole.
    static std::optional<Date> parse(
        std::string_view text, std::string_view pattern, std::string_view timeZoneId = {});
};

} // namespace foundation
