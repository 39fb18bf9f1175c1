#pragma once

#include "core/Date.h"

// The whole years, months and days from the earlier of two dates to the later, as a person
// counts them on a calendar: a month is borrowed when the later day of the month is smaller,
// and the borrowed month has as many days as the month of the earlier date.
struct CalendarDistance
{
    int years = 0;
    int months = 0;
    int days = 0;
};

CalendarDistance calendarDistance(const Date &a, const Date &b);
