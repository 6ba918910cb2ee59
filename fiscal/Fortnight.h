#pragma once

#include <string>

#include "common/CalendarDate.h"

// The fortnight an IVA withholding agent declares: days 1 to 15 of a month, or 16 to its end.
struct Fortnight {
    int year = 0;
    int month = 0;  // 1 to 12
    int half = 1;   // 1: days 1 to 15; 2: 16 to the month's end

    int FirstDay() const { return half == 1 ? 1 : 16; }
    int LastDay() const;
    // The declared period, "AAAAMM".
    std::string Periodo() const;
    // The fortnight's last day, as a number that orders dates: AAAAMMDD.
    int EndKey() const { return (year * 100 + month) * 100 + LastDay(); }

    bool operator==(const Fortnight&) const = default;
};

int DaysInMonth(int year, int month);

// The last fortnight ended by the given day: a fortnight ends with its last day, so on the 15th the
// first half is still running and the previous month's second half is proposed.
Fortnight ProposeFortnight(const CalendarDate& today);

// The two choices as the window and the guide name them.
inline constexpr const char* kFirstHalfText = "1.ª quincena (1 al 15)";
inline constexpr const char* kSecondHalfText = "2.ª quincena (16 al fin de mes)";
