#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "tabla/WithholdingsTable.h"

// What a declaration's review found, as the review dialog, the grid's tints and the command line read
// it, whichever module's review made it: each review numbers its own rules.

enum class FindingKind : std::uint8_t { kError, kAviso };

// The column a finding about the relation's own texts names: the agent's RIF and the period, as the
// file's root element calls them. The corrections find those findings by these names.
inline constexpr std::string_view kAgentRifColumn = "RifAgente";
inline constexpr std::string_view kPeriodColumn = "Periodo";

// The rule a finding breaks, in its own review's numbering (an enum of one byte).
struct RuleCode {
    constexpr RuleCode() = default;
    template <typename Code>
    requires std::is_enum_v<Code>
    constexpr RuleCode(Code code) : value(static_cast<std::uint8_t>(code)) {}
    friend constexpr bool operator==(RuleCode, RuleCode) = default;

    std::uint8_t value = 0;
};

// One finding as people read it.
struct FindingText {
    int row = 0;         // as the spreadsheet counts, from 1; 0 when about no row (RIF, period)
    int col = -1;        // the table's column, from 0; -1 when about no single column
    std::string column;  // the column's header text, or kAgentRifColumn / kPeriodColumn
    std::string value;   // the text found
    FindingKind kind = FindingKind::kError;
    RuleCode code;                          // the rule broken
    std::string message;                    // one line, Spanish
    std::optional<std::string> correction;  // the text that keeps the value, where one is known
    // What a routine conversion does, in the plural, for the review dialog's line that counts them
    // ("montos con coma decimal → punto"); empty for a finding that is not one. Routine: an error of
    // form whose correction keeps the value, the same way each time.
    std::string_view routine;
};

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
