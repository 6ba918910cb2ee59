#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/CalendarDate.h"

// Whether the civil calendar has this day (month 1 to 12, any year from 1).
inline bool IsRealDay(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "dd/mm/aaaa" as a real day, or nothing.
std::optional<CalendarDate> ParseDayMonthYear(std::string_view text);
std::string DayMonthYear(const CalendarDate& day);

// A date written d/m/aaaa or aaaa-m-d (one or two digits for day and month), real or not; nothing
// for any other form.
struct SheetDate {
    int year = 0, month = 0, day = 0;
    bool real = false;  // a day the calendar has
};
std::optional<SheetDate> ReadSheetDate(std::string_view text);
