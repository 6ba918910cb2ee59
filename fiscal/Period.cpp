/*
 * Finds the month to report and spells a period out in words.
 */
#include "fiscal/Period.h"

#include <cstdio>

Period ProposePeriod(int year, int month, int /*day*/) {
    --month;
    // January goes back to December of the previous year: 2026, 1 gives "12" and "2025".
    if (month == 0) {
        month = 12;
        --year;
    }
    char month_text[16];
    std::snprintf(month_text, sizeof month_text, "%02d", month);
    return Period{month_text, std::to_string(year)};
}

std::string PeriodInWords(std::string_view year, std::string_view month) {
    static const char* const kMonths[] = {"Enero",      "Febrero", "Marzo",     "Abril",
                                          "Mayo",       "Junio",   "Julio",     "Agosto",
                                          "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    int number = 0;
    // Three characters admit "011", and the limit keeps number far from overflow. After the first
    // character that is not a digit nothing more is added, and the text is returned as typed.
    bool digits = !month.empty() && month.size() <= 3;
    for (const char c : month) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) number = number * 10 + (c - '0');
    }
    if (!digits || number < 1 || number > 12) return std::string(month) + "/" + std::string(year);
    return std::string(kMonths[number - 1]) + " " + std::string(year);
}
