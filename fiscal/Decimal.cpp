#include "fiscal/Decimal.h"

#include <algorithm>
#include <cstdint>

#include "common/LibreriaGeneral.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits of a non-negative value, most significant first.
std::string DigitsOf(Hundredths value) {
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value > 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace

std::optional<Hundredths> ParseHundredths(std::string_view text) {
    if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back()))) TrimBlanks(text);
    std::size_t at = 0;
    // 64 bits while they suffice (18 digits), 128 beyond: the review reads millions of these.
    std::uint64_t small = 0;
    while (at < text.size() && at < 18 && IsDigit(text[at]))
        small = small * 10 + static_cast<unsigned>(text[at++] - '0');
    Hundredths units = small;
    while (at < text.size() && IsDigit(text[at])) {
        if (at == 30) return std::nullopt;
        units = units * 10 + (text[at] - '0');
        ++at;
    }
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
        if (i > 0 && (units.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(units[i]);
    }
    const int cents = static_cast<int>(value % 100);
    out.push_back(',');
    out.push_back(static_cast<char>('0' + cents / 10));
    out.push_back(static_cast<char>('0' + cents % 10));
    return out;
}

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
    if (value < kSmall && percent >= 0 && percent <= 10000) {
        return static_cast<Hundredths>(
            (static_cast<std::uint64_t>(value) * static_cast<std::uint64_t>(percent) + 5000) / 10000);
    }
    return (value * percent + 5000) / 10000;
}
