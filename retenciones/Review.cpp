#include "retenciones/Review.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "common/LibreriaGeneral.h"
#include "common/UserError.h"
#include "retenciones/ConceptTable.h"
#include "retenciones/RelationFile.h"
#include "retenciones/ReviewRules.h"

using namespace review_rules;

namespace {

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

FindingKind KindOf(FindingCode code) {
    switch (code) {
        // Only what the portal may still take: every element is mandatory, once, in the schema's
        // order, inside a relation with an agent and at least one withholding.
        case FindingCode::kAgentRifCheckDigit:
        case FindingCode::kRepeatsNotChecked:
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
                return code == 0 || IsUsualRate(code, *rate) ? kNoFinding : FindingCode::kRateUnusual;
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

// ---- Corrections ----------------------------------------------------------------------------------

std::vector<int> SchemaColumnOrder(const WithholdingsTable& table) {
    std::vector<int> order;
    std::vector<bool> placed(static_cast<std::size_t>(table.ColCount()), false);
    for (const std::string_view name : kFieldNames) {
        for (int c = 0; c < table.ColCount(); ++c) {
            if (table.Cell(c, 0) == name) {
                order.push_back(c);
                placed[static_cast<std::size_t>(c)] = true;
                break;
            }
        }
    }
    for (int c = 0; c < table.ColCount(); ++c)
        if (!placed[static_cast<std::size_t>(c)]) order.push_back(c);
    return order;
}

namespace {

// The table with its columns in the order given, every cell with its row.
WithholdingsTable WithColumnsIn(const WithholdingsTable& table, const std::vector<int>& order) {
    WithholdingsTable::Builder builder;
    for (int r = 0; r < table.RowCount(); ++r) {
        for (const int c : order) builder.AppendCell(table.Cell(c, r));
        builder.EndRow();
    }
    return builder.Finish();
}

}  // namespace

std::size_t ApplyCorrections(const Review& review, WithholdingsTable& table, RelationTexts& texts,
                             const std::map<std::size_t, std::string>& typed) {
    std::vector<WithholdingsTable::CellEdit> edits;
    std::string rif = texts.rif, year = texts.year, month = texts.month;
    std::size_t applied = 0;
    bool reorder = false;
    for (std::size_t i = 0; i < review.Count(); ++i) {
        FindingText f = review.Describe(table, i);
        const auto typed_here = typed.find(i);
        const bool by_hand = typed_here != typed.end() && f.code != FindingCode::kOutOfOrder;
        if (by_hand) {
            // What the user typed stands for the correction; a correction cleared by hand, for none.
            if (typed_here->second.empty()) continue;
            f.correction = typed_here->second;
        }
        if (!f.correction) continue;
        if (f.code == FindingCode::kOutOfOrder) {
            reorder = true;  // once the cells hold their corrections, whatever the columns' names become
        } else if (f.column == kAgentRifColumn && f.row == 0) {
            rif = std::move(*f.correction);
        } else if (f.column == kPeriodColumn && f.row == 0) {
            // A period typed by hand is AAAAMM whole; the offered one keeps the year as it is.
            const std::size_t split =
                by_hand ? std::min<std::size_t>(4, f.correction->size()) : texts.year.size();
            if (by_hand) year = f.correction->substr(0, split);
            month = f.correction->substr(split);
        } else if (f.col >= 0 && f.row >= 1) {
            edits.push_back({f.col, f.row - 1, std::move(*f.correction)});
        } else {
            continue;  // about no cell: nothing typed there can be written
        }
        ++applied;
    }
    std::sort(edits.begin(), edits.end(),
              [](const auto& a, const auto& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    table.ReplaceCells(edits);
    if (reorder) table = WithColumnsIn(table, SchemaColumnOrder(table));
    texts.rif = std::move(rif);
    texts.year = std::move(year);
    texts.month = std::move(month);
    return applied;
}
