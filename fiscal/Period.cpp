#include "fiscal/Period.h"

#include <cstdio>

Period ProposePeriod(int year, int month, int /*day*/) {
    --month;
    if (month == 0) {
        month = 12;
        --year;
    }
    char month_text[16];
    std::snprintf(month_text, sizeof month_text, "%02d", month);
    return Period{month_text, std::to_string(year)};
}
