#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/Decimal.h"
#include "tabla/Findings.h"
#include "tabla/WithholdingsTable.h"

// The review before export: what the tax authority's portal would refuse (errors) and what is
// likely wrong (avisos) in a relation, with the corrections that keep each value, and the totals.
// It never changes the table or refuses anything by itself; callers decide what to do with it.

// The elements of a withholding, in the order the file must give them.
enum class Field : std::uint8_t {
    kRifRetenido,
    kNumeroFactura,
    kNumeroControl,
    kFechaOperacion,
    kCodigoConcepto,
    kMontoOperacion,
    kPorcentajeRetencion,
    kNone,  // a finding about no single column: the whole row, the whole relation
};
inline constexpr int kFieldCount = 7;
std::string_view FieldName(Field field);

// What a finding is about. With the cell's text it gives the message and the correction, which are
// built only when asked for, so a finding costs a few bytes however long its message.
enum class FindingCode : std::uint8_t {
    // The relation's own texts.
    kAgentRifEmpty,
    kAgentRifFormat,
    kAgentRifCheckDigit,
    kPeriodFormat,
    kNoDataRows,
    // The header row.
    kUnknownHeader,
    kRepeatedHeader,
    kOutOfOrder,
    kMissingColumn,
    // Data cells.
    kEmptyValue,
    kRifFormat,
    kRifCheckDigit,
    kInvoiceFormat,
    kInvoiceTooLong,
    kControlFormat,
    kControlLong,
    kDateFormat,
    kDateNotReal,
    kDateOutsidePeriod,
    kConceptFormat,
    kConceptUnknown,
    kAmountFormat,
    kAmountAmbiguous,
    kRateFormat,
    kRateOver100,
    kRateUnusual,
    kDuplicateRow,
    kRepeatsNotChecked,
};
FindingKind KindOf(FindingCode code);

// The relation's figures, read from the values as the corrections would leave them.
struct Totals {
    long long withholdings = 0;  // data rows
    Hundredths amount = 0;       // sum of MontoOperacion
    Hundredths withheld = 0;     // sum of MontoOperacion × PorcentajeRetencion / 100, each row to the cent
    long long unreadable = 0;    // rows left out of both sums: an amount or a rate that cannot be read
};

class Review : public Findings {
  public:
    std::size_t Count() const override { return relation_.size() + cells_.size(); }
    std::size_t Errors() const override { return errors_; }
    const Totals& Sums() const { return totals_; }

    FindingKind KindAt(std::size_t i) const override;
    // Finding i (relation and header findings first, then the data rows in order), spelled out.
    // table is the one reviewed, unchanged since.
    FindingText Describe(const WithholdingsTable& table, std::size_t i) const override;

    // The finding on cell (col, row) of the reviewed table, for tinting a grid: its index, or nothing.
    // A row-wide finding (a repeated row) belongs to every cell of the row without one of its own.
    std::optional<std::size_t> FindingAtCell(int col, int row) const override;

    // "4 retenciones · Monto: 1.234.567,89 · Retención: 12.345,67 · 2 errores · 3 avisos"
    std::string StatusLine() const override;
    // Takes from the withheld total what the sustraendos take (the certificates compute them), so
    // that the status line agrees with the certificates and the payment.
    void TakeSustraendo(Hundredths taken) { totals_.withheld -= taken; }

  private:
    friend Review ReviewRelation(const WithholdingsTable&, std::string_view, std::string_view,
                                 std::string_view);
    friend class ReviewBuilder;

    struct RelationFinding {
        int row;  // table row, or -1
        int col;  // table column, or -1
        FindingCode code;
        Field field;
    };
    // A data cell's finding in six bytes: the row split in two halves to keep the alignment at 2.
    struct CellFinding {
        std::uint16_t row_low;
        std::uint16_t row_high;
        FindingCode code;
        Field field;
        std::uint32_t Row() const { return (std::uint32_t{row_high} << 16) | row_low; }
    };
    static_assert(sizeof(CellFinding) == 6);

    std::string rif_, year_, month_;
    int columns_[kFieldCount] = {-1, -1, -1, -1, -1, -1, -1};  // the table column of each field
    std::vector<RelationFinding> relation_;
    std::vector<CellFinding> cells_;                                // by row, then by field
    std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats_;  // (row, earlier equal row), by row
    std::size_t errors_ = 0;
    Totals totals_;
};

// Reviews the table as the file would carry it, with the agent's RIF and the period's year and
// month texts. Headers are matched by name, so the columns may come in any order. Linear in the
// table's size; a cell has at most one finding, the first rule it breaks.
Review ReviewRelation(const WithholdingsTable& table, std::string_view rif, std::string_view year,
                      std::string_view month);

// The table's columns in the order the file must give them: each element's first column in the
// schema's order, then every other column as it stands. A column-out-of-order finding's correction
// moves the columns so, every value with its own.
std::vector<int> SchemaColumnOrder(const WithholdingsTable& table);

// The texts of the relation besides the table, which the corrections may change too.
struct RelationTexts {
    std::string rif;
    std::string year;
    std::string month;

    bool operator==(const RelationTexts&) const = default;
};

// Writes every correction the review lists into table and texts; review must be of exactly these.
// Returns how many were written. Throws UserError, changing nothing, when the table's text would
// grow past its limits.
// typed holds corrections written by hand, by finding index: each stands for that finding's own
// (a finding without one gets it too), and an empty text means no correction for it. A column out
// of order takes no text: its columns are moved, or not.
std::size_t ApplyCorrections(const Review& review, WithholdingsTable& table, RelationTexts& texts,
                             const std::map<std::size_t, std::string>& typed = {});

// The name of a concept code of the SENIAT's table (1 to 86) as certificates print it, or an empty text.
std::string_view ConceptName(int code);
