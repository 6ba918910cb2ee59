/*
 * Reads the rows of a book's table into typed lines and groups the rows that belong to one
 * document. The free functions interpret single cells, accepting common variants of a value and
 * returning an empty optional or 0 for what they can't read, so that bad input does not throw
 * here. LibroReader::Read combines them for one row, with KindOf deciding what sort of line it is,
 * and Documents compares identifying cells across the whole table.
 */
#include "libros/LibroReader.h"

#include <algorithm>
#include <unordered_map>

#include "common/LibreriaGeneral.h"
#include "fiscal/Dates.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Works on its own copy of the view; the result still points into the caller's text and lives no
// longer than it.
std::string_view TrimmedView(std::string_view t) {
    TrimBlanks(t);
    return t;
}

// Upper-case ASCII letters only, for "anu" and "Anu".
std::string Upper(std::string_view t) {
    std::string out(t);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

bool IsUsualRate(Hundredths rate) {
    return rate == kGeneralRate || rate == kReducedRate || rate == kAdditionalRate;
}

// "1", "01" and "001" all give "01"; "0", "4" and "1a" give nothing. The limit of three characters
// keeps std::stoi within range.
std::optional<std::string> TypeCorrection(std::string_view t) {
    t = TrimmedView(t);
    if (t.empty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), IsDigit)) return std::nullopt;
    const int n = std::stoi(std::string(t));
    if (n < 1 || n > 3) return std::nullopt;
    return "0" + std::to_string(n);
}

// Blank counts as 1, while 0 means text that was not recognised. For 3 it accepts "03", "3",
// "ANU", "03-ANU" and "03 ANU", in either case.
int TransactionOf(std::string_view text) {
    const std::string t = Upper(TrimmedView(text));
    if (t.empty()) return 1;
    static constexpr std::string_view kWords[] = {"REG", "COMP", "ANU"};
    for (int n = 1; n <= 3; ++n) {
        const std::string digits = "0" + std::to_string(n);
        const std::string_view word = kWords[n - 1];
        if (t == digits || t == digits.substr(1) || t == word || t == digits + "-" + std::string(word) ||
            t == digits + " " + std::string(word))
            return n;
    }
    return 0;
}

std::string_view TransactionText(int transaction) {
    switch (transaction) {
        case 1:
            return "01-REG";
        case 2:
            return "02-COMP";
        case 3:
            return "03-ANU";
        default:
            return {};
    }
}

std::optional<Hundredths> ReadBookAmount(std::string_view text, bool sign_allowed,
                                         std::optional<Hundredths> empty_value) {
    if (const auto v = ParseHundredths(text)) return v;
    std::string_view t = TrimmedView(text);
    if (t.empty()) return empty_value;
    // The minus is dropped, not applied: where a sign is allowed, the result is whatever the text
    // after it gives. Where it is not, the amount is unreadable and no correction is tried.
    if (t[0] == '-') {
        if (!sign_allowed) return std::nullopt;
        t = TrimmedView(t.substr(1));
        if (const auto v = ParseHundredths(t)) return v;
    }
    if (const auto fixed = CorrectedAmount(t)) return ParseHundredths(*fixed);
    return std::nullopt;
}

// Rates are in hundredths of a percent, so 10000 is 100.00 % and anything above it is refused. A
// blank cell is a rate of 0, not an error.
std::optional<Hundredths> ReadBookRate(std::string_view text) {
    if (TrimmedView(text).empty()) return Hundredths{0};
    auto v = ParseHundredths(text);
    if (!v)
        if (const auto fixed = CorrectedPercent(text)) v = ParseHundredths(*fixed);
    if (!v || *v > 10000) return std::nullopt;
    return v;
}

// Packs the date so that integers compare in calendar order: 5 March 2026 gives 20260305. Text
// that is no date, or a date that doesn't exist, gives 0, below any real one.
int DateKey(std::string_view text) {
    const auto d = ReadSheetDate(TrimmedView(text));
    if (!d || !d->real) return 0;
    return (d->year * 100 + d->month) * 100 + d->day;
}

std::string_view LibroReader::Trimmed(LibroColumn c, int row) const { return TrimmedView(Text(c, row)); }

LineKind LibroReader::KindOf(int row) const {
    if (kind_ == BookKind::kCompras)
        return Trimmed(LibroColumn::kNumeroPlanilla, row).empty() ? LineKind::kDocument : LineKind::kImport;
    // Tested before the export columns, so a sales row with both a NumeroInicial and a ValorFOB is
    // a daily line.
    if (!Trimmed(LibroColumn::kNumeroInicial, row).empty() ||
        !Trimmed(LibroColumn::kNumeroFinal, row).empty())
        return LineKind::kDaily;
    if (!Trimmed(LibroColumn::kValorFob, row).empty() ||
        !Trimmed(LibroColumn::kNumeroDeclaracionExportacion, row).empty())
        return LineKind::kExport;
    return LineKind::kDocument;
}

LibroLine LibroReader::Read(int row) const {
    LibroLine line;
    const std::string_view type = Trimmed(LibroColumn::kTipoDocumento, row);
    if (type == "01" || type == "02" || type == "03") {
        line.type = type[1] - '0';
    } else if (const auto fixed = TypeCorrection(type)) {
        line.type = (*fixed)[1] - '0';
    }
    line.transaction = TransactionOf(Text(LibroColumn::kTipoTransaccion, row));
    line.kind = KindOf(row);
    // The type has to be read before the amounts, because only a credit note may carry a minus
    // sign in them.
    const bool credit_note = line.type == 3;
    const auto amount = [&](LibroColumn c, std::optional<Hundredths> empty) {
        return ReadBookAmount(Text(c, row), credit_note, empty);
    };
    // A blank total stays missing, whereas the other amounts read as 0 when blank; unreadable text
    // gives an empty value in both cases.
    line.total = amount(LibroColumn::kMontoTotal, std::nullopt);
    line.exento = amount(LibroColumn::kMontoExento, 0);
    line.exonerado = amount(LibroColumn::kMontoExonerado, 0);
    line.no_sujeto = amount(LibroColumn::kMontoNoSujeto, 0);
    line.sin_derecho = amount(LibroColumn::kMontoSinDerecho, 0);
    line.base = amount(LibroColumn::kBaseImponible, 0);
    line.rate = ReadBookRate(Text(LibroColumn::kAlicuota, row));
    line.withheld = amount(LibroColumn::kIvaRetenido, 0);
    line.fob = amount(LibroColumn::kValorFob, 0);
    // A tax that is written but unreadable stays empty and is not replaced by a computed one. Only
    // a blank cell is filled from base and rate, and only when both could be read.
    line.tax_given = !Trimmed(LibroColumn::kImpuesto, row).empty();
    if (line.tax_given) {
        line.tax = amount(LibroColumn::kImpuesto, std::nullopt);
    } else if (line.base && line.rate) {
        line.tax = PercentOf(*line.base, *line.rate);
    }
    return line;
}

// Gives, for each row, the first row of the same document: if rows 1 and 2 are one invoice at two
// rates and row 3 is another, the result is {0, 1, 1, 3}. Entry 0 belongs to the header, and
// exists even for an empty table.
std::vector<int> LibroReader::Documents() const {
    const int rows = table_.RowCount();
    std::vector<int> first(static_cast<std::size_t>(std::max(rows, 1)), 0);
    std::unordered_map<std::string, int> seen;
    seen.reserve(static_cast<std::size_t>(rows));
    std::string key;
    for (int row = 1; row < rows; ++row) {
        first[static_cast<std::size_t>(row)] = row;
        key.clear();
        // The tab after each part keeps neighbouring cells from running together, so "1" and "23"
        // differ from "12" and "3". The leading D or N keeps daily lines apart from the rest.
        const auto part = [&](LibroColumn c) {
            key += Trimmed(c, row);
            key += '\t';
        };
        if (KindOf(row) == LineKind::kDaily) {
            key += 'D';
            part(LibroColumn::kRegistroMaquina);
            part(LibroColumn::kFechaDocumento);
            part(LibroColumn::kNumeroInicial);
            part(LibroColumn::kNumeroFinal);
        } else {
            // Without this, unnumbered rows of one counterpart and type would share a key and pass
            // for a single document.
            if (Trimmed(LibroColumn::kNumeroDocumento, row).empty() &&
                Trimmed(LibroColumn::kNumeroPlanilla, row).empty())
                continue;  // names no document: one of its own
            key += 'N';
            part(LibroColumn::kRifContraparte);
            part(LibroColumn::kTipoDocumento);
            part(LibroColumn::kNumeroDocumento);
            part(LibroColumn::kNumeroPlanilla);
        }
        // try_emplace leaves an existing entry as it is, so at->second is the earliest row with
        // this key whether or not this one was added.
        const auto [at, added] = seen.try_emplace(key, row);
        first[static_cast<std::size_t>(row)] = at->second;
    }
    return first;
}
