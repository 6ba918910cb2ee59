/*
 * Checks and rewrites of single texts and amounts, with no state kept between calls. A check
 * answers yes or no, MonthKey answers 0 for a month it can't read, and a correction returns
 * nullopt when the text can't be turned into a valid value. Length and digits are tested before
 * std::stoi or std::stoull runs, so those conversions can't throw.
 */
#include "libros/LibroReviewRules.h"

#include <algorithm>
#include <cstdio>

#include "common/LibreriaGeneral.h"
#include "fiscal/Dates.h"

namespace libro_rules {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool AllDigits(std::string_view t) { return !t.empty() && std::all_of(t.begin(), t.end(), IsDigit); }

}  // namespace

long long Clamped(Hundredths value) {
    // Just under the largest long long, about 9.22e18, so the cast below can't overflow on either
    // side.
    constexpr Hundredths kMost = 9'000'000'000'000'000'000;
    return static_cast<long long>(std::clamp<Hundredths>(value, -kMost, kMost));
}

Hundredths Distance(Hundredths a, Hundredths b) { return a > b ? a - b : b - a; }

std::string Folded(std::string_view header) {
    // The accented letters of a Spanish header, as UTF-8's second byte after 0xC3.
    static constexpr std::string_view kAccented = "\xA1\xA9\xAD\xB3\xBA\x81\x89\x8D\x93\x9A\xB1\x91";
    // Runs parallel to kAccented: the byte at position 4 there, \xBA of ú, gives the u at position
    // 4 here, so both must change together.
    static constexpr std::string_view kPlain = "aeiouaeiounn";
    std::string out;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const char c = header[i];
        if (c >= 'A' && c <= 'Z') out.push_back(static_cast<char>(c - 'A' + 'a'));
        if (c >= 'a' && c <= 'z') out.push_back(c);
        if (c == '\xC3' && i + 1 < header.size())
            if (const auto at = kAccented.find(header[i + 1]); at != std::string_view::npos) {
                out.push_back(kPlain[at]);
                ++i;
            }
    }
    return out;
}

int MonthKey(const LibroTexts& texts) {
    if (texts.year.size() != 4 || !AllDigits(texts.year)) return 0;
    if (texts.month.empty() || texts.month.size() > 2 || !AllDigits(texts.month)) return 0;
    const int month = std::stoi(texts.month);
    if (month < 1 || month > 12) return 0;
    return std::stoi(texts.year) * 100 + month;
}

bool IsStrictDate(std::string_view t) {
    // The length is tested first, so the fixed positions can be read; 3/11/2026 has 9 characters
    // and fails here.
    const bool dmy = t.size() == 10 && t[2] == '/' && t[5] == '/';
    const bool ymd = t.size() == 10 && t[4] == '-' && t[7] == '-';
    if (!dmy && !ymd) return false;
    const auto d = ReadSheetDate(t);
    return d && d->real;
}

std::optional<std::string> DateCorrection(std::string_view t) {
    TrimBlanks(t);
    const auto d = ReadSheetDate(t);
    if (!d || !d->real) return std::nullopt;
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", d->day, d->month, d->year);
    return std::string(text);
}

std::optional<unsigned long long> Number(std::string_view t) {
    // Eighteen digits stay below the unsigned long long maximum, about 1.8e19.
    if (!AllDigits(t) || t.size() > 18) return std::nullopt;
    return std::stoull(std::string(t));
}

bool IsCertificateNumber(std::string_view t) { return t.size() == 14 && AllDigits(t); }

std::optional<std::string> CertificateCorrection(std::string_view t) {
    std::string digits;
    for (char c : t) {
        if (IsDigit(c)) {
            digits.push_back(c);
        } else if (c != '-' && c != '/' && c != '.' && !IsBlank(c)) {
            // Separators and blanks may go, so 2026-11-00000001 becomes 20261100000001, but a
            // letter ends the attempt instead of being dropped.
            return std::nullopt;
        }
    }
    if (!IsCertificateNumber(digits)) return std::nullopt;
    return digits;
}

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

std::string TwoDecimals(Hundredths value) {
    const bool negative = value < 0;
    if (negative) value = -value;
    const int cents = static_cast<int>(value % 100);
    // The sign is written apart because -50 has a whole part of 0, which would lose it; 123450
    // splits into 1234 and 50.
    return (negative ? "-" : "") + FormatPlain(value / 100 * 100) + "." +
           static_cast<char>('0' + cents / 10) + static_cast<char>('0' + cents % 10);
}

}  // namespace libro_rules
