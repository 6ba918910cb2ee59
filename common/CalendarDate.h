#pragma once

// A day of the civil calendar, as the system clock gives the local date: month 1 to 12, day 1 to 31.
struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;

    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};
