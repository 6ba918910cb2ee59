#pragma once

#include <string>

// A relation's period as the user sees it: the month's text and the year's text.
struct Period {
    std::string month;  // two digits, "01" to "12"
    std::string year;   // the year's decimal text

    bool operator==(const Period&) const = default;
};

// The month before the given date, the period one usually reports. The day plays no part.
Period ProposePeriod(int year, int month, int day);
