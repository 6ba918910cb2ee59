#pragma once

#include <string>
#include <string_view>

// A relation's period as the user sees it: the month's text and the year's text.
struct Period {
    std::string month;  // two digits, "01" to "12"
    std::string year;   // the year's decimal text

    bool operator==(const Period&) const = default;
};

// The month before the given date, the period one usually reports. The day plays no part.
Period ProposePeriod(int year, int month, int day);

// A month as every paper and message writes it, in words: "Noviembre 2026". year and month as typed
// ("2026", "11" or "011"); a month that is not 1 to 12 is written as it came, "13/2026".
std::string PeriodInWords(std::string_view year, std::string_view month);
