#include "importar/CellText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string NumberText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "#NUM!" : (value > 0 ? "#DIV/0!" : "-#DIV/0!");
    if (value == 0) return "0";
    // Fifteen significant digits, as spreadsheets keep them: d.dddddddddddddde±x.
    // to_chars rounds exactly everywhere; Windows' own printf gets the last digit wrong.
    char buffer[40];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    std::string_view s(buffer, static_cast<std::size_t>(end - buffer));
    std::string text;
    if (s.front() == '-') {
        text += '-';
        s.remove_prefix(1);
    }
    const std::size_t e = s.find('e');
    std::string digits;
    for (const char c : s.substr(0, e))
        if (c != '.') digits += c;
    const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int integer_digits = exponent + 1;
    if (integer_digits <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-integer_digits), '0');
        text += digits;
    } else if (static_cast<std::size_t>(integer_digits) >= digits.size()) {
        text += digits;
        text.append(static_cast<std::size_t>(integer_digits) - digits.size(), '0');
    } else {
        text += digits.substr(0, static_cast<std::size_t>(integer_digits));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(integer_digits));
    }
    return text;
}

std::string DateText(int year, int month, int day) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", day, month, year);
    return buffer;
}

namespace {

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian calendar).
long DaysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

}  // namespace

std::string SerialDateText(double serial, int origin_year, int origin_month, int origin_day) {
    const long days =
        DaysFromCivil(origin_year, static_cast<unsigned>(origin_month), static_cast<unsigned>(origin_day)) +
        static_cast<long>(std::floor(serial));
    long y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    return DateText(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

NumberFormatKind KindOfFormatCode(std::string_view code) {
    NumberFormatKind kind;
    // Only the first section (positive numbers) decides.
    bool only_zeros = !code.empty();
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';') break;
        if (c != '0') only_zeros = false;
        if (c == '"') {  // quoted text
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {  // one literal character, or a padding one
            ++i;
        } else if (c == '[') {  // colour, condition or locale
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == 'd' || c == 'D' || c == 'y' || c == 'Y') {
            kind.date = true;
        }
    }
    if (only_zeros && code.find(';') == std::string_view::npos) kind.zero_pad = static_cast<int>(code.size());
    return kind;
}

bool IsBuiltInDateFormat(std::size_t id) { return (id >= 14 && id <= 17) || id == 22; }

std::string CellName(long row, long col) {
    std::string letters;
    for (long c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}
