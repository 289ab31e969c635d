/*
 * Builds a fresh ICU formatter for each call, so calls share no state, and converts between Date's
 * seconds and ICU's milliseconds. A pattern that ICU rejects gives an empty string from format and
 * nothing from parse.
 */
#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/IcuString.h"

#include <memory>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace foundation {

namespace {

    std::unique_ptr<icu::SimpleDateFormat> makeFormatter(
        std::string_view pattern, std::string_view timeZoneId)
    {
        UErrorCode status = U_ZERO_ERROR;
        auto formatter
            = std::make_unique<icu::SimpleDateFormat>(icuString(pattern), icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status))
            return nullptr;
        // Without an id the formatter keeps the default zone. adoptTimeZone takes ownership of the
        // new zone, so it is not deleted here.
        if (!timeZoneId.empty())
            formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icuString(timeZoneId)));
        // Strict parsing refuses 2024-02-30 instead of rolling it over to 1 March.
        formatter->setLenient(false);
        return formatter;
    }

} // namespace

std::string DateFormatter::format(const Date& date, std::string_view pattern, std::string_view timeZoneId)
{
    auto formatter = makeFormatter(pattern, timeZoneId);
    if (!formatter)
        return {};
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(date.timeIntervalSince1970 * 1000.0), text);
    return utf8String(text);
}

std::optional<Date> DateFormatter::parse(
    std::string_view text, std::string_view pattern, std::string_view timeZoneId)
{
    auto formatter = makeFormatter(pattern, timeZoneId);
    if (!formatter)
        return std::nullopt;
    icu::UnicodeString input = icuString(text);
    icu::ParsePosition position(0);
    UDate value = formatter->parse(input, position);
    // ICU accepts a matching prefix, so the end position is checked too: "2024-01-02x" with
    // "yyyy-MM-dd" stops at 10 of 11 and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return Date { value / 1000.0 };
}

} // namespace foundation
