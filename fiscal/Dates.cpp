/*
 * Reads dates from text and writes them back, keeping the form of a date apart from its existence
 * in the calendar. ParseDayMonthYear takes one fixed form and refuses days that do not exist;
 * ReadSheetDate takes looser forms and reports such days with real set to false. Both check the
 * length of each part before Digits converts it, as Digits has no guard against overflow.
 */
#include "fiscal/Dates.h"

#include <array>
#include <cstdio>

#include "common/LibreriaGeneral.h"

namespace {

// The number the text's digits write, or -1 for a text with anything else.
int Digits(std::string_view text) {
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool AllDigits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Splits t at sep into exactly three non-empty runs of digits.
bool SplitDate(std::string_view t, char sep, std::array<std::string_view, 3>& parts) {
    for (std::size_t i = 0; i < 3; ++i) {
        // The third part is all that remains, so an extra separator, as in "1/2/2024/5", lands in
        // it and fails the digit test.
        const auto at = i < 2 ? t.find(sep) : t.size();
        if (at == std::string_view::npos) return false;
        parts[i] = t.substr(0, at);
        if (parts[i].empty() || !AllDigits(parts[i])) return false;
        t.remove_prefix(i < 2 ? at + 1 : at);
    }
    return true;
}

}  // namespace

std::optional<CalendarDate> ParseDayMonthYear(std::string_view text) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
    // A part with a stray character becomes -1, which IsRealDay refuses along with days such as
    // 29/02/2023.
    const CalendarDate d{Digits(text.substr(6, 4)), Digits(text.substr(3, 2)), Digits(text.substr(0, 2))};
    if (!IsRealDay(d.year, d.month, d.day)) return std::nullopt;
    return d;
}

std::string DayMonthYear(const CalendarDate& day) {
    char text[16];
    // The remainders keep each number to its width, so the text fits the buffer whatever the
    // fields hold.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day.day % 100, day.month % 100, day.year % 10000);
    return text;
}

std::optional<SheetDate> ReadSheetDate(std::string_view text) {
    TrimBlanks(text);
    std::array<std::string_view, 3> p;
    SheetDate d;
    if (SplitDate(text, '/', p) && p[0].size() <= 2 && p[1].size() <= 2 && p[2].size() == 4) {
        d = {Digits(p[2]), Digits(p[1]), Digits(p[0])};
    } else if (SplitDate(text, '-', p) && p[0].size() == 4 && p[1].size() <= 2 && p[2].size() <= 2) {
        d = {Digits(p[0]), Digits(p[1]), Digits(p[2])};
    } else {
        return std::nullopt;
    }
    // "31/2/2024" is returned as 2024, 2, 31 with real false, so a caller can tell a wrong day
    // from text that is no date.
    d.real = IsRealDay(d.year, d.month, d.day);
    return d;
}
