/*
 * Calendar arithmetic behind a fortnight: its last day, its period text and the one to propose for
 * a given day.
 */
#include "fiscal/Fortnight.h"

#include <cstdio>

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[(month - 1) % 12] + (month == 2 && leap ? 1 : 0);
}

int Fortnight::LastDay() const { return half == 1 ? 15 : DaysInMonth(year, month); }

std::string Fortnight::Periodo() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d", year % 10000, month % 100);
    return text;
}

Fortnight ProposeFortnight(const CalendarDate& today) {
    // On 16 March this gives 1 to 15 March; on 10 January it gives the second half of December the
    // year before.
    if (today.day > 15) return {today.year, today.month, 1};
    if (today.month == 1) return {today.year - 1, 12, 2};
    return {today.year, today.month - 1, 2};
}
