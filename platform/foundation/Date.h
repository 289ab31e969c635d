// Date is a moment in calendar time: seconds since 1970-01-01 00:00 UTC. now()
// follows the run loop's clock, so a test that advances the manual clock moves
// the calendar too; the wall-clock anchor is taken again whenever the clock is swapped.
#pragma once

#include <compare>

namespace foundation {

struct Date {
    double timeIntervalSince1970 = 0;

    static Date now();
    static Date fromTimeIntervalSince1970(double seconds) { return Date { seconds }; }
    double timeIntervalSince(const Date& other) const
    {
        return timeIntervalSince1970 - other.timeIntervalSince1970;
    }
    Date addingTimeInterval(double seconds) const { return Date { timeIntervalSince1970 + seconds }; }

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

} // namespace foundation
