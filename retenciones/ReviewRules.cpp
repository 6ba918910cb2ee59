/*
 * Judges single texts (a cell, a header, the period's parts) and builds the replacement text for
 * those that can be put right. A check tests its rules in order and returns at the first one
 * broken, so the order of the tests decides which finding is given. A correction normalises the
 * text first and yields nothing when the result would still break the rules. The functions keep no
 * state and may be called in any order; the small character helpers at the top know ASCII only, so
 * the bytes of an accented letter fail them.
 */
#include "retenciones/ReviewRules.h"

#include <algorithm>
#include <vector>

#include "common/LibreriaGeneral.h"
#include "fiscal/Dates.h"
#include "fiscal/Rif.h"
#include "retenciones/ConceptTable.h"

namespace review_rules {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// True for an empty text, as all_of is over nothing: whoever calls it tests the length or
// emptiness as well.
bool AllDigits(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c); });
}
bool AllAlnum(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return IsAsciiAlnum(c); });
}
// The result is a view into the caller's text, not a copy, and must not outlive it.
std::string_view Trimmed(std::string_view t) {
    TrimBlanks(t);
    return t;
}
// Takes digits only and does not guard against overflow; the callers here pass at most four. An
// empty text gives 0.
int Number(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}
// Holds for 0 to 99 only: 7 gives "07", while 100 would give a first character past '9'.
std::string TwoDigits(int n) {
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// ---- RIF ------------------------------------------------------------------------------------------

bool IsRif(std::string_view t) { return IsRifText(t); }

std::optional<std::string> RifCorrection(std::string_view t) { return CorrectedRif(t); }

FindingCode CheckRif(std::string_view t) {
    if (t.empty()) return FindingCode::kEmptyValue;
    if (!IsRif(t)) return FindingCode::kRifFormat;
    // t[9] exists because IsRif has just accepted the text: one letter and 9 digits, the last
    // being the check digit.
    return t[9] - '0' == RifCheckDigit(t) ? kNoFinding : FindingCode::kRifCheckDigit;
}

// ---- Invoice and control numbers ------------------------------------------------------------------

FindingCode CheckInvoice(std::string_view t) {
    if (t.empty()) return FindingCode::kEmptyValue;
    if (!AllAlnum(t)) return FindingCode::kInvoiceFormat;
    return t.size() <= 10 ? kNoFinding : FindingCode::kInvoiceTooLong;
}

// Hyphens, slashes and blanks dropped; of a longer number, its last 10 characters.
std::optional<std::string> InvoiceCorrection(std::string_view t) {
    std::string out;
    for (char c : t)
        if (c != '-' && c != '/' && !IsBlank(c)) out.push_back(c);
    // Whatever is not a separator stays in, so a dot or an accented letter ends the correction
    // here: "F-001/23" becomes "F00123", but "F.001" gets none.
    if (out.empty() || !AllAlnum(out)) return std::nullopt;
    // Cut after the separators are gone, so that they do not use up any of the 10 places:
    // "0012-34567890" leaves 12 digits and gives "1234567890".
    if (out.size() > 10) out.erase(0, out.size() - 10);
    return out;
}

FindingCode CheckControl(std::string_view t) {
    if (t.empty()) return FindingCode::kEmptyValue;
    if (t == "NA") return kNoFinding;
    // 9 or 10 digits pass this test and get kControlLong below; 11 or more are a format error.
    if (!AllDigits(t) || t.size() > 10) return FindingCode::kControlFormat;
    return t.size() <= 8 ? kNoFinding : FindingCode::kControlLong;
}

// "NA" in capitals; otherwise the series prefix ("00-") and the separators dropped.
std::optional<std::string> ControlCorrection(std::string_view t) {
    t = Trimmed(t);
    if (t.size() == 2 && Upper(t[0]) == 'N' && Upper(t[1]) == 'A') return "NA";
    // Only a short group before the first hyphen counts as a series: "00-123456" loses its "00-",
    // but in "1234-5678" the hyphen is at position 4, so both parts stay and give "12345678".
    if (const auto hyphen = t.find('-');
        hyphen != std::string_view::npos && hyphen >= 1 && hyphen <= 3 && AllAlnum(t.substr(0, hyphen))) {
        t.remove_prefix(hyphen + 1);
    }
    std::string out;
    for (char c : t)
        if (c != '-' && c != '/' && c != '.' && !IsBlank(c)) out.push_back(c);
    // Unlike an invoice number, a longer control number is not cut to fit: it gets no correction.
    if (out.empty() || out.size() > 8 || !AllDigits(out)) return std::nullopt;
    return out;
}

// ---- Dates ----------------------------------------------------------------------------------------

bool IsRealDate(const Date& d) { return IsRealDay(d.year, d.month, d.day); }

// The strict form dd/mm/aaaa, read in place: every row has one.
std::optional<Date> StrictDate(std::string_view t) {
    // The length is tested first, so the fixed positions read here and below exist. Only the shape
    // is judged: 31/02/2024 is returned as a Date, and IsRealDate has to refuse it.
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return std::nullopt;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!IsDigit(t[i])) return std::nullopt;
    return Date{Number(t.substr(0, 2)), Number(t.substr(3, 2)), Number(t.substr(6, 4))};
}

std::optional<Date> LooseDate(std::string_view t) {
    const auto d = ReadSheetDate(t);
    if (!d) return std::nullopt;
    // Filled by position: Date keeps the day first.
    return Date{d->day, d->month, d->year};
}

std::optional<std::string> DateCorrection(std::string_view t) {
    const auto d = LooseDate(t);
    if (!d || !IsRealDate(*d)) return std::nullopt;
    std::string out = TwoDigits(d->day) + "/" + TwoDigits(d->month) + "/" + std::to_string(d->year);
    // A date already in strict form comes out the same, and then there is nothing to propose;
    // "5/3/2024" gives "05/03/2024".
    if (out == t) return std::nullopt;
    return out;
}

// ---- Concept codes ------------------------------------------------------------------------------

// 1 to 86 for a valid code, 0 otherwise.
int ConceptNumber(std::string_view t) {
    // "000" also gives 0, so it counts as invalid without a test of its own.
    if (t.size() != 3 || !AllDigits(t)) return 0;
    const int n = Number(t);
    return n <= kLastConcept ? n : 0;
}

FindingCode CheckConcept(std::string_view t) {
    if (t.empty()) return FindingCode::kEmptyValue;
    if (t.size() == 3 && AllDigits(t)) return ConceptNumber(t) ? kNoFinding : FindingCode::kConceptUnknown;
    const std::string_view trimmed = Trimmed(t);
    // Tells a code that only lacks its form from one that does not exist: "5" is kConceptFormat
    // and can become "005", while "0" or "99" is kConceptUnknown, which no padding would cure.
    if (!trimmed.empty() && trimmed.size() <= 3 && AllDigits(trimmed)) {
        const int n = Number(trimmed);
        return n >= 1 && n <= kLastConcept ? FindingCode::kConceptFormat : FindingCode::kConceptUnknown;
    }
    return FindingCode::kConceptFormat;
}

std::optional<std::string> ConceptCorrection(std::string_view t) {
    const std::string_view trimmed = Trimmed(t);
    if (trimmed.empty() || trimmed.size() > 3 || !AllDigits(trimmed)) return std::nullopt;
    const int n = Number(trimmed);
    if (n < 1 || n > kLastConcept) return std::nullopt;
    // The subtraction cannot wrap below zero: the length was limited to 3 above.
    std::string out = std::string(3 - trimmed.size(), '0') + std::string(trimmed);
    if (out == t) return std::nullopt;
    return out;
}

// The concept number a row's code has, or will have once corrected; 0 when none.
int RowConcept(std::string_view t) {
    if (const int n = ConceptNumber(t)) return n;
    // Lets a row with "5" be treated as concept 5 before the user has applied the correction.
    const auto fixed = ConceptCorrection(t);
    return fixed ? ConceptNumber(*fixed) : 0;
}

// ---- Amounts and rates ----------------------------------------------------------------------------

bool IsAmbiguousAmount(std::string_view t) { return IsAmbiguousAmountText(t); }
std::optional<std::string> AmountCorrection(std::string_view t) { return CorrectedAmount(t); }

FindingCode CheckAmount(std::string_view t) {
    // Blanks alone count as a missing value here, not as a badly written amount.
    if (Trimmed(t).empty()) return FindingCode::kEmptyValue;
    if (ParseHundredths(t)) return kNoFinding;
    return IsAmbiguousAmount(t) ? FindingCode::kAmountAmbiguous : FindingCode::kAmountFormat;
}

std::optional<std::string> RateCorrection(std::string_view t) { return CorrectedPercent(t); }

// ---- Header names ---------------------------------------------------------------------------------

// Edit distance ignoring letter case, with a swap of two neighbours counting one; stops above 2.
int NameDistance(std::string_view a, std::string_view b) {
    // The distance is never less than the difference in length, so 3 here means "too far" and
    // saves the matrix. Names of similar length are worked out in full and may give more than 3.
    if (a.size() > b.size() + 2 || b.size() > a.size() + 2) return 3;
    // d[i][j] is the distance between the first i characters of a and the first j of b; row 0 and
    // column 0 are pure insertions and deletions.
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int cost = Upper(a[i - 1]) == Upper(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours swapped: "Rfi" against "Rif" costs 1 through this step, where two
            // substitutions would cost 2.
            if (i > 1 && j > 1 && Upper(a[i - 1]) == Upper(b[j - 2]) && Upper(a[i - 2]) == Upper(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The known name a header differs from only in case or by one or two letters.
Field ClosestField(std::string_view header) {
    Field best = Field::kNone;
    // Starting at 3 lets only distances 0 to 2 win; on a tie the strict comparison keeps the
    // earlier field.
    int best_distance = 3;
    for (int f = 0; f < kFieldCount; ++f) {
        const int distance = NameDistance(header, kFieldNames[static_cast<std::size_t>(f)]);
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<Field>(f);
        }
    }
    return best;
}

// ---- Period ---------------------------------------------------------------------------------------

PeriodCheck CheckPeriod(std::string_view year, std::string_view month) {
    PeriodCheck p;
    const bool year_ok = year.size() == 4 && AllDigits(year);
    if (year_ok && month.size() == 2 && AllDigits(month) && Number(month) >= 1 && Number(month) <= 12) {
        p.valid = true;
        p.year = Number(year);
        p.month = Number(month);
    } else if (year_ok && month.size() == 1 && month[0] >= '1' && month[0] <= '9') {
        // "2024" and "3" give the correction "03". valid stays false, yet year and month are
        // filled in, so dates can still be compared with the period; in the remaining case both
        // stay 0.
        p.month_correction = "0" + std::string(month);
        p.year = Number(year);
        p.month = month[0] - '0';
    }
    return p;
}

}  // namespace review_rules
