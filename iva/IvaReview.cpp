/*
 * Checks a fortnight's table and texts, lists what it finds, and applies the corrections.
 * ReviewIva sets the texts, then has IvaReviewBuilder run Texts, Header and Rows in that order,
 * since the row checks use the fortnight and the column positions found before. Rows goes through
 * the table twice: once to relate lines to one another, once to check them. The findings therefore
 * lie as texts, header, then rows in ascending order, which FindingAtCell relies on.
 * ApplyIvaCorrections takes the correction of a finding, or what the user typed for its index, and
 * changes the table in one batch.
 */
#include "iva/IvaReview.h"

#include <algorithm>
#include <unordered_map>

#include "common/LibreriaGeneral.h"
#include "iva/CertificateNumbers.h"
#include "iva/IvaReviewRules.h"

using namespace iva_rules;

// ---- The review -----------------------------------------------------------------------------------

class IvaReviewBuilder {
  public:
    IvaReviewBuilder(IvaReview& review, const WithholdingsTable& table) : r_(review), table_(table) {}

    // At most one finding comes from the RIF. The check digit is compared only after IsRifText has
    // accepted the text, because rif[9] needs ten characters.
    void Texts() {
        const std::string& rif = r_.texts_.rif;
        if (rif.empty()) {
            Add(IvaReview::kNoRow, -1, IvaCode::kAgentRifEmpty, IvaColumn::kNone);
        } else if (!IsRifText(rif)) {
            Add(IvaReview::kNoRow, -1, IvaCode::kAgentRifFormat, IvaColumn::kNone);
        } else if (rif[9] - '0' != RifCheckDigit(rif)) {
            Add(IvaReview::kNoRow, -1, IvaCode::kAgentRifCheckDigit, IvaColumn::kNone);
        }
        r_.fortnight_ = FortnightOf(r_.texts_);
        // FortnightOf also takes a month of one digit, but the file joins year and month as they
        // are: "2026" and "3" would give "20263". Such a month is reported while fortnight_ stays
        // set, so the rows are still checked against it.
        const bool two_digit_month = r_.texts_.month.size() == 2;
        if (!r_.fortnight_ || !two_digit_month)
            Add(IvaReview::kNoRow, -1, IvaCode::kPeriodFormat, IvaColumn::kNone);
    }

    // The first header with a known name takes the column; a repeated one is reported and not
    // read. Missing columns can only be told after the loop, and they get column -1, as no cell
    // stands for them.
    void Header() {
        r_.columns_.at.fill(-1);
        for (int c = 0; c < table_.ColCount(); ++c) {
            const std::string_view name = table_.Cell(c, 0);
            const IvaColumn column = ColumnNamed(name);
            if (column == IvaColumn::kNone) {
                Add(0, c, IvaCode::kUnknownHeader, Suggested(name));
            } else if (r_.columns_.Has(column)) {
                Add(0, c, IvaCode::kRepeatedHeader, column);
            } else {
                r_.columns_.at[static_cast<std::size_t>(column)] = c;
            }
        }
        for (int i = 0; i < kIvaColumnCount; ++i) {
            const auto column = static_cast<IvaColumn>(i);
            if (!IsOptionalColumn(column) && !r_.columns_.Has(column))
                Add(0, -1, IvaCode::kMissingColumn, column);
        }
    }

    void Rows() {
        // From here on findings belong to data rows; FindingAtCell uses this index to split the
        // list.
        r_.first_cell_ = r_.findings_.size();
        const int rows = table_.RowCount();
        // First pass: what a line's checks need of other lines. A document's lines (one per rate)
        // together make its total; a line's document and rate must not come twice; a certificate
        // number belongs to one supplier.
        // The maps are keyed by a row (the first of its document, line or number) and hash and
        // compare the table's own cells: no key is copied, so a large fortnight costs no allocation
        // per line.
        const auto cells = [this](int row, bool with_rate) {
            // FNV-1a over the trimmed cells. Alicuota comes last in the list, so leaving it out
            // turns a line's key into its document's key. This hash and same must read the same
            // columns with the same trimming, or equal rows could start from different slots and
            // never meet.
            std::uint64_t h = 0xCBF29CE484222325ULL;
            for (IvaColumn c : {IvaColumn::kRifProveedor, IvaColumn::kTipoDocumento,
                                IvaColumn::kNumeroDocumento, IvaColumn::kAlicuota}) {
                if (c == IvaColumn::kAlicuota && !with_rate) break;
                for (char ch : Trimmed(Text(c, row)))
                    h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001B3ULL;
                // An end mark after each cell: without it "12" followed by "3" would hash like "1"
                // followed by "23".
                h = (h ^ 0xFF) * 0x100000001B3ULL;
            }
            // FirstOf uses the low bits alone, so the high ones are mixed into them.
            return static_cast<std::size_t>(h ^ (h >> 29));
        };
        const auto same = [this](int a, int b, bool with_rate) {
            for (IvaColumn c : {IvaColumn::kRifProveedor, IvaColumn::kTipoDocumento,
                                IvaColumn::kNumeroDocumento, IvaColumn::kAlicuota}) {
                if (c == IvaColumn::kAlicuota && !with_rate) break;
                // Text decides, not value: "16" and "16.00" are two different rates here.
                if (Trimmed(Text(c, a)) != Trimmed(Text(c, b))) return false;
            }
            return true;
        };
        const auto number_of = [this](int row) { return Trimmed(Text(IvaColumn::kNumeroComprobante, row)); };
        const auto number_hash = [&](int row) {
            std::uint64_t h = 0xCBF29CE484222325ULL;
            for (char ch : number_of(row)) h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001B3ULL;
            return static_cast<std::size_t>(h ^ (h >> 29));
        };
        // A power of two, so that FirstOf can use a mask instead of a remainder. With 100 rows,
        // header included, the doubling goes 16, 32, 64, 128, 256.
        std::size_t slots = 16;
        while (slots < static_cast<std::size_t>(rows) * 2) slots *= 2;  // at most half full
        std::vector<int> documents(slots), lines(slots), numbers(slots);
        documents_.assign(static_cast<std::size_t>(rows), Document{});
        row_document_.assign(static_cast<std::size_t>(rows), 0);
        first_line_.assign(static_cast<std::size_t>(rows), 0);
        first_number_.assign(static_cast<std::size_t>(rows), 0);
        for (int row = 1; row < rows; ++row) {
            const int first = FirstOf(
                documents, row, [&](int r) { return cells(r, false); },
                [&](int a, int b) { return same(a, b, false); });
            row_document_[static_cast<std::size_t>(row)] = first;
            Document& d = documents_[static_cast<std::size_t>(first)];
            const auto base = ReadAmount(Text(IvaColumn::kBaseImponible, row));
            const auto rate = ReadPercent(Text(IvaColumn::kAlicuota, row));
            const auto exempt = ReadAmount(Text(IvaColumn::kMontoExento, row), 0);
            if (base && rate && exempt) {
                d.taxed += *base + TaxOf(*base, *rate);
                d.exempt_sum += *exempt;
                if (d.lines == 0) d.exempt_first = *exempt;
                d.exempt_same = d.exempt_same && *exempt == d.exempt_first;
            } else {
                // One unreadable line makes the sum incomplete, and Row then no longer accepts a
                // total on the strength of the whole document.
                d.readable = false;
            }
            ++d.lines;
            first_line_[static_cast<std::size_t>(row)] = FirstOf(
                lines, row, [&](int r) { return cells(r, true); },
                [&](int a, int b) { return same(a, b, true); });
            // Rows without a number keep 0, which is no data row, and take no slot.
            if (!number_of(row).empty())
                first_number_[static_cast<std::size_t>(row)] = FirstOf(
                    numbers, row, number_hash, [&](int a, int b) { return number_of(a) == number_of(b); });
        }
        // Runs only after the first pass is complete: the first line of a document needs the sum
        // of lines further down.
        for (int row = 1; row < rows; ++row) Row(row);
    }

  private:
    // The first row equal to row (by same), found in an open-addressed table of rows, or row itself,
    // put in. Rows start at 1, so 0 marks an empty slot; the table is never more than half full.
    template <class Hash, class Same>
    static int FirstOf(std::vector<int>& slots, int row, Hash hash, Same same) {
        const std::size_t mask = slots.size() - 1;
        // Linear probing that wraps at the end of the table. It stops because the table always has
        // an empty slot; a filled slot with another key is only passed over.
        for (std::size_t at = hash(row) & mask;; at = (at + 1) & mask) {
            if (slots[at] == 0) {
                slots[at] = row;
                return row;
            }
            if (same(slots[at], row)) return slots[at];
        }
    }

    struct Document {
        Hundredths taxed = 0;  // sum of base + IVA over its lines
        Hundredths exempt_sum = 0, exempt_first = 0;
        // True while the lines show the same exempt amount, which is then counted once for the
        // document instead of summed.
        bool exempt_same = true;
        bool readable = true;
        int lines = 0;
    };

    void Add(std::uint32_t row, int col, IvaCode code, IvaColumn column, std::uint32_t other = 0,
             Hundredths value = 0) {
        // Findings go in through here, which keeps errors_ in step with findings_.
        r_.findings_.push_back({row, col, code, column, other, Clamped(value)});
        if (KindOf(code) == FindingKind::kError) ++r_.errors_;
    }

    std::string_view Text(IvaColumn c, int row) const {
        return r_.columns_.Has(c) ? table_.Cell(r_.columns_[c], row) : std::string_view();
    }

    // The known name an unknown header means, when it differs only in case, blanks or accents and
    // that name is not taken.
    IvaColumn Suggested(std::string_view name) const {
        const std::string folded = Folded(name);
        for (int i = 0; i < kIvaColumnCount; ++i) {
            const auto column = static_cast<IvaColumn>(i);
            if (Folded(IvaColumnName(column)) == folded) return column;
        }
        return IvaColumn::kNone;
    }

    // The column must exist: for an absent one the position would be -1, which means the whole
    // line. Callers test that first, directly or through a value they could only have read from
    // the column.
    void Cell(int row, IvaColumn column, IvaCode code, std::uint32_t other = 0, Hundredths value = 0) {
        Add(static_cast<std::uint32_t>(row), r_.columns_[column], code, column, other, value);
    }

    // A text field of the file: present when required, ASCII, at most 20 characters.
    bool CheckText(int row, IvaColumn column, bool required) {
        // True means the cell gave no finding and may be checked further; an optional empty cell
        // counts as such. An absent column gives false without a finding, since Header has already
        // reported it if it is required.
        if (!r_.columns_.Has(column)) return false;
        const std::string_view t = Text(column, row);
        if (Trimmed(t).empty()) {
            if (required) Cell(row, column, IvaCode::kEmptyValue);
            return !required;
        }
        if (!IsFieldText(t)) {
            Cell(row, column, IvaCode::kTextForm);
            return false;
        }
        // Bytes are characters at this point, because IsFieldText has let only ASCII through.
        if (t.size() > kLongestText) {
            Cell(row, column, IvaCode::kTextTooLong);
            return false;
        }
        return true;
    }

    // An amount: its value when the cell is clean, nothing after a finding (or for an empty cell
    // that may be empty).
    std::optional<Hundredths> CheckAmount(int row, IvaColumn column, bool may_be_empty) {
        if (!r_.columns_.Has(column)) return std::nullopt;
        const std::string_view t = Text(column, row);
        if (const auto v = ParseHundredths(t)) return v;
        if (Trimmed(t).empty()) {
            if (!may_be_empty) Cell(row, column, IvaCode::kEmptyValue);
            return std::nullopt;
        }
        // An amount with a sure correction reads as the correction leaves it, so that the totals and
        // the checks that need it (the IVA withheld, the document's total) see it now, as the ISLR
        // review's totals do.
        if (Trimmed(t)[0] == '-') {
            Cell(row, column, IvaCode::kAmountNegative);
            // Only type 3 takes the amount without its sign; for other types a minus leaves no
            // value, and the checks that need it are skipped.
            if (RowType(Text(IvaColumn::kTipoDocumento, row)) == 3)
                if (const auto fixed = WithoutSign(t)) return ParseHundredths(*fixed);
        } else if (IsAmbiguousAmountText(t)) {
            Cell(row, column, IvaCode::kAmountAmbiguous);
        } else {
            Cell(row, column, IvaCode::kAmountFormat);
            if (const auto fixed = CorrectedAmount(t)) return ParseHundredths(*fixed);
        }
        return std::nullopt;
    }

    std::optional<Hundredths> CheckRate(int row, IvaColumn column) {
        if (!r_.columns_.Has(column)) return std::nullopt;
        const std::string_view t = Text(column, row);
        const auto v = ParseHundredths(t);
        if (!v) {
            Cell(row, column, Trimmed(t).empty() ? IvaCode::kEmptyValue : IvaCode::kRateFormat);
            return std::nullopt;
        }
        // In hundredths, 10000 is 100.00. A rate above it gives no value, which keeps it out of
        // the IVA and the total.
        if (*v > 10000) {
            Cell(row, column, IvaCode::kRateOver100);
            return std::nullopt;
        }
        return v;
    }

    void Row(int row) {
        // Date: present, real, not after the fortnight's end (an earlier date is a late invoice).
        if (r_.columns_.Has(IvaColumn::kFechaDocumento)) {
            const std::string_view t = Text(IvaColumn::kFechaDocumento, row);
            if (Trimmed(t).empty()) {
                Cell(row, IvaColumn::kFechaDocumento, IvaCode::kEmptyValue);
            } else if (FileDate(t)) {
                // FileDate has read this same text with ReadSheetDate, so d holds a date. The key
                // is the date as a number, 20260320 for 2026-03-20, which makes later days larger.
                const auto d = ReadSheetDate(t);
                if (r_.fortnight_ && (d->year * 100 + d->month) * 100 + d->day > r_.fortnight_->EndKey())
                    Cell(row, IvaColumn::kFechaDocumento, IvaCode::kDateAfterFortnight);
            } else {
                // Read again without blanks, to tell an impossible day such as 31/02/2026 from a
                // text in another form.
                const auto d = ReadSheetDate(Trimmed(t));
                Cell(row, IvaColumn::kFechaDocumento,
                     d && !d->real ? IvaCode::kDateNotReal : IvaCode::kDateFormat);
            }
        }
        // Type and the document it affects.
        const std::string_view type_text = Text(IvaColumn::kTipoDocumento, row);
        const int type = RowType(type_text);
        if (r_.columns_.Has(IvaColumn::kTipoDocumento)) {
            if (Trimmed(type_text).empty()) {
                Cell(row, IvaColumn::kTipoDocumento, IvaCode::kEmptyValue);
            } else if (!IsType(type_text)) {
                // A type that RowType recognizes but IsType refuses is known and wrongly written;
                // 0 means it is not known at all.
                Cell(row, IvaColumn::kTipoDocumento, type ? IvaCode::kTypeFormat : IvaCode::kTypeUnknown);
            } else if (type != 1 && !r_.columns_.Has(IvaColumn::kDocumentoAfectado)) {
                Cell(row, IvaColumn::kTipoDocumento, IvaCode::kAffectedMissing);
            }
        }
        if (r_.columns_.Has(IvaColumn::kDocumentoAfectado)) {
            const std::string_view affected = Trimmed(Text(IvaColumn::kDocumentoAfectado, row));
            const bool none = affected.empty() || affected == "0";
            // A missing reference is reported first; otherwise CheckText looks at the cell's form
            // whatever the type, and only a cell that passes is reported for naming a document on
            // a type 1 line.
            if (type >= 2 && none) {
                Cell(row, IvaColumn::kDocumentoAfectado, IvaCode::kAffectedMissing);
            } else if (CheckText(row, IvaColumn::kDocumentoAfectado, false) && type == 1 && !none) {
                Cell(row, IvaColumn::kDocumentoAfectado, IvaCode::kAffectedOnInvoice);
            }
        }
        // The supplier.
        if (r_.columns_.Has(IvaColumn::kRifProveedor)) {
            const std::string_view rif = Text(IvaColumn::kRifProveedor, row);
            if (rif.empty()) {
                Cell(row, IvaColumn::kRifProveedor, IvaCode::kEmptyValue);
            } else if (!IsRifText(rif)) {
                Cell(row, IvaColumn::kRifProveedor, IvaCode::kRifFormat);
            } else if (rif[9] - '0' != RifCheckDigit(rif)) {
                Cell(row, IvaColumn::kRifProveedor, IvaCode::kRifCheckDigit);
            }
        }
        CheckText(row, IvaColumn::kNumeroDocumento, true);
        if (CheckText(row, IvaColumn::kNumeroControl, true) &&
            !IsControlText(Text(IvaColumn::kNumeroControl, row)))
            Cell(row, IvaColumn::kNumeroControl, IvaCode::kControlFormat);
        CheckText(row, IvaColumn::kNumeroExpediente, false);

        // Figures.
        const auto total = CheckAmount(row, IvaColumn::kMontoTotal, false);
        const auto base = CheckAmount(row, IvaColumn::kBaseImponible, false);
        const auto exempt_cell = CheckAmount(row, IvaColumn::kMontoExento, true);
        // An absent column or a blank cell counts as 0, while an amount that cannot be read leaves
        // exempt without a value and the total unchecked.
        const bool exempt_empty = Trimmed(Text(IvaColumn::kMontoExento, row)).empty();
        const std::optional<Hundredths> exempt = exempt_empty ? std::optional<Hundredths>(0) : exempt_cell;
        auto rate = CheckRate(row, IvaColumn::kAlicuota);
        // An unusual rate is reported but still used in the computations, unlike a percentage
        // other than 75 or 100, which is dropped so that no withheld figure is computed from it.
        if (rate && !IsUsualRate(*rate)) Cell(row, IvaColumn::kAlicuota, IvaCode::kRateUnusual);
        auto percent = CheckRate(row, IvaColumn::kPorcentajeRetencion);
        if (percent && *percent != 7500 && *percent != 10000) {
            Cell(row, IvaColumn::kPorcentajeRetencion, IvaCode::kPercentNotAllowed);
            percent.reset();
        }
        std::optional<Hundredths> withheld;
        const bool given =
            r_.columns_.Has(IvaColumn::kIvaRetenido) && !Trimmed(Text(IvaColumn::kIvaRetenido, row)).empty();
        if (given) withheld = CheckAmount(row, IvaColumn::kIvaRetenido, false);
        if (base && rate && percent) {
            // For base 10.04 at 16 % and 75 % the exact product is 1.2048, so 1.20; stepwise, the
            // IVA is 1.61 and 75 % of it 1.2075, so 1.21. Either passes; 1.22 is reported, with
            // 1.20 as the finding's value.
            const Hundredths computed = WithheldOf(*base, *rate, *percent);
            // The portal's own refusal. The IVA rounded first, then the percentage, is accepted too:
            // both are "to the cent" as the portal words it.
            const Hundredths stepwise = PercentOf(TaxOf(*base, *rate), *percent);
            if (withheld && *withheld != computed && *withheld != stepwise)
                Cell(row, IvaColumn::kIvaRetenido, IvaCode::kWithheldMismatch, 0, computed);
            if (!given) withheld = computed;
        }
        // The document's total, line by line or, for a document of several rates, as a whole.
        if (total && base && rate && exempt) {
            const Hundredths line = *base + TaxOf(*base, *rate) + *exempt;
            const Document& d =
                documents_[static_cast<std::size_t>(row_document_[static_cast<std::size_t>(row)])];
            // Lines of 100.00 at 16 % and 50.00 at 8 % add up to 116.00 + 54.00 = 170.00. An
            // exempt 10.00 on both counts once, giving 180.00; 10.00 on one and 0.00 on the other
            // are summed, to the same 180.00.
            const Hundredths whole = d.taxed + (d.exempt_same ? d.exempt_first : d.exempt_sum);
            const bool line_ok = Distance(*total, line) <= 1;
            // Each line's IVA is rounded on its own, so the tolerance is one cent per line: 2
            // cents for a document of two lines.
            const bool whole_ok = d.lines > 1 && d.readable && Distance(*total, whole) <= d.lines;
            if (!line_ok && !whole_ok)
                Cell(row, IvaColumn::kMontoTotal, IvaCode::kTotalMismatch, 0,
                     d.lines > 1 && d.readable ? whole : line);
        }
        // The certificate's number.
        if (r_.columns_.Has(IvaColumn::kNumeroComprobante)) {
            const std::string_view number = Trimmed(Text(IvaColumn::kNumeroComprobante, row));
            // A later row is compared with the first one that carries its number. Repeating a
            // number is fine within one supplier; the raw cells are compared before SupplierOf,
            // which builds strings only when they differ.
            const int first = first_number_[static_cast<std::size_t>(row)];
            if (number.empty()) {
                // Assigned when the file is made.
            } else if (!IsCertificateNumber(Text(IvaColumn::kNumeroComprobante, row))) {
                Cell(row, IvaColumn::kNumeroComprobante, IvaCode::kCertificateFormat);
            } else if (r_.fortnight_ && number.substr(0, 6) != r_.fortnight_->Periodo()) {
                Cell(row, IvaColumn::kNumeroComprobante, IvaCode::kCertificatePeriod);
            } else if (first != row &&
                       Text(IvaColumn::kRifProveedor, first) != Text(IvaColumn::kRifProveedor, row) &&
                       SupplierOf(first) != SupplierOf(row)) {
                Cell(row, IvaColumn::kNumeroComprobante, IvaCode::kCertificateShared,
                     static_cast<std::uint32_t>(first));
            }
        }
        // Column -1 puts the finding on the whole line, and other names the first row with the
        // same document and rate.
        if (const int first = first_line_[static_cast<std::size_t>(row)]; first != row)
            Add(static_cast<std::uint32_t>(row), -1, IvaCode::kDuplicateLine, IvaColumn::kNone,
                static_cast<std::uint32_t>(first));
    }

    // Goes by the RIF as corrected, so two spellings of one RIF do not count as two suppliers;
    // what has no correction goes by its cleaned text.
    std::string SupplierOf(int row) const {
        const std::string_view rif = Text(IvaColumn::kRifProveedor, row);
        return CorrectedRif(rif).value_or(FieldText(rif));
    }

    IvaReview& r_;
    const WithholdingsTable& table_;
    std::vector<Document> documents_;  // by the document's first row
    std::vector<int> row_document_;    // each row's document: its first row
    std::vector<int> first_line_, first_number_;
};

IvaReview ReviewIva(const WithholdingsTable& table, const IvaTexts& texts) {
    IvaReview review;
    review.texts_ = texts;
    IvaReviewBuilder builder(review, table);
    builder.Texts();
    if (table.RowCount() >= 2) {
        builder.Header();
        builder.Rows();
    } else {
        // With no data rows the header is not checked. The column positions and first_cell_ are
        // still set, so that reading this review works as for any other.
        review.columns_.at.fill(-1);
        review.first_cell_ = review.findings_.size();
    }
    review.totals_ = IvaDeclarationTotals(table);
    return review;
}

// ---- Reading findings -----------------------------------------------------------------------------

std::optional<std::size_t> IvaReview::FindingAtCell(int col, int row) const {
    if (row < 0) return std::nullopt;
    if (row == 0) {
        for (std::size_t i = 0; i < first_cell_; ++i)
            if (findings_[i].row == 0 && findings_[i].col == col) return i;
        return std::nullopt;
    }
    const auto r = static_cast<std::uint32_t>(row);
    // The binary search needs ascending rows. Rows adds findings row by row, so that holds from
    // first_cell_ on, but not for the part before it.
    auto it = std::lower_bound(findings_.begin() + static_cast<std::ptrdiff_t>(first_cell_), findings_.end(),
                               r, [](const Finding& f, std::uint32_t value) { return f.row < value; });
    std::optional<std::size_t> whole_line;
    for (; it != findings_.end() && it->row == r; ++it) {
        const auto index = static_cast<std::size_t>(it - findings_.begin());
        if (it->col < 0) {
            // Kept as the answer only if the cell has no finding of its own.
            whole_line = index;
        } else if (it->col == col) {
            return index;
        }
    }
    return whole_line;
}

// ---- Corrections ----------------------------------------------------------------------------------

std::size_t ApplyIvaCorrections(const IvaReview& review, WithholdingsTable& table, IvaTexts& texts,
                                const std::map<std::size_t, std::string>& typed) {
    // Edits are gathered first and written after the loop, so that Describe reads every finding
    // against the table as it was reviewed.
    std::vector<WithholdingsTable::CellEdit> edits;
    IvaTexts fixed = texts;
    std::size_t applied = 0;
    for (std::size_t i = 0; i < review.Count(); ++i) {
        FindingText f = review.Describe(table, i);
        const auto typed_here = typed.find(i);
        const bool by_hand = typed_here != typed.end();
        if (by_hand) {
            // What the user typed stands for the correction; a correction cleared by hand, for none.
            if (typed_here->second.empty()) continue;
            f.correction = typed_here->second;
        }
        if (!f.correction) continue;
        if (f.row == 0 && f.column == kAgentRifColumn) {
            fixed.rif = std::move(*f.correction);
        } else if (f.row == 0 && f.column == kPeriodColumn) {
            // A period typed by hand is AAAAMM whole; the offered one keeps the year as it is.
            const std::size_t split =
                by_hand ? std::min<std::size_t>(4, f.correction->size()) : texts.year.size();
            // "202603" typed by hand gives year 2026 and month 03. The limit in split keeps substr
            // valid for a shorter text: "20" gives year 20 and an empty month.
            if (by_hand) fixed.year = f.correction->substr(0, split);
            fixed.month = f.correction->substr(split);
        } else if (f.col >= 0 && f.row >= 1) {
            // A described row counts from 1, so 1 is the header and becomes table row 0.
            edits.push_back({f.col, f.row - 1, std::move(*f.correction)});
        } else {
            continue;  // about no cell (a missing column): nothing typed there can be written
        }
        ++applied;
    }
    // Findings within a row follow the order of the checks, not of the columns, so the edits are
    // sorted by row and column before they go to the table.
    std::sort(edits.begin(), edits.end(),
              [](const auto& a, const auto& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    table.ReplaceCells(edits);
    texts = std::move(fixed);
    return applied;
}
