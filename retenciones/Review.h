#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/Decimal.h"
#include "tabla/WithholdingsTable.h"

// The review before export: what the tax authority's portal would refuse (errors) and what is
// likely wrong (avisos) in a relation, with the corrections that keep each value, and the totals.
// It never changes the table or refuses anything by itself; callers decide what to do with it.

enum class FindingKind : std::uint8_t { kError, kAviso };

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

// The column a finding about the relation's own texts names: the agent's RIF and the period, as the
// file's root element calls them. The corrections find those findings by these names.
inline constexpr std::string_view kAgentRifColumn = "RifAgente";
inline constexpr std::string_view kPeriodColumn = "Periodo";

// One finding as people read it.
struct FindingText {
    int row = 0;         // as the spreadsheet counts, from 1; 0 when about no row (RIF, period)
    int col = -1;        // the table's column, from 0; -1 when about no single column
    std::string column;  // the column's header text, or kAgentRifColumn / kPeriodColumn
    std::string value;   // the text found
    FindingKind kind = FindingKind::kError;
    FindingCode code = FindingCode::kEmptyValue;  // the rule broken
    std::string message;                          // one line, Spanish
    std::optional<std::string> correction;        // the text that keeps the value, where one is known
    // What a routine conversion does, in the plural, for the review dialog's line that counts them
    // ("montos con coma decimal → punto"); empty for a finding that is not one. Routine: an error of
    // form whose correction keeps the value, the same way each time.
    std::string_view routine;
};

// The relation's figures, read from the values as the corrections would leave them.
struct Totals {
    long long withholdings = 0;  // data rows
    Hundredths amount = 0;       // sum of MontoOperacion
    Hundredths withheld = 0;     // sum of MontoOperacion × PorcentajeRetencion / 100, each row to the cent
    long long unreadable = 0;    // rows left out of both sums: an amount or a rate that cannot be read
};

// What a review found, as the review dialog, the grid's tints and the command line read it,
// whichever module's review made it (this one, or the IVA withholdings').
class Findings {
  public:
    virtual ~Findings() = default;
    virtual std::size_t Count() const = 0;
    virtual std::size_t Errors() const = 0;
    std::size_t Avisos() const { return Count() - Errors(); }
    virtual FindingKind KindAt(std::size_t i) const = 0;
    // Finding i, spelled out; table is the one reviewed, unchanged since.
    virtual FindingText Describe(const WithholdingsTable& table, std::size_t i) const = 0;
    // The finding on cell (col, row) of the reviewed table, for tinting a grid: its index, or nothing.
    virtual std::optional<std::size_t> FindingAtCell(int col, int row) const = 0;
    // The count, the totals, the errors and avisos, on one line.
    virtual std::string StatusLine() const = 0;
    // The review dialog's title: what was reviewed.
    virtual std::string_view Title() const { return "Revisión de la relación"; }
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

// The RIF's check digit from its letter and the 8 digits that follow, or -1 when those are not a
// letter V, E, J, P, G and 8 digits.
int RifCheckDigit(std::string_view rif);

// The name of a concept code of the SENIAT's table (1 to 86) as certificates print it, or an empty text.
std::string_view ConceptName(int code);

// Rules the IVA review shares with this one, so that both read a RIF, an amount, a rate and a date
// alike.
bool IsRifText(std::string_view text);                               // a letter V, E, J, P, G and 9 digits
std::optional<std::string> CorrectedRif(std::string_view text);      // "j-12345678-9" to "J123456789"
std::optional<std::string> CorrectedAmount(std::string_view text);   // "1.234,50" to "1234.50"
bool IsAmbiguousAmountText(std::string_view text);                   // "1.234": thousands or decimals
std::optional<std::string> CorrectedPercent(std::string_view text);  // "16 %", "16,5" to "16", "16.5"
// A date written d/m/aaaa or aaaa-m-d (one or two digits for day and month), real or not; nothing
// for any other form.
struct SheetDate {
    int year = 0, month = 0, day = 0;
    bool real = false;  // a day the calendar has
};
std::optional<SheetDate> ReadSheetDate(std::string_view text);
