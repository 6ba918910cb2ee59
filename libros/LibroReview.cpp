/*
 * Checks a purchase or sales book rule by rule and gathers what it finds, then writes corrections
 * back on request. ReviewLibro drives LibroReviewBuilder through the texts, which give the month
 * that dates are held against, then the header, then the rows. Rows are read in one pass that sums
 * each document and marks repeated lines, and judged in a second, since a total may cover several
 * lines. Row findings are appended in ascending row order after those on the texts and the header,
 * and FindingAtCell needs that order for its binary search.
 */
#include "libros/LibroReview.h"

#include <algorithm>
#include <unordered_map>

#include "common/LibreriaGeneral.h"
#include "fiscal/Dates.h"
#include "fiscal/Rif.h"
#include "libros/LibroReader.h"
#include "libros/LibroReviewRules.h"

using namespace libro_rules;

// A code not listed here is an error, so a new aviso has to be added to the list. Both KindAt and
// the builder's error count go through this function, which keeps them in agreement.
FindingKind KindOf(LibroCode code) {
    switch (code) {
        case LibroCode::kCompanyRifCheckDigit:
        case LibroCode::kUnknownHeader:
        case LibroCode::kOtherBookHeader:
        case LibroCode::kRifCheckDigit:
        case LibroCode::kDateLate:
        case LibroCode::kAffectedOnInvoice:
        case LibroCode::kRateUnusual:
        case LibroCode::kWithheldWithoutCertificate:
        case LibroCode::kCertificateFormat:
        case LibroCode::kCertificateOtherMonth:
            return FindingKind::kAviso;
        default:
            return FindingKind::kError;
    }
}

// Fills one LibroReview, writing its private members as a friend. Call Texts, then Header, then
// Rows: Rows needs the month key that Texts sets, and records where the findings on texts and
// header end.
class LibroReviewBuilder {
  public:
    LibroReviewBuilder(LibroReview& review, const WithholdingsTable& table)
        : r_(review), table_(table), reader_(table, review.texts_.kind), kind_(review.texts_.kind) {}

    // Findings on the texts carry kNoRow, which keeps them apart from those on header row 0. The
    // check digit is compared after the format passes, so rif[9] is read on a text already known
    // to have the form of a RIF.
    void Texts() {
        const std::string& rif = r_.texts_.rif;
        if (rif.empty()) {
            Add(LibroReview::kNoRow, -1, LibroCode::kCompanyRifEmpty, LibroColumn::kNone);
        } else if (!IsRifText(rif)) {
            Add(LibroReview::kNoRow, -1, LibroCode::kCompanyRifFormat, LibroColumn::kNone);
        } else if (rif[9] - '0' != RifCheckDigit(rif)) {
            Add(LibroReview::kNoRow, -1, LibroCode::kCompanyRifCheckDigit, LibroColumn::kNone);
        }
        // A month key of 0 means the period does not read; the date rules below then skip their
        // comparison with the month instead of reporting every line.
        month_key_ = MonthKey(r_.texts_);
        if (month_key_ == 0) Add(LibroReview::kNoRow, -1, LibroCode::kPeriodFormat, LibroColumn::kNone);
    }

    // A header the book does not know is looked up among the other book's names first, and failing
    // that gets a suggestion that may be kNone. Missing columns are reported here once, with
    // column -1, so the row checks can pass over an absent column in silence.
    void Header() {
        std::array<bool, kLibroColumnCount> seen{};
        const BookKind other = kind_ == BookKind::kCompras ? BookKind::kVentas : BookKind::kCompras;
        for (int c = 0; c < table_.ColCount(); ++c) {
            const std::string_view name = table_.Cell(c, 0);
            const LibroColumn column = LibroColumnNamed(kind_, name);
            if (column == LibroColumn::kNone) {
                const LibroColumn theirs = LibroColumnNamed(other, name);
                if (theirs != LibroColumn::kNone) {
                    Add(0, c, LibroCode::kOtherBookHeader, theirs);
                } else {
                    Add(0, c, LibroCode::kUnknownHeader, Suggested(name));
                }
            } else if (seen[static_cast<std::size_t>(column)]) {
                // The first header with a given name is the one marked as seen; each later one
                // with the same name gets the finding.
                Add(0, c, LibroCode::kRepeatedHeader, column);
            } else {
                seen[static_cast<std::size_t>(column)] = true;
            }
        }
        for (int i = 0; i < kLibroColumnCount; ++i) {
            const auto column = static_cast<LibroColumn>(i);
            if (!IsOptionalColumn(kind_, column) && !Has(column))
                Add(0, -1, LibroCode::kMissingColumn, column);
        }
    }

    // All per-row vectors are sized to the table's row count and indexed by table row, so element
    // 0, the header's, goes unused.
    void Rows() {
        r_.first_cell_ = r_.findings_.size();
        const int rows = table_.RowCount();
        documents_ = reader_.Documents();
        lines_.resize(static_cast<std::size_t>(rows));
        docs_.assign(static_cast<std::size_t>(rows), Document{});
        first_line_.assign(static_cast<std::size_t>(rows), 0);
        std::unordered_map<std::string, int> by_rate;
        std::string key;
        for (int row = 1; row < rows; ++row) {
            const LibroLine& line = lines_[static_cast<std::size_t>(row)] = reader_.Read(row);
            const int first = documents_[static_cast<std::size_t>(row)];
            Document& d = docs_[static_cast<std::size_t>(first)];
            if (line.total && line.base && line.tax && line.exento && line.exonerado && line.no_sujeto &&
                line.sin_derecho) {
                d.taxed += *line.base + *line.tax;
                for (std::size_t i = 0; i < d.untaxed.size(); ++i) d.untaxed[i].Add(Untaxed(line, i));
            } else {
                // One unreadable line spoils the sum of the whole document, so Total then falls
                // back on each line's own figures.
                d.readable = false;
            }
            ++d.lines;
            // A document's line per rate comes once.
            key = std::to_string(first);
            // The key joins the document's first row and the rate's text. Two lines of document 5
            // at "16" share a key; try_emplace keeps the row stored first, so the second line gets
            // 5 in first_line_, while a line that repeats nothing gets its own row.
            key += '\t';
            key += reader_.Trimmed(LibroColumn::kAlicuota, row);
            first_line_[static_cast<std::size_t>(row)] = by_rate.try_emplace(key, row).first->second;
        }
        // Needs lines_ filled, and must run before the second pass, where Daily reads the overlaps
        // it finds.
        DailyNumbers();
        for (int row = 1; row < rows; ++row) Row(row);
    }

  private:
    // An untaxed amount over a document's lines, which may be repeated whole on each line or split
    // among them. Equal values on all lines count once, otherwise they are added: 50,00 and 50,00
    // give 50,00, while 30,00 and 20,00 also give 50,00.
    struct Repeated {
        Hundredths first = 0, sum = 0;
        bool same = true;
        int lines = 0;
        void Add(Hundredths v) {
            // The first value is stored before the comparison, so it always equals itself and same
            // can turn false from the second line on.
            if (lines++ == 0) first = v;
            same = same && v == first;
            sum += v;
        }
        Hundredths Value() const { return same ? first : sum; }
    };
    // What the lines of one document add up to. Base and tax differ by rate and are simply summed;
    // the four untaxed amounts may be repeated on each line, hence Repeated.
    struct Document {
        Hundredths taxed = 0;
        std::array<Repeated, 4> untaxed;
        bool readable = true;
        int lines = 0;
    };

    // The index follows the order of Document's untaxed array. The amounts must hold values: Rows
    // tests all four before calling.
    static Hundredths Untaxed(const LibroLine& line, std::size_t i) {
        switch (i) {
            case 0:
                return *line.exento;
            case 1:
                return *line.exonerado;
            case 2:
                return *line.no_sujeto;
            default:
                return *line.sin_derecho;
        }
    }

    bool Has(LibroColumn c) const { return reader_.Columns().Has(c); }
    std::string_view Text(LibroColumn c, int row) const { return reader_.Text(c, row); }
    std::string_view Trim(LibroColumn c, int row) const { return reader_.Trimmed(c, row); }

    // Every finding enters through here, so the error count stays in step with the list. It does
    // not look for an earlier finding on the same cell; Cell does that.
    void Add(std::uint32_t row, int col, LibroCode code, LibroColumn column, std::uint32_t other = 0,
             Hundredths value = 0) {
        r_.findings_.push_back({row, col, code, column, other, Clamped(value)});
        if (KindOf(code) == FindingKind::kError) ++r_.errors_;
    }

    // The first finding on a cell wins: a later rule leaves a cell with one alone.
    void Cell(int row, LibroColumn column, LibroCode code, std::uint32_t other = 0, Hundredths value = 0) {
        if (!Has(column)) return;
        const int col = reader_.Columns()[column];
        // The findings of the row being checked are the last in the list, so walking back until
        // another row appears covers them all. This makes the order of the checks in Row decide
        // which finding a cell keeps.
        for (auto it = r_.findings_.rbegin();
             it != r_.findings_.rend() && it->row == static_cast<std::uint32_t>(row); ++it)
            if (it->col == col) return;
        Add(static_cast<std::uint32_t>(row), col, code, column, other, value);
    }

    // Compares folded forms, so it finds a header that differs from a known name just in what
    // Folded evens out.
    LibroColumn Suggested(std::string_view name) const {
        const std::string folded = Folded(name);
        for (int i = 0; i < kLibroColumnCount; ++i) {
            const auto column = static_cast<LibroColumn>(i);
            const std::string_view known = LibroColumnName(kind_, column);
            if (!known.empty() && Folded(known) == folded) return column;
        }
        return LibroColumn::kNone;
    }

    // A required value: present, or a finding.
    bool Required(int row, LibroColumn column) {
        // An absent column returns false without a finding, since Header has already judged it.
        // Callers take false as the sign to skip further checks on the value.
        if (!Has(column)) return false;
        if (!Trim(column, row).empty()) return true;
        Cell(row, column, LibroCode::kEmptyValue);
        return false;
    }

    // A date: its AAAAMMDD when it reads, after a finding when it does not.
    int CheckDate(int row, LibroColumn column) {
        const std::string_view t = Text(column, row);
        // The strict test takes the cell as it stands, blanks included; the looser reading below
        // works on the trimmed text.
        if (IsStrictDate(t)) return DateKey(t);
        const auto d = ReadSheetDate(Trim(column, row));
        Cell(row, column, d && !d->real ? LibroCode::kDateNotReal : LibroCode::kDateFormat);
        // A real date written in another form still returns its key, so the month can be compared.
        // Any month finding that follows is dropped by Cell, because the cell already has its
        // format finding.
        return d && d->real ? DateKey(Trim(column, row)) : 0;
    }

    // When the RIF is not required an empty cell passes, but one that is filled in is checked all
    // the same.
    void CheckRif(int row, bool required) {
        const std::string_view rif = Text(LibroColumn::kRifContraparte, row);
        if (Trim(LibroColumn::kRifContraparte, row).empty()) {
            if (required) Required(row, LibroColumn::kRifContraparte);
        } else if (!IsRifText(rif)) {
            Cell(row, LibroColumn::kRifContraparte, LibroCode::kRifFormat);
        } else if (rif[9] - '0' != RifCheckDigit(rif)) {
            Cell(row, LibroColumn::kRifContraparte, LibroCode::kRifCheckDigit);
        }
    }

    // Text that parses, or an empty cell, passes. The minus sign is tested before ambiguity, so
    // text that does not parse and begins with "-" is reported as negative whatever else is odd
    // about it.
    void CheckAmount(int row, LibroColumn column, bool credit_note) {
        if (!Has(column)) return;
        const std::string_view t = Text(column, row);
        if (ParseHundredths(t) || Trim(column, row).empty()) return;
        if (Trim(column, row)[0] == '-') {
            Cell(row, column, LibroCode::kAmountNegative);
        } else if (IsAmbiguousAmountText(t)) {
            Cell(row, column, LibroCode::kAmountAmbiguous);
        } else {
            Cell(row, column, LibroCode::kAmountFormat);
        }
        (void)credit_note;
    }

    // Each machine's or receipt book's day: its first and last numbers, to find a day whose numbers
    // begin at or before the last one of the day before.
    void DailyNumbers() {
        if (kind_ != BookKind::kVentas) return;
        struct Day {
            unsigned long long first = ~0ULL, last = 0;
            int row = 0;  // the day's first line
        };
        // The inner map is ordered by AAAAMMDD, so the entry before a day is the machine's
        // previous day with usable numbers, not necessarily the previous calendar day.
        std::map<std::string, std::map<int, Day>> machines;
        for (int row = 1; row < table_.RowCount(); ++row) {
            if (lines_[static_cast<std::size_t>(row)].kind != LineKind::kDaily) continue;
            const auto first = Number(Trim(LibroColumn::kNumeroInicial, row));
            const auto last = Number(Trim(LibroColumn::kNumeroFinal, row));
            const int date = DateKey(Text(LibroColumn::kFechaDocumento, row));
            // A range that does not read or runs backwards is left out, so that it cannot make the
            // following day look overlapped.
            if (!first || !last || *first > *last || date == 0) continue;
            Day& day = machines[std::string(Trim(LibroColumn::kRegistroMaquina, row))][date];
            // Rows come in ascending order, so the first one stored is the day's first line. Row 0
            // is the header, which lets 0 stand for "not set yet".
            if (day.row == 0) day.row = row;
            day.first = std::min(day.first, *first);
            day.last = std::max(day.last, *last);
        }
        overlaps_.assign(static_cast<std::size_t>(table_.RowCount()), 0);
        for (int row = 1; row < table_.RowCount(); ++row) {
            if (lines_[static_cast<std::size_t>(row)].kind != LineKind::kDaily) continue;
            const auto first = Number(Trim(LibroColumn::kNumeroInicial, row));
            const int date = DateKey(Text(LibroColumn::kFechaDocumento, row));
            const auto machine = machines.find(std::string(Trim(LibroColumn::kRegistroMaquina, row)));
            if (!first || date == 0 || machine == machines.end()) continue;
            const auto day = machine->second.find(date);
            // No entry means that none of the day's lines had usable numbers; the first entry has
            // no earlier day to compare with.
            if (day == machine->second.end() || day == machine->second.begin()) continue;
            const Day& before = std::prev(day)->second;
            // If the day before ended at 50, a line starting at 50 overlaps and one starting at 51
            // does not.
            if (*first <= before.last) overlaps_[static_cast<std::size_t>(row)] = before.row;
        }
    }

    // Runs the rules on one line in a fixed order. As a cell keeps its first finding, moving a
    // check changes which problem is reported.
    void Row(int row) {
        const LibroLine& line = lines_[static_cast<std::size_t>(row)];
        const bool annulled = line.Annulled();
        const bool daily = line.kind == LineKind::kDaily;
        const bool import = line.kind == LineKind::kImport;
        // The date: in the book's month; a purchase of an earlier month may come late.
        if (Required(row, LibroColumn::kFechaDocumento)) {
            const int date = CheckDate(row, LibroColumn::kFechaDocumento);
            if (date != 0 && month_key_ != 0) {
                // Dropping the day leaves AAAAMM: 20240315 / 100 is 202403, directly comparable
                // with the month key.
                if (date / 100 > month_key_) {
                    Cell(row, LibroColumn::kFechaDocumento, LibroCode::kDateAfterMonth);
                } else if (date / 100 < month_key_) {
                    // In purchases an earlier month is an aviso; in sales it is an error.
                    Cell(row, LibroColumn::kFechaDocumento,
                         kind_ == BookKind::kCompras ? LibroCode::kDateLate : LibroCode::kDateBeforeMonth);
                }
            }
        }
        // Types.
        if (Required(row, LibroColumn::kTipoDocumento)) {
            // Compared untrimmed, so "1" is a format finding although its type reads as 1; a type
            // of 0 means nothing could be made of the text.
            const std::string_view t = Text(LibroColumn::kTipoDocumento, row);
            if (t != "01" && t != "02" && t != "03")
                Cell(row, LibroColumn::kTipoDocumento,
                     line.type ? LibroCode::kTypeFormat : LibroCode::kTypeUnknown);
            else if (line.type >= 2 && !Has(LibroColumn::kDocumentoAfectado))
                Cell(row, LibroColumn::kTipoDocumento, LibroCode::kAffectedMissing);
        }
        // An empty transaction cell counts as a plain record and needs no finding.
        if (!Trim(LibroColumn::kTipoTransaccion, row).empty()) {
            if (line.transaction == 0) {
                Cell(row, LibroColumn::kTipoTransaccion, LibroCode::kTransactionUnknown);
            } else if (Text(LibroColumn::kTipoTransaccion, row) != TransactionText(line.transaction)) {
                Cell(row, LibroColumn::kTipoTransaccion, LibroCode::kTransactionFormat);
            }
        }
        if (Has(LibroColumn::kDocumentoAfectado)) {
            const std::string_view affected = Trim(LibroColumn::kDocumentoAfectado, row);
            // A "0" is taken as no affected document, so it is reported on a note and accepted on
            // an invoice. When the column itself is absent, the type cell above carries the
            // finding for a note.
            const bool none = affected.empty() || affected == "0";
            if (line.type >= 2 && none) {
                Cell(row, LibroColumn::kDocumentoAfectado, LibroCode::kAffectedMissing);
            } else if (line.type == 1 && !none) {
                Cell(row, LibroColumn::kDocumentoAfectado, LibroCode::kAffectedOnInvoice);
            }
        }
        // Who and which document. An import or an export names its declaration instead; a day's line, its
        // numbers; an annulled document, only itself.
        CheckRif(row, !import && !daily && !annulled && line.kind != LineKind::kExport);
        if (!daily && !annulled) Required(row, LibroColumn::kNombreContraparte);
        if (!daily) Required(row, LibroColumn::kNumeroDocumento);
        if (!daily && !import && !annulled) Required(row, LibroColumn::kNumeroControl);
        // The declaration's date is checked for form alone; its month is not compared with the
        // book's.
        if (import && Required(row, LibroColumn::kFechaPlanilla)) CheckDate(row, LibroColumn::kFechaPlanilla);
        if (line.kind == LineKind::kExport) Required(row, LibroColumn::kNumeroDeclaracionExportacion);
        if (daily) Daily(row);

        // Figures.
        const bool credit_note = line.type == 3;
        Required(row, LibroColumn::kMontoTotal);
        for (LibroColumn c :
             {LibroColumn::kMontoTotal, LibroColumn::kMontoExento, LibroColumn::kMontoExonerado,
              LibroColumn::kMontoNoSujeto, LibroColumn::kMontoSinDerecho, LibroColumn::kBaseImponible,
              LibroColumn::kImpuesto, LibroColumn::kIvaRetenido, LibroColumn::kValorFob})
            CheckAmount(row, c, credit_note);
        // Plain text above 10000 hundredths, that is 100,00, is over the limit. Text that is not
        // plain gets a format finding when it reads as a rate or cannot be corrected at all; if it
        // can be corrected but still gives no rate, as "160 %" would, it is over 100.
        if (Has(LibroColumn::kAlicuota)) {
            const std::string_view t = Text(LibroColumn::kAlicuota, row);
            const auto plain = ParseHundredths(t);
            if (!Trim(LibroColumn::kAlicuota, row).empty() && !plain) {
                Cell(row, LibroColumn::kAlicuota,
                     line.rate || !CorrectedPercent(t) ? LibroCode::kRateFormat : LibroCode::kRateOver100);
            } else if (plain && *plain > 10000) {
                Cell(row, LibroColumn::kAlicuota, LibroCode::kRateOver100);
            }
            if (line.rate && *line.rate > 0 && !IsUsualRate(*line.rate))
                Cell(row, LibroColumn::kAlicuota, LibroCode::kRateUnusual);
            // An empty rate reads as 0, so a base without a rate is caught here; exports are
            // exempt from the rule.
            if (line.rate && *line.rate == 0 && line.base && *line.base != 0 &&
                line.kind != LineKind::kExport)
                Cell(row, LibroColumn::kAlicuota, LibroCode::kRateMissing);
        }
        // An annulled line should carry no amounts, so tax and total are not compared. Signs are
        // allowed when reading, so a negative amount counts as well, and the search stops at the
        // first amount that is not zero.
        if (annulled) {
            for (LibroColumn c :
                 {LibroColumn::kMontoTotal, LibroColumn::kBaseImponible, LibroColumn::kImpuesto,
                  LibroColumn::kMontoExento, LibroColumn::kMontoExonerado, LibroColumn::kMontoNoSujeto,
                  LibroColumn::kMontoSinDerecho, LibroColumn::kIvaRetenido, LibroColumn::kValorFob}) {
                const auto v = ReadBookAmount(Text(c, row), true, 0);
                if (v && *v != 0) {
                    Cell(row, c, LibroCode::kAnnulledWithAmounts);
                    break;
                }
            }
        } else {
            // A tax the reader computed itself would agree by construction, so only a given one is
            // compared. No tolerance applies: 1.000,00 at 16 % expects 160,00, and 159,99 is a
            // mismatch that carries 160,00 as the expected value.
            if (line.tax_given && line.tax && line.base && line.rate) {
                const Hundredths computed = PercentOf(*line.base, *line.rate);
                if (*line.tax != computed)
                    Cell(row, LibroColumn::kImpuesto, LibroCode::kTaxMismatch, 0, computed);
            }
            Total(row, line);
        }
        Withholding(row, line);
        // Goes through Add with column -1 because it concerns the whole line, so it stands beside
        // any findings on the line's cells. The earlier row travels in other.
        if (const int first = first_line_[static_cast<std::size_t>(row)]; first != row)
            Add(static_cast<std::uint32_t>(row), -1, LibroCode::kDuplicateLine, LibroColumn::kNone,
                static_cast<std::uint32_t>(first));
    }

    // The format is judged where a value is present, so an empty number gets one finding. A
    // reversed range is reported on the last number, an overlap on the first.
    void Daily(int row) {
        const bool first_ok = Required(row, LibroColumn::kNumeroInicial);
        const bool last_ok = Required(row, LibroColumn::kNumeroFinal);
        const auto first = Number(Trim(LibroColumn::kNumeroInicial, row));
        const auto last = Number(Trim(LibroColumn::kNumeroFinal, row));
        if (first_ok && !first) Cell(row, LibroColumn::kNumeroInicial, LibroCode::kNumberFormat);
        if (last_ok && !last) Cell(row, LibroColumn::kNumeroFinal, LibroCode::kNumberFormat);
        if (first && last && *first > *last)
            Cell(row, LibroColumn::kNumeroFinal, LibroCode::kNumbersReversed);
        if (const int before = overlaps_[static_cast<std::size_t>(row)])
            Cell(row, LibroColumn::kNumeroInicial, LibroCode::kNumbersOverlap,
                 static_cast<std::uint32_t>(before));
    }

    // The document's total: the line's own figures or, for a document of several rates, all of them.
    void Total(int row, const LibroLine& line) {
        if (!line.total || !line.base || !line.tax) return;
        const Hundredths own = *line.base + *line.tax + line.ExemptAmounts();
        const Document& d = docs_[static_cast<std::size_t>(documents_[static_cast<std::size_t>(row)])];
        Hundredths whole = d.taxed;
        for (const Repeated& r : d.untaxed) whole += r.Value();
        const bool line_ok = Distance(*line.total, own) <= 1;
        // The margin is one hundredth for each line summed, so rounding on a document of three
        // lines may shift its total by up to 0,03.
        const bool whole_ok = d.lines > 1 && d.readable && Distance(*line.total, whole) <= d.lines;
        if (!line_ok && !whole_ok)
            Cell(row, LibroColumn::kMontoTotal, LibroCode::kTotalMismatch, 0,
                 d.lines > 1 && d.readable ? whole : own);
    }

    // Runs on annulled lines too. A certificate's date is checked for form in both books, but its
    // month is compared with the book's in sales alone.
    void Withholding(int row, const LibroLine& line) {
        const std::string_view number = Trim(LibroColumn::kNumeroComprobante, row);
        if (line.withheld && *line.withheld != 0 && number.empty() && Has(LibroColumn::kIvaRetenido))
            Cell(row, LibroColumn::kIvaRetenido, LibroCode::kWithheldWithoutCertificate);
        if (!number.empty() && !IsCertificateNumber(number))
            Cell(row, LibroColumn::kNumeroComprobante, LibroCode::kCertificateFormat);
        if (!Trim(LibroColumn::kFechaComprobante, row).empty()) {
            const int date = CheckDate(row, LibroColumn::kFechaComprobante);
            if (kind_ == BookKind::kVentas && date != 0 && month_key_ != 0 && date / 100 != month_key_)
                Cell(row, LibroColumn::kFechaComprobante, LibroCode::kCertificateOtherMonth);
        }
    }

    LibroReview& r_;
    const WithholdingsTable& table_;
    LibroReader reader_;
    BookKind kind_;
    int month_key_ = 0;  // AAAAMM
    std::vector<LibroLine> lines_;
    std::vector<int> documents_;  // each row's document: its first row
    std::vector<Document> docs_;  // by the document's first row
    // Per row, the first row with the same document and rate; the row itself when it is no repeat.
    std::vector<int> first_line_;
    std::vector<int> overlaps_;  // per row, the first line of the day before it overlaps; 0 for none
};

LibroReview ReviewLibro(const WithholdingsTable& table, const LibroTexts& texts) {
    LibroReview review;
    // Must be set before the builder is made, since its constructor takes the kind of book from
    // here.
    review.texts_ = texts;
    LibroReviewBuilder builder(review, table);
    builder.Texts();
    if (table.RowCount() >= 2) {
        builder.Header();
        builder.Rows();
    } else {
        // With no data rows the header is not checked either. The mark is placed at the end of the
        // list, so FindingAtCell searches an empty range for any row.
        review.first_cell_ = review.findings_.size();
    }
    const int key = MonthKey(texts);
    // The key splits back into year and month: 202403 gives 2024 and 3. A period that does not
    // read gives 0 and 0.
    review.totals_ = LibroTotals(table, texts.kind, key / 100, key % 100);
    return review;
}

// A finding on the cell itself wins over one on the whole line, which is returned for any other
// column of that row.
std::optional<std::size_t> LibroReview::FindingAtCell(int col, int row) const {
    if (row < 0) return std::nullopt;
    if (row == 0) {
        // Findings on the texts lie in this same range but carry kNoRow, so the test for row 0
        // passes over them.
        for (std::size_t i = 0; i < first_cell_; ++i)
            if (findings_[i].row == 0 && findings_[i].col == col) return i;
        return std::nullopt;
    }
    const auto r = static_cast<std::uint32_t>(row);
    // The search starts at first_cell_ because the findings before it, with kNoRow and 0, would
    // break the ascending order that lower_bound needs.
    auto it = std::lower_bound(findings_.begin() + static_cast<std::ptrdiff_t>(first_cell_), findings_.end(),
                               r, [](const Finding& f, std::uint32_t value) { return f.row < value; });
    std::optional<std::size_t> whole_line;
    for (; it != findings_.end() && it->row == r; ++it) {
        const auto index = static_cast<std::size_t>(it - findings_.begin());
        if (it->col < 0) {
            whole_line = index;
        } else if (it->col == col) {
            return index;
        }
    }
    return whole_line;
}

// Gathers all edits first and writes them at the end, so that Describe reads the table as it was
// reviewed for every finding.
std::size_t ApplyLibroCorrections(const LibroReview& review, WithholdingsTable& table, LibroTexts& texts,
                                  const std::map<std::size_t, std::string>& typed) {
    std::vector<WithholdingsTable::CellEdit> edits;
    LibroTexts fixed = texts;
    std::size_t applied = 0;
    for (std::size_t i = 0; i < review.Count(); ++i) {
        FindingText f = review.Describe(table, i);
        const auto typed_here = typed.find(i);
        if (typed_here != typed.end()) {
            // An empty typed text drops even the correction the review proposes; any other text
            // replaces it.
            if (typed_here->second.empty()) continue;
            f.correction = typed_here->second;
        }
        if (!f.correction) continue;
        if (f.row == 0 && f.column == kAgentRifColumn) {
            fixed.rif = std::move(*f.correction);
        } else if (f.col >= 0 && f.row >= 1) {
            // CellEdit counts rows from one lower than the finding does, so row 1 of the finding
            // becomes 0.
            edits.push_back({f.col, f.row - 1, std::move(*f.correction)});
        } else {
            continue;  // about no cell: nothing typed there can be written
        }
        ++applied;
    }
    // Within a row the findings follow the order of the rules, not of the columns, so they are
    // sorted before being handed over.
    std::sort(edits.begin(), edits.end(),
              [](const auto& a, const auto& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    // The table goes first because ReplaceCells may throw; the texts are assigned after it, so a
    // failure leaves them as they were.
    table.ReplaceCells(edits);
    texts = std::move(fixed);
    return applied;
}
