/*
 * Compares two dates by the size of their gap, whichever comes first.
 */
#include "shell/DateCategories.h"

#include <cmath>

bool DateCategories::isTheSameDayFromDate(const foundation::Date& date, const foundation::Date& other)
{
    // 23:59 and 00:01 the next day match; exactly 86400 seconds apart does not.
    return std::fabs(date.timeIntervalSince(other)) < 86400.0;
}
