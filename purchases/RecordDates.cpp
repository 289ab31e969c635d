/*
 * Turns dates into the digit strings and month names the record pages show and put in addresses.
 * Whatever concerns now reads the clock afresh on each call; the one thing kept is the constant
 * name table, whose order ties a month name to its number in both directions.
 */
#include "purchases/RecordDates.h"

#include "platform/foundation/DateFormatter.h"

#include <algorithm>

namespace RecordDates {

const std::vector<std::string>& nameOfMonths()
{
    static const std::vector<std::string> names { "1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月",
        "9月", "10月", "11月", "12月" };
    return names;
}

std::string currentYearName() { return yearFromDate(foundation::Date::now()); }

std::string currentMonthName()
{
    // "M" and the names' own text: the same as the full month name in Chinese.
    int month = std::stoi(foundation::DateFormatter::format(foundation::Date::now(), "M"));
    // The clamp keeps the index within 0 to 11: month 3 reads names[2], "3月".
    return nameOfMonths()[static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)];
}

std::string currentYearMonth()
{
    return foundation::DateFormatter::format(foundation::Date::now(), "yyyyMM");
}

std::string yearFromDate(const foundation::Date& date)
{
    return foundation::DateFormatter::format(date, "yyyy");
}

std::string dayFormatter(const foundation::Date& date)
{
    return foundation::DateFormatter::format(date, "yyyyMMdd");
}

int monthNumber(const std::string& monthName)
{
    const auto& names = nameOfMonths();
    auto found = std::find(names.begin(), names.end(), monthName);
    // Position plus one: "12月" sits at 11 and gives 12.
    return found == names.end() ? 0 : static_cast<int>(found - names.begin()) + 1;
}

} // namespace RecordDates
