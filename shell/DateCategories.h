// DateCategories compare and write dates. "The same day" here means less than
// 86400 seconds apart in either direction, not the same calendar day.
#pragma once

#include "platform/foundation/Date.h"

class DateCategories {
public:
    static bool isTheSameDayFromDate(const foundation::Date& date, const foundation::Date& other);
};
