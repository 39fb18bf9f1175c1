/*
 * Subtracts field by field, borrowing a month and then a year when a difference goes negative.
 */
#include "core/CalendarDistance.h"

CalendarDistance calendarDistance(const Date &a, const Date &b)
{
    const QDate earlier = (a <= b ? a : b).toQDate();
    const QDate later = (a <= b ? b : a).toQDate();
    CalendarDistance d;
    d.years = later.year() - earlier.year();
    d.months = later.month() - earlier.month();
    d.days = later.day() - earlier.day();
    // 31 January to 1 March gives 2 months and -30 days, which becomes 1 month and 1 day.
    if (d.days < 0) {
        --d.months;
        d.days += earlier.daysInMonth();
    }
    if (d.months < 0) {
        --d.years;
        d.months += 12;
    }
    return d;
}
