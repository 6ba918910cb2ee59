/*
 * Converts amounts between text and whole hundredths, so 12.5 is held as 1250 and no floating
 * point is involved. ParseHundredths is the strict reader: digits, then optionally a point and one
 * or two decimals. CorrectedAmount and CorrectedPercent rewrite other spellings into that form and
 * pass the result through it before returning it, so a suggested correction can be read back.
 */
#include "fiscal/Decimal.h"

#include <algorithm>
#include <cstdint>

#include "common/LibreriaGeneral.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits of a non-negative value, most significant first.
std::string DigitsOf(Hundredths value) {
    std::string digits;
    // The body runs once even for 0, which gives "0" and not an empty text.
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value > 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

bool AllDigits(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c); });
}

std::string_view Trimmed(std::string_view t) {
    TrimBlanks(t);
    return t;
}

// Separators of thousands in groups of three after a first group of one to three digits.
bool GroupsOfThree(std::string_view digits_and_seps, char sep) {
    std::size_t group = 0;
    bool first = true;
    for (char c : digits_and_seps) {
        if (c == sep) {
            // Checks the group that a separator closes: the first may have one to three digits,
            // later ones exactly three.
            if (group == 0 || group > 3 || (!first && group != 3)) return false;
            first = false;
            group = 0;
        } else if (IsDigit(c)) {
            ++group;
        } else {
            return false;
        }
    }
    // The last group has no separator after it and is checked here: "1.234.56" fails with a group
    // of two. Text with no separator passes at any length.
    return first || group == 3;
}

std::string WithoutChar(std::string_view t, char drop) {
    std::string out;
    for (char c : t)
        if (c != drop) out.push_back(c);
    return out;
}

}  // namespace

std::optional<Hundredths> ParseHundredths(std::string_view text) {
    if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back()))) TrimBlanks(text);
    std::size_t at = 0;
    // 64 bits while they suffice (18 digits), 128 beyond: the review reads millions of these.
    std::uint64_t small = 0;
    // Eighteen digits stay below 10^18, well within 64 bits, so this loop needs no overflow check.
    while (at < text.size() && at < 18 && IsDigit(text[at]))
        small = small * 10 + static_cast<unsigned>(text[at++] - '0');
    Hundredths units = small;
    while (at < text.size() && IsDigit(text[at])) {
        // A 31st digit is refused, leading zeros included. Units thus stay below 10^30, and the
        // multiplication by 100 at the end fits in 128 bits.
        if (at == 30) return std::nullopt;
        units = units * 10 + (text[at] - '0');
        ++at;
    }
    // At least one digit must come before the point, so ".5", a sign and empty text are all
    // refused.
    if (at == 0) return std::nullopt;
    int fraction = 0;
    if (at < text.size()) {
        if (text[at] != '.') return std::nullopt;
        const std::size_t decimals = text.size() - at - 1;
        if (decimals < 1 || decimals > 2) return std::nullopt;
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (!IsDigit(text[i])) return std::nullopt;
            fraction = fraction * 10 + (text[i] - '0');
        }
        // One decimal counts tenths: "12.5" has a fraction of 5, which becomes 50, and the result
        // is 1250.
        if (decimals == 1) fraction *= 10;
    }
    return units * 100 + fraction;
}

std::string FormatVenezuelan(Hundredths value) {
    const bool negative = value < 0;
    if (negative) value = -value;
    const std::string units = DigitsOf(value / 100);
    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < units.size(); ++i) {
        // A point goes wherever the digits still to come are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5. The test on i prevents a leading point, as in 123.
        if (i > 0 && (units.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(units[i]);
    }
    const int cents = static_cast<int>(value % 100);
    out.push_back(',');
    out.push_back(static_cast<char>('0' + cents / 10));
    out.push_back(static_cast<char>('0' + cents % 10));
    return out;
}

// Writes the shortest form that ParseHundredths reads back: 1200 gives "12", 1250 gives "12.5" and
// 1205 gives "12.05". It writes no sign, so the value must be zero or more.
std::string FormatPlain(Hundredths value) {
    std::string out = DigitsOf(value / 100);
    const int cents = static_cast<int>(value % 100);
    if (cents != 0) {
        out.push_back('.');
        out.push_back(static_cast<char>('0' + cents / 10));
        if (cents % 10 != 0) out.push_back(static_cast<char>('0' + cents % 10));
    }
    return out;
}

Hundredths PercentOf(Hundredths value, Hundredths percent) {
    // cents × hundredths of a point, over 100 for the percentage and 100 for the hundredths: cents.
    constexpr Hundredths kSmall = Hundredths{1} << 48;  // × a percent up to 100.00 stays within 64 bits
    // Below 2^48, times at most 10000 (under 2^14), the product stays under 2^62, which avoids the
    // slower 128-bit division.
    if (value < kSmall && percent >= 0 && percent <= 10000) {
        return static_cast<Hundredths>(
            (static_cast<std::uint64_t>(value) * static_cast<std::uint64_t>(percent) + 5000) / 10000);
    }
    // Adding half the divisor rounds halves up: 335 at 16.00 % is 335 × 1600 = 536000, plus 5000
    // is 541000, which gives 54.
    return (value * percent + 5000) / 10000;
}

// A single separator followed by exactly three digits: thousands or decimals, nobody can tell.
bool IsAmbiguousAmountText(std::string_view t) {
    t = Trimmed(t);
    const auto points = std::count(t.begin(), t.end(), '.');
    const auto commas = std::count(t.begin(), t.end(), ',');
    if (points + commas != 1) return false;
    const auto at = t.find_first_of(".,");
    // "1.234" is ambiguous, but "1234.567" is not, since a first group of thousands has at most
    // three digits.
    return at >= 1 && at <= 3 && t.size() - at - 1 == 3 && AllDigits(t.substr(0, at)) &&
           AllDigits(t.substr(at + 1));
}

// "1.234,50" and "1,234.50" to "1234.50"; "1234,5" to "1234.5"; "1.234.567" to "1234567". A
// single separator before three digits is left alone: it may be either.
std::optional<std::string> CorrectedAmount(std::string_view t) {
    t = Trimmed(t);
    if (t.empty() || IsAmbiguousAmountText(t)) return std::nullopt;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c) || c == '.' || c == ','; }))
        return std::nullopt;
    const auto last_point = t.rfind('.'), last_comma = t.rfind(',');
    std::string out;
    if (last_point != std::string_view::npos && last_comma != std::string_view::npos) {
        // Both: the later one separates the decimals, the other the thousands.
        const char decimal = last_point > last_comma ? '.' : ',';
        const char thousands = decimal == '.' ? ',' : '.';
        const auto at = std::max(last_point, last_comma);
        // This also refuses a second decimal separator, because GroupsOfThree accepts only digits
        // and the thousands sign.
        if (!GroupsOfThree(t.substr(0, at), thousands)) return std::nullopt;
        out = WithoutChar(t.substr(0, at), thousands) + "." + std::string(t.substr(at + 1));
    } else {
        const char sep = last_point != std::string_view::npos ? '.' : ',';
        const auto count = std::count(t.begin(), t.end(), sep);
        if (count >= 2) {
            // A separator that appears twice cannot mark decimals, so it must group thousands
            // correctly throughout.
            if (!GroupsOfThree(t, sep)) return std::nullopt;
            out = WithoutChar(t, sep);
        } else if (sep == ',') {
            out = std::string(t);
            out[t.find(',')] = '.';
        } else {
            // A lone point that is not ambiguous is already the decimal sign, so there is nothing
            // to correct here.
            return std::nullopt;
        }
    }
    // Catches what the steps above let through, such as three decimals in "1234,567" or none in
    // "1234,".
    if (!ParseHundredths(out)) return std::nullopt;
    return out;
}

// A decimal comma to a point, a "%" sign dropped.
std::optional<std::string> CorrectedPercent(std::string_view t) {
    t = Trimmed(t);
    if (!t.empty() && t.back() == '%') {
        // The sign may have blanks before it, hence the second trim: "16,5 %" becomes "16,5" and
        // then "16.5".
        t.remove_suffix(1);
        TrimBlanks(t);
    }
    std::string out(t);
    // With a point also present the comma is left in place, and ParseHundredths then refuses the
    // text.
    if (std::count(out.begin(), out.end(), ',') == 1 && out.find('.') == std::string::npos)
        out[out.find(',')] = '.';
    const auto value = ParseHundredths(out);
    // 10000 is 100.00 %, the highest percentage accepted.
    if (!value || *value > 10000) return std::nullopt;
    return out;
}
