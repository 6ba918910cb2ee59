/*
 * Judges and repairs single values for the IVA review: each helper takes one text or figure, keeps
 * no state and gives back a verdict, a reading or an optional correction. A correction is offered
 * only while the value can still be read from the cell; otherwise the result is nullopt. RowType,
 * ReadAmount and ReadPercent read a cell as it will stand once corrected, so a badly written cell
 * can still serve the checks that depend on it. KindOf then sorts the codes into errors and
 * avisos.
 */
#include "iva/IvaReviewRules.h"

#include <algorithm>
#include <cstdio>

#include "common/LibreriaGeneral.h"
#include "iva/CertificateNumbers.h"

namespace iva_rules {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool AllDigits(std::string_view t) { return !t.empty() && std::all_of(t.begin(), t.end(), IsDigit); }
std::string_view Trimmed(std::string_view t) {
    TrimBlanks(t);
    return t;
}
// The bound lies below the long long maximum (about 9.22e18), so the cast cannot overflow; larger
// figures stick at the bound.
long long Clamped(Hundredths value) {
    constexpr Hundredths kMost = 9'000'000'000'000'000'000;
    return static_cast<long long>(std::clamp<Hundredths>(value, -kMost, kMost));
}
Hundredths Distance(Hundredths a, Hundredths b) { return a > b ? a - b : b - a; }

// A header as people mistype it: its ASCII letters in lower case, accents dropped.
std::string Folded(std::string_view header) {
    std::string out;
    // Digits, blanks and punctuation drop out too, so "Base_Imponible 2" folds to "baseimponible".
    for (char c : FieldText(header)) {
        if (c >= 'A' && c <= 'Z') out.push_back(static_cast<char>(c - 'A' + 'a'));
        if (c >= 'a' && c <= 'z') out.push_back(c);
    }
    return out;
}

// The document type a cell names: "01", "02", "03"; its correction for "1", " 2", "003".
std::optional<std::string> TypeCorrection(std::string_view t) {
    t = Trimmed(t);
    // Three digits at most keep stoi in range: "003" gives 3 and then "03", while "000" and "4"
    // give none.
    if (!AllDigits(t) || t.size() > 3) return std::nullopt;
    const int n = std::stoi(std::string(t));
    if (n < 1 || n > 3) return std::nullopt;
    return "0" + std::to_string(n);
}
bool IsType(std::string_view t) { return t == "01" || t == "02" || t == "03"; }
// The type the row has or will have once corrected; 0 when none.
int RowType(std::string_view t) {
    if (IsType(t)) return t[1] - '0';
    const auto fixed = TypeCorrection(t);
    return fixed ? (*fixed)[1] - '0' : 0;
}

// An empty text passes, since all_of over nothing is true; callers must test for it themselves.
bool IsControlText(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) {
        return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

std::optional<std::string> DateCorrection(std::string_view t) {
    const auto d = ReadSheetDate(Trimmed(t));
    if (!d || !d->real) return std::nullopt;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d->year, d->month, d->day);
    return std::string(text);
}

// An amount that reads with a minus sign in front: its value without it.
std::optional<std::string> WithoutSign(std::string_view t) {
    t = Trimmed(t);
    if (t.size() < 2 || t[0] != '-') return std::nullopt;
    std::string_view rest = Trimmed(t.substr(1));
    if (ParseHundredths(rest)) return std::string(rest);
    if (auto fixed = CorrectedAmount(rest)) return fixed;
    return std::nullopt;
}

// The value an amount cell has or will have once corrected; an empty cell reads as empty_value.
std::optional<Hundredths> ReadAmount(std::string_view t, std::optional<Hundredths> empty_value) {
    if (const auto v = ParseHundredths(t)) return v;
    // Tested before the correction, so a blank cell takes the caller's default.
    if (Trimmed(t).empty()) return empty_value;
    if (const auto fixed = CorrectedAmount(t)) return ParseHundredths(*fixed);
    return std::nullopt;
}
std::optional<Hundredths> ReadPercent(std::string_view t) {
    if (const auto v = ParseHundredths(t)) return v;
    if (const auto fixed = CorrectedPercent(t)) return ParseHundredths(*fixed);
    return std::nullopt;
}

// Separators are dropped and any other character rejects the text: "2024-03-00000001" becomes
// "20240300000001".
std::optional<std::string> CertificateCorrection(std::string_view t) {
    std::string digits;
    for (char c : t) {
        if (IsDigit(c)) {
            digits.push_back(c);
        } else if (c != '-' && c != '/' && c != '.' && !IsBlank(c)) {
            return std::nullopt;
        }
    }
    if (!IsCertificateNumber(digits)) return std::nullopt;
    return digits;
}

// Rates are in hundredths of a percent: 1600 is 16 %.
bool IsUsualRate(Hundredths rate) { return rate == 800 || rate == 1600 || rate == 3100; }

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

}  // namespace iva_rules

FindingKind KindOf(IvaCode code) {
    switch (code) {
        case IvaCode::kAgentRifCheckDigit:
        case IvaCode::kUnknownHeader:
        case IvaCode::kRifCheckDigit:
        case IvaCode::kAffectedOnInvoice:
        case IvaCode::kRateUnusual:
        case IvaCode::kTotalMismatch:
        case IvaCode::kDuplicateLine:
            return FindingKind::kAviso;
        // A code added to IvaCode counts as an error until it is listed above.
        default:
            return FindingKind::kError;
    }
}
