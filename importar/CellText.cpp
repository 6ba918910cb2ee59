/*
 * Turns typed cell values into the text the table holds, and builds the cell names and excerpts
 * that messages quote. The functions keep no state and can be called in any order. Dates given as
 * day numbers pass through DaysFromCivil, CivilFromDays and DateText; .xlsx escapes pass through
 * EscapeAt and AppendUtf8. Texts are handled as UTF-8 bytes throughout, so counting or cutting by
 * characters means looking for the bytes that begin one.
 */
#include "importar/CellText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "importar/ImportLimits.h"

std::string NumberText(double value) {
    // Values with no decimal form become spreadsheet error texts, since the digit handling below
    // needs a finite number.
    if (!std::isfinite(value)) return std::isnan(value) ? "#NUM!" : (value > 0 ? "#DIV/0!" : "-#DIV/0!");
    // Also catches negative zero, which would otherwise keep its sign.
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
    // atoi takes the plus sign that to_chars writes in "e+03"; std::from_chars would refuse it.
    const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // How many digits stand before the point. 1234.5 has digits 12345 and exponent 3, so 4 go
    // before it; 0.00123 has digits 123 and exponent -3, so the count is -2 and two zeros follow
    // "0."; 1e20 has the single digit 1 and gets 20 zeros after it.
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
    // Years are counted from March, so that the leap day falls at the end of one and month lengths
    // follow a single formula. January and February therefore belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted first to land in the 400-year
    // era below.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March years and 400-year eras of 146097 days; the
// two must use the same day offset.
void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days counted so far, so that dividing by 365 gives the right
    // year even on an era's last day.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

}  // namespace

// The origin is an argument because workbooks count from different dates. With origin 1899-12-30,
// serial 45000.75 is 15/03/2023. floor, unlike a plain cast, also takes a negative fraction to the
// day it belongs to: -0.25 is the day before the origin.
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
        // Tested before the skipping below, so quotes, escapes and brackets also rule out padding.
        if (c != '0') only_zeros = false;
        if (c == '"') {  // quoted text
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {  // one literal character, or a padding one
            ++i;
        } else if (c == '[') {  // colour, condition or locale
            // Skipped whole, or the d of "[Red]0" would make a plain number a date.
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == 'd' || c == 'D' || c == 'y' || c == 'Y') {
            kind.date = true;
        }
    }
    // The loop stops at a semicolon without clearing only_zeros, so "000;000" has to be excluded
    // here; "000" alone gives 3.
    if (only_zeros && code.find(';') == std::string_view::npos) kind.zero_pad = static_cast<int>(code.size());
    return kind;
}

bool IsBuiltInDateFormat(std::size_t id) { return (id >= 14 && id <= 17) || id == 22; }

std::string CellName(long row, long col) {
    std::string letters;
    // Letters have no zero digit, hence the 1-based count and the c - 1 at each step. They come
    // out last first: column 27 gives B, then A, so "AB".
    for (long c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-16 unit of an escape "_xHHHH_" at text[at], or -1.
long EscapeAt(std::string_view text, std::size_t at) {
    // The length test comes first, so at may also be the text's end, as it is after a final
    // escape.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return -1;
    long unit = 0;
    const auto [end, error] = std::from_chars(text.data() + at + 2, text.data() + at + 6, unit, 16);
    return error == std::errc() && end == text.data() + at + 6 ? unit : -1;
}

}  // namespace

std::string DecodeXmlEscapes(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // One pass only: "_x005F_x0031_" yields an underscore and goes on at "x0031_", which
        // starts no escape, so the literal "_x0031_" survives.
        const long unit = EscapeAt(text, i);
        if (unit < 0) {
            out += text[i++];
            continue;
        }
        i += 7;
        char32_t c = static_cast<char32_t>(unit);
        if (unit >= 0xD800 && unit < 0xDC00) {
            // A character past U+FFFF is written as two escapes, its UTF-16 halves.
            const long low = EscapeAt(text, i);
            if (low >= 0xDC00 && low < 0xE000) {
                // For example, D83D and DE00 join into U+1F600.
                c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                    (static_cast<char32_t>(low) - 0xDC00);
                i += 7;
            } else {
                // A half without its partner has no valid UTF-8 form. The escape after it is not
                // consumed and is decoded on the next turn.
                c = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::size_t CharCount(std::string_view text) {
    std::size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character, so "ñ", two bytes long, counts once.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string Excerpt(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::size_t chars = 0, at = 0;
    for (; at < text.size(); ++at) {
        // Stops where the 41st character begins, so no character is cut in half and a text of
        // exactly 40 gets no ellipsis.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && chars++ == kShown) break;
    }
    std::string shown(text.substr(0, at));
    if (at < text.size()) shown += "…";
    return shown;
}

std::string TooLongCellMessage(const std::string& place, const std::string& file, std::string_view text) {
    // The thousands point is put in by hand, as Spanish writes it: 32.767.
    return place + " de " + file + " tiene más de " + std::to_string(kMaxCellChars / 1000) + "." +
           std::to_string(kMaxCellChars % 1000) +
           " caracteres, más de lo que cabe en una celda de una hoja de cálculo (empieza «" + Excerpt(text) +
           "»); el archivo está dañado o no es una relación de retenciones.";
}
