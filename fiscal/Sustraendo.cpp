#include "fiscal/Sustraendo.h"

#include <algorithm>
#include <cstdio>

UtTable DefaultUtTable() { return {UtValue{{2025, 6, 2}, 4300, "G.O. 43.140"}}; }

namespace {

bool Before(const CalendarDate& a, const CalendarDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

int Digits(std::string_view text) {
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

std::optional<UtValue> UtOn(const UtTable& table, const CalendarDate& day) {
    std::optional<UtValue> best;
    for (const UtValue& v : table)
        if (!Before(day, v.from) && (!best || Before(best->from, v.from))) best = v;
    return best;
}

bool CarriesSustraendo(int code) {
    static constexpr int kCodes[] = {2, 6, 10, 12, 14, 18, 25, 49, 53, 57, 61, 71, 73, 75, 77, 79, 83};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

Hundredths SustraendoOf(Hundredths ut, Hundredths rate) {
    // cents × 833334 (83,3334 in ten-thousandths) × hundredths of a point: divide by 10⁴, 10², 10².
    constexpr Hundredths kScale = 100000000;
    return (ut * 833334 * rate + kScale / 2) / kScale;
}

std::optional<CalendarDate> ParseDayMonthYear(std::string_view text) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
    const CalendarDate d{Digits(text.substr(6, 4)), Digits(text.substr(3, 2)), Digits(text.substr(0, 2))};
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int days = kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
    if (d.day > days) return std::nullopt;
    return d;
}

std::string DayMonthYear(const CalendarDate& day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day.day % 100, day.month % 100, day.year % 10000);
    return text;
}
