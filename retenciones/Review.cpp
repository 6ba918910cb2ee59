#include "retenciones/Review.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/LibreriaGeneral.h"
#include "common/UserError.h"
#include "retenciones/RelationFile.h"

namespace {

constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "RifRetenido",    "NumeroFactura",  "NumeroControl",       "FechaOperacion",
    "CodigoConcepto", "MontoOperacion", "PorcentajeRetencion",
};

constexpr auto kNoFinding = static_cast<FindingCode>(0xFF);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool AllDigits(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c); });
}
bool AllAlnum(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return IsAsciiAlnum(c); });
}
std::string_view Trimmed(std::string_view t) {
    TrimBlanks(t);
    return t;
}
int Number(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}
std::string TwoDigits(int n) {
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// ---- RIF ------------------------------------------------------------------------------------------

int LetterValue(char c) {
    switch (c) {
        case 'V':
            return 1;
        case 'E':
            return 2;
        case 'J':
            return 3;
        case 'P':
            return 4;
        case 'G':
            return 5;
        default:
            return 0;
    }
}

bool IsRif(std::string_view t) { return t.size() == 10 && LetterValue(t[0]) != 0 && AllDigits(t.substr(1)); }

// Hyphens, dots and blanks dropped, the letter upper-cased.
std::optional<std::string> RifCorrection(std::string_view t) {
    std::string out;
    for (char c : t) {
        if (c == '-' || c == '.' || IsBlank(c)) continue;
        out.push_back(out.empty() ? Upper(c) : c);
    }
    if (!IsRif(out) || out == t) return std::nullopt;
    return out;
}

FindingCode CheckRif(std::string_view t) {
    if (t.empty()) return FindingCode::kEmptyValue;
    if (!IsRif(t)) return FindingCode::kRifFormat;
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
    if (out.empty() || !AllAlnum(out)) return std::nullopt;
    if (out.size() > 10) out.erase(0, out.size() - 10);
    return out;
}

FindingCode CheckControl(std::string_view t) {
    if (t.empty()) return FindingCode::kEmptyValue;
    if (t == "NA") return kNoFinding;
    if (!AllDigits(t) || t.size() > 10) return FindingCode::kControlFormat;
    return t.size() <= 8 ? kNoFinding : FindingCode::kControlLong;
}

// "NA" in capitals; otherwise the series prefix ("00-") and the separators dropped.
std::optional<std::string> ControlCorrection(std::string_view t) {
    t = Trimmed(t);
    if (t.size() == 2 && Upper(t[0]) == 'N' && Upper(t[1]) == 'A') return "NA";
    if (const auto hyphen = t.find('-');
        hyphen != std::string_view::npos && hyphen >= 1 && hyphen <= 3 && AllAlnum(t.substr(0, hyphen))) {
        t.remove_prefix(hyphen + 1);
    }
    std::string out;
    for (char c : t)
        if (c != '-' && c != '/' && c != '.' && !IsBlank(c)) out.push_back(c);
    if (out.empty() || out.size() > 8 || !AllDigits(out)) return std::nullopt;
    return out;
}

// ---- Dates ----------------------------------------------------------------------------------------

struct Date {
    int day = 0, month = 0, year = 0;
};

bool IsRealDate(const Date& d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.day <= kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

// Splits t at sep into exactly three runs of digits of the given most lengths (the first and last
// with the exact length when exact_first / exact_last say so).
bool SplitDate(std::string_view t, char sep, std::array<std::string_view, 3>& parts) {
    for (int i = 0; i < 3; ++i) {
        const auto at = i < 2 ? t.find(sep) : t.size();
        if (at == std::string_view::npos) return false;
        parts[static_cast<std::size_t>(i)] = t.substr(0, at);
        if (parts[static_cast<std::size_t>(i)].empty() || !AllDigits(parts[static_cast<std::size_t>(i)]))
            return false;
        t.remove_prefix(i < 2 ? at + 1 : at);
    }
    return true;
}

// The strict form dd/mm/aaaa, read in place: every row has one.
std::optional<Date> StrictDate(std::string_view t) {
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return std::nullopt;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!IsDigit(t[i])) return std::nullopt;
    return Date{Number(t.substr(0, 2)), Number(t.substr(3, 2)), Number(t.substr(6, 4))};
}

// d/m/aaaa with one or two digits for day and month, or aaaa-mm-dd.
std::optional<Date> LooseDate(std::string_view t) {
    t = Trimmed(t);
    std::array<std::string_view, 3> p;
    if (SplitDate(t, '/', p) && p[0].size() <= 2 && p[1].size() <= 2 && p[2].size() == 4)
        return Date{Number(p[0]), Number(p[1]), Number(p[2])};
    if (SplitDate(t, '-', p) && p[0].size() == 4 && p[1].size() <= 2 && p[2].size() <= 2)
        return Date{Number(p[2]), Number(p[1]), Number(p[0])};
    return std::nullopt;
}

std::optional<std::string> DateCorrection(std::string_view t) {
    const auto d = LooseDate(t);
    if (!d || !IsRealDate(*d)) return std::nullopt;
    std::string out = TwoDigits(d->day) + "/" + TwoDigits(d->month) + "/" + std::to_string(d->year);
    if (out == t) return std::nullopt;
    return out;
}

// ---- Concept codes and their usual rates ----------------------------------------------------------

struct Concept {
    int first, last;
    const char* name;
    const char* rates;  // per code of the range, cycling: "3 34 5 E"; E is the 15/22/34 scale, V variable
};

constexpr Concept kConcepts[] = {
    {1, 1, "sueldos y salarios", "V"},
    {2, 5, "honorarios profesionales no mercantiles", "3 34 5 E"},
    {6, 9, "honorarios mancomunados", "3 34 5 E"},
    {10, 11, "honorarios a jinetes, veterinarios y entrenadores", "3 34"},
    {12, 13, "honorarios pagados por clínicas o bufetes", "3 34"},
    {14, 17, "comisiones por venta de inmuebles", "3 34 5 5"},
    {18, 21, "otras comisiones", "3 34 5 5"},
    {22, 23, "intereses de capitales en préstamo", "34 E"},
    {24, 24, "intereses a instituciones financieras extranjeras", "4.95"},
    {25, 28, "intereses pagados por personas jurídicas o comunidades", "3 34 5 E"},
    {29, 29, "agencias internacionales", "E"},
    {30, 31, "fletes internacionales", "E"},
    {32, 39, "películas, TV, regalías, asistencia técnica o servicios tecnológicos", "34 E"},
    {40, 40, "primas de seguros", "10"},
    {41, 44, "juegos y apuestas", "34"},
    {45, 48, "loterías e hipódromos", "16"},
    {49, 52, "premios, animales de carrera", "3 34 5 5"},
    {53, 56, "contratistas", "1 34 2 E"},
    {57, 60, "arrendamiento de inmuebles", "3 34 5 E"},
    {61, 64, "arrendamiento de muebles", "3 34 5 5"},
    {65, 68, "tarjetas de crédito", "3 34 5 5"},
    {69, 70, "tarjetas, gasolina", "1"},
    {71, 72, "fletes", "1 3"},
    {73, 78, "seguros, reparaciones, clínicas", "3 5"},
    {79, 82, "fondos de comercio", "3 34 5 5"},
    {83, 85, "publicidad", "3 5 5"},
    {86, 86, "publicidad, emisoras de radio", "3"},
};
constexpr int kLastConcept = 86;

const Concept& ConceptOf(int code) {
    for (const Concept& c : kConcepts)
        if (code <= c.last) return c;
    return kConcepts[std::size(kConcepts) - 1];
}

// The usual rate of a code as the concept table writes it ("3", "4.95", "E", "V").
std::string_view UsualRate(int code) {
    const Concept& c = ConceptOf(code);
    std::vector<std::string_view> rates;
    std::string_view all = c.rates;
    std::string_view one;
    while (!all.empty()) {
        TakeToken(all, " ", one);
        rates.push_back(one);
    }
    return rates[static_cast<std::size_t>(code - c.first) % rates.size()];
}

// Usual rates in hundredths, per code, computed once.
struct UsualRates {
    std::array<std::array<Hundredths, 3>, kLastConcept + 1> rates{};  // 0 ends a list
    bool any[kLastConcept + 1] = {};
    UsualRates() {
        for (int code = 1; code <= kLastConcept; ++code) {
            const std::string_view usual = UsualRate(code);
            if (usual == "V") {
                any[code] = true;
            } else if (usual == "E") {
                rates[code] = {1500, 2200, 3400};
            } else {
                rates[code] = {*ParseHundredths(usual), 0, 0};
            }
        }
    }
    bool IsUsual(int code, Hundredths rate) const {
        if (any[code] || rate == 0) return true;  // payments without withholding are listed with 0
        for (Hundredths r : rates[code])
            if (r == rate) return true;
        return false;
    }
};
const UsualRates& Usual() {
    static const UsualRates usual;
    return usual;
}

std::string UsualRateText(int code) {
    const std::string_view usual = UsualRate(code);
    if (usual == "E") return "15, 22 o 34 % según la tarifa";
    std::string text(usual);
    return text + " %";
}

// 1 to 86 for a valid code, 0 otherwise.
int ConceptNumber(std::string_view t) {
    if (t.size() != 3 || !AllDigits(t)) return 0;
    const int n = Number(t);
    return n <= kLastConcept ? n : 0;
}

FindingCode CheckConcept(std::string_view t) {
    if (t.empty()) return FindingCode::kEmptyValue;
    if (t.size() == 3 && AllDigits(t)) return ConceptNumber(t) ? kNoFinding : FindingCode::kConceptUnknown;
    const std::string_view trimmed = Trimmed(t);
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
    std::string out = std::string(3 - trimmed.size(), '0') + std::string(trimmed);
    if (out == t) return std::nullopt;
    return out;
}

// The concept number a row's code has, or will have once corrected; 0 when none.
int RowConcept(std::string_view t) {
    if (const int n = ConceptNumber(t)) return n;
    const auto fixed = ConceptCorrection(t);
    return fixed ? ConceptNumber(*fixed) : 0;
}

// ---- Amounts and rates ----------------------------------------------------------------------------

// Separators of thousands in groups of three after a first group of one to three digits.
bool GroupsOfThree(std::string_view digits_and_seps, char sep) {
    std::size_t group = 0;
    bool first = true;
    for (char c : digits_and_seps) {
        if (c == sep) {
            if (group == 0 || group > 3 || (!first && group != 3)) return false;
            first = false;
            group = 0;
        } else if (IsDigit(c)) {
            ++group;
        } else {
            return false;
        }
    }
    return first || group == 3;
}

std::string WithoutChar(std::string_view t, char drop) {
    std::string out;
    for (char c : t)
        if (c != drop) out.push_back(c);
    return out;
}

// A single separator followed by exactly three digits: thousands or decimals, nobody can tell.
bool IsAmbiguousAmount(std::string_view t) {
    t = Trimmed(t);
    const auto points = std::count(t.begin(), t.end(), '.');
    const auto commas = std::count(t.begin(), t.end(), ',');
    if (points + commas != 1) return false;
    const auto at = t.find_first_of(".,");
    return at >= 1 && at <= 3 && t.size() - at - 1 == 3 && AllDigits(t.substr(0, at)) &&
           AllDigits(t.substr(at + 1));
}

// "1.234,50" and "1,234.50" to "1234.50"; "1234,5" to "1234.5"; "1.234.567" to "1234567". A
// single separator before three digits is left alone: it may be either.
std::optional<std::string> AmountCorrection(std::string_view t) {
    t = Trimmed(t);
    if (t.empty() || IsAmbiguousAmount(t)) return std::nullopt;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c) || c == '.' || c == ','; }))
        return std::nullopt;
    const auto last_point = t.rfind('.'), last_comma = t.rfind(',');
    std::string out;
    if (last_point != std::string_view::npos && last_comma != std::string_view::npos) {
        // Both: the later one separates the decimals, the other the thousands.
        const char decimal = last_point > last_comma ? '.' : ',';
        const char thousands = decimal == '.' ? ',' : '.';
        const auto at = std::max(last_point, last_comma);
        if (!GroupsOfThree(t.substr(0, at), thousands)) return std::nullopt;
        out = WithoutChar(t.substr(0, at), thousands) + "." + std::string(t.substr(at + 1));
    } else {
        const char sep = last_point != std::string_view::npos ? '.' : ',';
        const auto count = std::count(t.begin(), t.end(), sep);
        if (count >= 2) {
            if (!GroupsOfThree(t, sep)) return std::nullopt;
            out = WithoutChar(t, sep);
        } else if (sep == ',') {
            out = std::string(t);
            out[t.find(',')] = '.';
        } else {
            return std::nullopt;
        }
    }
    if (!ParseHundredths(out)) return std::nullopt;
    return out;
}

FindingCode CheckAmount(std::string_view t) {
    if (Trimmed(t).empty()) return FindingCode::kEmptyValue;
    if (ParseHundredths(t)) return kNoFinding;
    return IsAmbiguousAmount(t) ? FindingCode::kAmountAmbiguous : FindingCode::kAmountFormat;
}

// A decimal comma to a point, a "%" sign dropped.
std::optional<std::string> RateCorrection(std::string_view t) {
    t = Trimmed(t);
    if (!t.empty() && t.back() == '%') {
        t.remove_suffix(1);
        TrimBlanks(t);
    }
    std::string out(t);
    if (std::count(out.begin(), out.end(), ',') == 1 && out.find('.') == std::string::npos)
        out[out.find(',')] = '.';
    const auto value = ParseHundredths(out);
    if (!value || *value > 10000) return std::nullopt;
    return out;
}

// ---- Header names ---------------------------------------------------------------------------------

// Edit distance ignoring letter case, with a swap of two neighbours counting one; stops above 2.
int NameDistance(std::string_view a, std::string_view b) {
    if (a.size() > b.size() + 2 || b.size() > a.size() + 2) return 3;
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int cost = Upper(a[i - 1]) == Upper(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && Upper(a[i - 1]) == Upper(b[j - 2]) && Upper(a[i - 2]) == Upper(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The known name a header differs from only in case or by one or two letters.
Field ClosestField(std::string_view header) {
    Field best = Field::kNone;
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

struct PeriodCheck {
    bool valid = false;
    std::optional<std::string> month_correction;
    int year = 0, month = 0;  // as the dates are compared, corrected when the month can be
};

PeriodCheck CheckPeriod(std::string_view year, std::string_view month) {
    PeriodCheck p;
    const bool year_ok = year.size() == 4 && AllDigits(year);
    if (year_ok && month.size() == 2 && AllDigits(month) && Number(month) >= 1 && Number(month) <= 12) {
        p.valid = true;
        p.year = Number(year);
        p.month = Number(month);
    } else if (year_ok && month.size() == 1 && month[0] >= '1' && month[0] <= '9') {
        p.month_correction = "0" + std::string(month);
        p.year = Number(year);
        p.month = month[0] - '0';
    }
    return p;
}

// ---- Rows -----------------------------------------------------------------------------------------

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDULL;
}

std::uint64_t HashCell(std::uint64_t h, std::string_view cell) {
    std::size_t i = 0;
    for (; i + 8 <= cell.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, cell.data() + i, 8);
        h = Mix(h, v);
    }
    std::uint64_t tail = cell.size();
    for (; i < cell.size(); ++i) tail = (tail << 8) | static_cast<unsigned char>(cell[i]);
    return Mix(h, tail);
}

bool SameRow(const WithholdingsTable& table, int a, int b) {
    for (int c = 0; c < table.ColCount(); ++c)
        if (table.Cell(c, a) != table.Cell(c, b)) return false;
    return true;
}

}  // namespace

// ---- Public helpers -------------------------------------------------------------------------------

std::string_view FieldName(Field field) {
    return field == Field::kNone ? std::string_view() : kFieldNames[static_cast<std::size_t>(field)];
}

std::string_view ConceptName(int code) {
    return code >= 1 && code <= kLastConcept ? ConceptOf(code).name : std::string_view();
}

FindingKind KindOf(FindingCode code) {
    switch (code) {
        case FindingCode::kAgentRifEmpty:
        case FindingCode::kAgentRifCheckDigit:
        case FindingCode::kNoDataRows:
        case FindingCode::kRepeatsNotChecked:
        case FindingCode::kUnknownHeader:
        case FindingCode::kOutOfOrder:
        case FindingCode::kMissingColumn:
        case FindingCode::kRifCheckDigit:
        case FindingCode::kControlLong:
        case FindingCode::kDateOutsidePeriod:
        case FindingCode::kRateUnusual:
        case FindingCode::kDuplicateRow:
            return FindingKind::kAviso;
        default:
            return FindingKind::kError;
    }
}

int RifCheckDigit(std::string_view rif) {
    static constexpr int kWeights[] = {3, 2, 7, 6, 5, 4, 3, 2};
    if (rif.size() < 9 || LetterValue(rif[0]) == 0 || !AllDigits(rif.substr(1, 8))) return -1;
    int sum = 4 * LetterValue(rif[0]);
    for (int i = 0; i < 8; ++i) sum += (rif[static_cast<std::size_t>(i) + 1] - '0') * kWeights[i];
    const int check = 11 - sum % 11;
    return check >= 10 ? 0 : check;
}

// ---- The review -----------------------------------------------------------------------------------

class ReviewBuilder {
  public:
    ReviewBuilder(Review& review, const WithholdingsTable& table) : r_(review), table_(table) {}

    void Relation(int row, int col, FindingCode code, Field field) {
        r_.relation_.push_back({row, col, code, field});
        if (KindOf(code) == FindingKind::kError) ++r_.errors_;
    }
    void Cell(int row, FindingCode code, Field field) {
        const auto r = static_cast<std::uint32_t>(row);
        r_.cells_.push_back(
            {static_cast<std::uint16_t>(r & 0xFFFF), static_cast<std::uint16_t>(r >> 16), code, field});
        if (KindOf(code) == FindingKind::kError) ++r_.errors_;
    }

    void Texts() {
        if (r_.rif_.empty()) {
            Relation(-1, -1, FindingCode::kAgentRifEmpty, Field::kNone);
        } else if (!IsRif(r_.rif_)) {
            Relation(-1, -1, FindingCode::kAgentRifFormat, Field::kNone);
        } else if (r_.rif_[9] - '0' != RifCheckDigit(r_.rif_)) {
            Relation(-1, -1, FindingCode::kAgentRifCheckDigit, Field::kNone);
        }
        period_ = CheckPeriod(r_.year_, r_.month_);
        if (!period_.valid) Relation(-1, -1, FindingCode::kPeriodFormat, Field::kNone);
        if (table_.RowCount() < 2) Relation(-1, -1, FindingCode::kNoDataRows, Field::kNone);
    }

    void Header() {
        int latest = -1;  // the furthest field in the file's order seen so far
        for (int c = 0; c < table_.ColCount(); ++c) {
            const std::string_view name = table_.Cell(c, 0);
            if (IsCertificateOnlyColumn(name)) continue;  // known, and never written to the file
            const auto known = std::find(kFieldNames.begin(), kFieldNames.end(), name);
            if (known == kFieldNames.end()) {
                Relation(0, c, FindingCode::kUnknownHeader, ClosestField(name));
                continue;
            }
            const int f = static_cast<int>(known - kFieldNames.begin());
            if (r_.columns_[f] >= 0) {
                Relation(0, c, FindingCode::kRepeatedHeader, static_cast<Field>(f));
                continue;
            }
            r_.columns_[f] = c;
            if (f < latest) Relation(0, c, FindingCode::kOutOfOrder, static_cast<Field>(f));
            latest = std::max(latest, f);
        }
        for (int f = 0; f < kFieldCount; ++f)
            if (r_.columns_[f] < 0) Relation(0, -1, FindingCode::kMissingColumn, static_cast<Field>(f));
    }

    void Rows() {
        const int rows = table_.RowCount();
        r_.totals_.withholdings = rows - 1;
        // Repeated rows: an open-addressed table of (hash high half, row), at most 70 % full. Rows go
        // in blocks whose slots are fetched ahead, so the random reads of a large table overlap.
        std::size_t slots = 16;
        while (slots * 7 < static_cast<std::size_t>(rows) * 10) slots *= 2;  // at most 70 % full
        // From new, so that the program's allocator may back it with large pages; zeroed here.
        const std::unique_ptr<std::uint64_t[]> table(new (std::nothrow) std::uint64_t[slots]());
        // Without memory for it (hundreds of millions of rows) the search for repeats is left out,
        // and said so, rather than the whole review refused.
        if (!table) Relation(-1, -1, FindingCode::kRepeatsNotChecked, Field::kNone);
        std::uint64_t* seen = table.get();
        const std::size_t mask = slots - 1;
        // Room for every finding a row can have, reserved but not touched: the pages a review does
        // not fill are never made resident, and the findings are never moved as they grow.
        // (Only a reservation: when even that much address space is refused, the findings just grow.)
        try {
            r_.cells_.reserve(static_cast<std::size_t>(rows) * (kFieldCount + 1));
        } catch (const std::bad_alloc&) {
        }
        constexpr int kBlock = 64;
        std::uint64_t hashes[kBlock];
        const int* col = r_.columns_;
        for (int first = 1; first < rows; first += kBlock) {
            const int last = std::min(rows, first + kBlock);
            for (int row = first; row < last; ++row) {
                const std::uint64_t h = HashRow(row);
                hashes[row - first] = h;
                if (seen) __builtin_prefetch(&seen[static_cast<std::size_t>(h) & mask]);
            }
            for (int row = first; row < last; ++row) {
                amount_.reset();
                rate_.reset();
                for (int f = 0; f < kFieldCount; ++f) {
                    if (col[f] < 0) continue;
                    const std::string_view text = table_.Cell(col[f], row);
                    const FindingCode code = CheckCell(static_cast<Field>(f), text, row);
                    if (code != kNoFinding) Cell(row, code, static_cast<Field>(f));
                }
                Sum(row);
                if (seen) Repeat(row, hashes[row - first], seen, mask);
            }
        }
    }

  private:
    FindingCode CheckCell(Field f, std::string_view text, int row) {
        switch (f) {
            case Field::kRifRetenido:
                return CheckRif(text);
            case Field::kNumeroFactura:
                return CheckInvoice(text);
            case Field::kNumeroControl:
                return CheckControl(text);
            case Field::kFechaOperacion: {
                if (text.empty()) return FindingCode::kEmptyValue;
                if (const auto d = StrictDate(text)) {
                    if (!IsRealDate(*d)) return FindingCode::kDateNotReal;
                    if (period_.year != 0 && (d->year != period_.year || d->month != period_.month))
                        return FindingCode::kDateOutsidePeriod;
                    return kNoFinding;
                }
                const auto loose = LooseDate(text);
                return loose && !IsRealDate(*loose) ? FindingCode::kDateNotReal : FindingCode::kDateFormat;
            }
            case Field::kCodigoConcepto:
                return CheckConcept(text);
            case Field::kMontoOperacion:
                amount_ = ParseHundredths(text);  // kept for the row's sum
                return amount_ ? kNoFinding : CheckAmount(text);
            case Field::kPorcentajeRetencion: {
                rate_ = ParseHundredths(text);
                const auto& rate = rate_;
                if (!rate) return Trimmed(text).empty() ? FindingCode::kEmptyValue : FindingCode::kRateFormat;
                if (*rate > 10000) return FindingCode::kRateOver100;
                const int concept_col = r_.columns_[static_cast<int>(Field::kCodigoConcepto)];
                if (concept_col < 0) return kNoFinding;
                const int code = RowConcept(table_.Cell(concept_col, row));
                return code == 0 || Usual().IsUsual(code, *rate) ? kNoFinding : FindingCode::kRateUnusual;
            }
            case Field::kNone:
                break;
        }
        return kNoFinding;
    }

    // The row's amount and withholding, read as the corrections would leave them. The values the
    // checks parsed are taken as they are; only a text that did not parse is read again, corrected.
    void Sum(int row) {
        auto read = [&](const std::optional<Hundredths>& parsed, Field field,
                        auto correct) -> std::optional<Hundredths> {
            if (parsed) return parsed;
            const int col = r_.columns_[static_cast<int>(field)];
            if (col < 0) return std::nullopt;
            const auto fixed = correct(table_.Cell(col, row));
            return fixed ? ParseHundredths(*fixed) : std::nullopt;
        };
        const auto amount = read(amount_, Field::kMontoOperacion, AmountCorrection);
        const auto rate = read(rate_, Field::kPorcentajeRetencion, RateCorrection);
        if (!amount || !rate || *rate > 10000) {
            ++r_.totals_.unreadable;
            return;
        }
        r_.totals_.amount += *amount;
        r_.totals_.withheld += PercentOf(*amount, *rate);
    }

    std::uint64_t HashRow(int row) const {
        std::string_view text = table_.RowText(row);
        while (!text.empty() && text.back() == '\t') text.remove_suffix(1);  // empty cells at the end
        return HashCell(0x84222325CBF29CE4ULL, text);
    }

    void Repeat(int row, std::uint64_t h, std::uint64_t* seen, std::size_t mask) {
        const std::uint64_t tag = h & 0xFFFFFFFF00000000ULL;
        for (std::size_t at = static_cast<std::size_t>(h) & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = seen[at];
            if (slot == 0) {
                seen[at] = tag | static_cast<std::uint32_t>(row);
                return;
            }
            const int other = static_cast<int>(slot & 0xFFFFFFFF);
            if ((slot & 0xFFFFFFFF00000000ULL) == tag && SameRow(table_, other, row)) {
                Cell(row, FindingCode::kDuplicateRow, Field::kNone);
                r_.repeats_.emplace_back(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(other));
                return;
            }
        }
    }

    Review& r_;
    const WithholdingsTable& table_;
    PeriodCheck period_;
    std::optional<Hundredths> amount_, rate_;  // the row's, as its checks parsed them
};

Review ReviewRelation(const WithholdingsTable& table, std::string_view rif, std::string_view year,
                      std::string_view month) {
    Review review;
    review.rif_ = rif;
    review.year_ = year;
    review.month_ = month;
    ReviewBuilder builder(review, table);
    builder.Texts();
    if (table.RowCount() >= 2) {
        builder.Header();
        builder.Rows();
    }
    return review;
}

// ---- Reading findings -----------------------------------------------------------------------------

FindingKind Review::KindAt(std::size_t i) const {
    return KindOf(i < relation_.size() ? relation_[i].code : cells_[i - relation_.size()].code);
}

std::optional<std::size_t> Review::FindingAtCell(int col, int row) const {
    if (row <= 0) {
        for (std::size_t i = 0; i < relation_.size(); ++i)
            if (relation_[i].row == row && relation_[i].col == col && row == 0) return i;
        return std::nullopt;
    }
    const auto r = static_cast<std::uint32_t>(row);
    auto it = std::lower_bound(cells_.begin(), cells_.end(), r,
                               [](const CellFinding& f, std::uint32_t value) { return f.Row() < value; });
    std::optional<std::size_t> whole_row;
    for (; it != cells_.end() && it->Row() == r; ++it) {
        const std::size_t index = relation_.size() + static_cast<std::size_t>(it - cells_.begin());
        if (it->field == Field::kNone) {
            whole_row = index;
        } else if (columns_[static_cast<int>(it->field)] == col) {
            return index;
        }
    }
    return whole_row;
}

namespace {

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

std::string CellMessage(FindingCode code, std::string_view text) {
    switch (code) {
        case FindingCode::kEmptyValue:
            return "Falta el dato: el SENIAT lo exige en cada retención.";
        case FindingCode::kRifFormat:
        case FindingCode::kAgentRifFormat:
            return "El RIF debe ser una letra (V, E, J, P o G) seguida de 9 dígitos, sin guiones, puntos ni "
                   "espacios.";
        case FindingCode::kRifCheckDigit:
        case FindingCode::kAgentRifCheckDigit:
            return "El último dígito del RIF no es el verificador que corresponde (" +
                   std::to_string(RifCheckDigit(text)) + "): revise que esté bien copiado.";
        case FindingCode::kInvoiceFormat:
            return "El número de factura lleva de 1 a 10 letras o dígitos, sin guiones, barras ni espacios "
                   "(0 si no hay factura).";
        case FindingCode::kInvoiceTooLong:
            return "El número de factura pasa de 10 caracteres; el SENIAT solo toma los últimos 10.";
        case FindingCode::kControlFormat:
            return "El número de control es solo su parte numérica, de 1 a 8 dígitos, sin el prefijo de "
                   "serie "
                   "ni separadores (NA si no hay).";
        case FindingCode::kControlLong:
            return "El número de control tiene más de 8 dígitos; el formato admite 8 (algunas tablas, 10): "
                   "verifíquelo.";
        case FindingCode::kDateFormat:
            return "La fecha debe escribirse dd/mm/aaaa, con ceros a la izquierda.";
        case FindingCode::kDateNotReal:
            return "Esa fecha no existe en el calendario.";
        case FindingCode::kConceptFormat:
            return "El código de concepto lleva exactamente 3 dígitos, con sus ceros a la izquierda.";
        case FindingCode::kConceptUnknown:
            return "El código de concepto no está en la tabla del SENIAT (001 a 086).";
        case FindingCode::kAmountFormat:
            if (text.find(',') != std::string_view::npos || std::count(text.begin(), text.end(), '.') > 1)
                return "El monto usa coma decimal o separador de miles: el SENIAT lo pide con punto decimal "
                       "y "
                       "sin separador de miles.";
            return "El monto lleva punto decimal y a lo sumo 2 decimales, sin separador de miles, signo ni "
                   "exponente.";
        case FindingCode::kAmountAmbiguous:
            return "No se sabe si el separador marca miles o decimales: escriba el monto sin separador de "
                   "miles y con punto decimal.";
        case FindingCode::kRateFormat:
            return "El porcentaje es un número de 0 a 100 con punto decimal y a lo sumo 2 decimales, sin el "
                   "signo %.";
        case FindingCode::kRateOver100:
            return "El porcentaje no puede pasar de 100.";
        default:
            return {};
    }
}

}  // namespace

FindingText Review::Describe(const WithholdingsTable& table, std::size_t i) const {
    FindingText out;
    FindingCode code;
    Field field;
    int row, col;
    if (i < relation_.size()) {
        const RelationFinding& f = relation_[i];
        code = f.code;
        field = f.field;
        row = f.row;
        col = f.col;
    } else {
        const CellFinding& f = cells_[i - relation_.size()];
        code = f.code;
        field = f.field;
        row = static_cast<int>(f.Row());
        col = field == Field::kNone ? -1 : columns_[static_cast<int>(field)];
    }
    out.kind = KindOf(code);
    out.row = row >= 0 ? row + 1 : 0;
    out.col = col;
    if (col >= 0) {
        out.column = table.Cell(col, 0);
        out.value = table.Cell(col, row);
    }

    switch (code) {
        case FindingCode::kAgentRifEmpty:
            out.column = "RifAgente";
            out.message =
                "El RIF del agente de retención está vacío: elija la empresa o complete su RIF en la "
                "configuración.";
            break;
        case FindingCode::kAgentRifFormat:
        case FindingCode::kAgentRifCheckDigit:
            out.column = "RifAgente";
            out.value = rif_;
            out.message = "RIF del agente: " + CellMessage(code, rif_);
            out.correction = RifCorrection(rif_);
            break;
        case FindingCode::kPeriodFormat: {
            out.column = "Periodo";
            out.value = year_ + month_;
            out.message = "El período debe ser AAAAMM: el año con 4 dígitos y el mes de 01 a 12.";
            const PeriodCheck p = CheckPeriod(year_, month_);
            if (p.month_correction) out.correction = year_ + *p.month_correction;
            break;
        }
        case FindingCode::kNoDataRows:
            out.message = "No hay filas de datos: el archivo no tendría ninguna retención.";
            break;
        case FindingCode::kRepeatsNotChecked:
            out.message = "No hubo memoria para buscar filas repetidas; lo demás sí se revisó.";
            break;
        case FindingCode::kUnknownHeader:
            if (field != Field::kNone) {
                out.message = "El SENIAT no conoce la columna " + Quoted(out.value) + "; ¿quiso decir " +
                              std::string(FieldName(field)) + "?";
                // Only when the name is not taken already, or the file would get that element twice.
                if (columns_[static_cast<int>(field)] < 0) out.correction = std::string(FieldName(field));
            } else {
                out.message = "El SENIAT no conoce la columna " + Quoted(out.value) +
                              "; las suyas son RifRetenido, NumeroFactura, NumeroControl, FechaOperacion, "
                              "CodigoConcepto, MontoOperacion y PorcentajeRetencion.";
            }
            break;
        case FindingCode::kRepeatedHeader:
            out.message = "La columna " + out.value + " ya está antes; cada retención la lleva una sola vez.";
            break;
        case FindingCode::kOutOfOrder: {
            // The first column to the left that should come after this one.
            std::string later;
            for (int c = 0; c < col; ++c) {
                const std::string_view name = table.Cell(c, 0);
                const auto known = std::find(kFieldNames.begin(), kFieldNames.end(), name);
                if (known != kFieldNames.end() && known - kFieldNames.begin() > static_cast<int>(field)) {
                    later = name;
                    break;
                }
            }
            out.message = "En el archivo, " + std::string(FieldName(field)) + " va antes de " + later +
                          ": el SENIAT exige el orden RifRetenido, NumeroFactura, NumeroControl, "
                          "FechaOperacion, CodigoConcepto, MontoOperacion, PorcentajeRetencion.";
            break;
        }
        case FindingCode::kMissingColumn:
            out.column = FieldName(field);
            out.message = "Falta la columna " + std::string(FieldName(field)) +
                          ": el SENIAT exige ese dato en cada retención.";
            break;
        case FindingCode::kDateOutsidePeriod:
            out.message = "La fecha cae fuera del período declarado (" +
                          TwoDigits(CheckPeriod(year_, month_).month) + "/" + year_ + ").";
            break;
        case FindingCode::kRateUnusual: {
            const int concept_col = columns_[static_cast<int>(Field::kCodigoConcepto)];
            const int concept_code = RowConcept(table.Cell(concept_col, row));
            char code_text[8];
            std::snprintf(code_text, sizeof code_text, "%03d", concept_code);
            out.message = "El " + std::string(Trimmed(out.value)) + " % no es lo usual para el concepto " +
                          code_text + " (" + ConceptOf(concept_code).name +
                          "): " + UsualRateText(concept_code) + ".";
            break;
        }
        case FindingCode::kDuplicateRow: {
            const auto it =
                std::lower_bound(repeats_.begin(), repeats_.end(), static_cast<std::uint32_t>(row),
                                 [](const std::pair<std::uint32_t, std::uint32_t>& p, std::uint32_t r) {
                                     return p.first < r;
                                 });
            out.message = "Esta fila repite la fila " + std::to_string(it->second + 1) + ".";
            break;
        }
        default:
            out.message = CellMessage(code, out.value);
            switch (field) {
                case Field::kRifRetenido:
                    out.correction = RifCorrection(out.value);
                    break;
                case Field::kNumeroFactura:
                    out.correction = InvoiceCorrection(out.value);
                    break;
                case Field::kNumeroControl:
                    if (code != FindingCode::kControlLong) out.correction = ControlCorrection(out.value);
                    break;
                case Field::kFechaOperacion:
                    out.correction = DateCorrection(out.value);
                    break;
                case Field::kCodigoConcepto:
                    out.correction = ConceptCorrection(out.value);
                    break;
                case Field::kMontoOperacion:
                    out.correction = AmountCorrection(out.value);
                    break;
                case Field::kPorcentajeRetencion:
                    if (code == FindingCode::kRateFormat) out.correction = RateCorrection(out.value);
                    break;
                case Field::kNone:
                    break;
            }
            break;
    }
    return out;
}

namespace {

std::string Counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string Review::StatusLine() const {
    std::string line = Counted(totals_.withholdings, "retención", "retenciones") +
                       " · Monto: " + FormatVenezuelan(totals_.amount) +
                       " · Retención: " + FormatVenezuelan(totals_.withheld);
    if (totals_.unreadable > 0)
        line += " · " + Counted(totals_.unreadable, "fila sin montos legibles", "filas sin montos legibles");
    if (Count() == 0) return line + " · sin errores ni avisos";
    return line + " · " + Counted(static_cast<long long>(Errors()), "error", "errores") + " · " +
           Counted(static_cast<long long>(Avisos()), "aviso", "avisos");
}

// ---- Corrections ----------------------------------------------------------------------------------

std::size_t ApplyCorrections(const Review& review, WithholdingsTable& table, RelationTexts& texts) {
    std::vector<WithholdingsTable::CellEdit> edits;
    std::string rif = texts.rif, month = texts.month;
    std::size_t applied = 0;
    for (std::size_t i = 0; i < review.Count(); ++i) {
        FindingText f = review.Describe(table, i);
        if (!f.correction) continue;
        ++applied;
        if (f.column == "RifAgente" && f.row == 0) {
            rif = std::move(*f.correction);
        } else if (f.column == "Periodo" && f.row == 0) {
            month = f.correction->substr(texts.year.size());
        } else {
            edits.push_back({f.col, f.row - 1, std::move(*f.correction)});
        }
    }
    std::sort(edits.begin(), edits.end(),
              [](const auto& a, const auto& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    table.ReplaceCells(edits);
    texts.rif = std::move(rif);
    texts.month = std::move(month);
    return applied;
}

// ---- Rules shared with the IVA review -------------------------------------------------------------

bool IsRifText(std::string_view text) { return IsRif(text); }
std::optional<std::string> CorrectedRif(std::string_view text) { return RifCorrection(text); }
std::optional<std::string> CorrectedAmount(std::string_view text) { return AmountCorrection(text); }
bool IsAmbiguousAmountText(std::string_view text) { return IsAmbiguousAmount(text); }
std::optional<std::string> CorrectedPercent(std::string_view text) { return RateCorrection(text); }

std::optional<SheetDate> ReadSheetDate(std::string_view text) {
    const auto d = LooseDate(text);
    if (!d) return std::nullopt;
    return SheetDate{d->year, d->month, d->day, IsRealDate(*d)};
}
