// RecordDates: the current date as the record pages need it, read from the
// run loop's clock (so tests can set it) in the device's time zone.
#pragma once

#include "platform/foundation/Date.h"

#include <string>
#include <vector>

namespace RecordDates {

// "1月" to "12月", January first.
const std::vector<std::string>& nameOfMonths();
// "yyyy" of now.
std::string currentYearName();
// The month name of now ("3月").
std::string currentMonthName();
// "yyyyMM" of now.
std::string currentYearMonth();
std::string yearFromDate(const foundation::Date& date);
// "yyyyMMdd".
std::string dayFormatter(const foundation::Date& date);
// The month name's number, 1 to 12; 0 for any other text.
int monthNumber(const std::string& monthName);

} // namespace RecordDates
