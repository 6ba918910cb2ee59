#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/Decimal.h"
#include "iva/IvaColumns.h"
#include "iva/IvaFile.h"
#include "tabla/Findings.h"
#include "tabla/WithholdingsTable.h"

// The review of a fortnight's IVA withholdings before the file is written: what the portal refuses
// (errors) and what is likely wrong (avisos), with the corrections that keep each value, and the
// totals. Findings read as the ISLR review's do (FindingText), so the same dialog and grid show them.

enum class IvaCode : std::uint8_t {
    // The declaration's own texts.
    kAgentRifEmpty,
    kAgentRifFormat,
    kAgentRifCheckDigit,
    kPeriodFormat,
    // The header row.
    kUnknownHeader,
    kRepeatedHeader,
    kMissingColumn,
    // Cells and lines.
    kEmptyValue,
    kRifFormat,
    kRifCheckDigit,
    kDateFormat,
    kDateNotReal,
    kDateAfterFortnight,
    kTypeFormat,
    kTypeUnknown,
    kAffectedMissing,
    kAffectedOnInvoice,
    kTextForm,
    kTextTooLong,
    kControlFormat,
    kAmountFormat,
    kAmountAmbiguous,
    kAmountNegative,
    kRateFormat,
    kRateOver100,
    kRateUnusual,
    kPercentNotAllowed,
    kWithheldMismatch,
    kTotalMismatch,
    kCertificateFormat,
    kCertificatePeriod,
    kCertificateShared,
    kDuplicateLine,
};
FindingKind KindOf(IvaCode code);

struct IvaTotals {
    long long lines = 0;       // data rows
    Hundredths base = 0;       // sum of BaseImponible
    Hundredths withheld = 0;   // sum of IvaRetenido as the file carries it (computed where absent)
    long long unreadable = 0;  // lines left out of the sums: a figure that cannot be read
};

class IvaReview : public Findings {
  public:
    std::size_t Count() const override { return findings_.size(); }
    std::size_t Errors() const override { return errors_; }
    const IvaTotals& Sums() const { return totals_; }
    const IvaColumns& Columns() const { return columns_; }

    FindingKind KindAt(std::size_t i) const override { return KindOf(findings_[i].code); }
    IvaCode CodeAt(std::size_t i) const { return findings_[i].code; }
    // Finding i (the texts' and the header's first, then the rows' in order), spelled out. table is
    // the one reviewed, unchanged since.
    FindingText Describe(const WithholdingsTable& table, std::size_t i) const override;
    // The finding on cell (col, row), for tinting: its index, or nothing. A line's finding (a
    // repeated line) belongs to every cell of the row without one of its own.
    std::optional<std::size_t> FindingAtCell(int col, int row) const override;

    // "3 líneas · Base imponible: 1.234,56 · IVA retenido: 148,15 · 1 error · 2 avisos"
    std::string StatusLine() const override;
    std::string_view Title() const override { return "Revisión de la quincena"; }

  private:
    friend IvaReview ReviewIva(const WithholdingsTable&, const IvaTexts&);
    friend class IvaReviewBuilder;

    struct Finding {
        std::uint32_t row;  // table row; 0 for the header, kNoRow for the texts
        std::int32_t col;   // table column, or -1
        IvaCode code;
        IvaColumn column;
        std::uint32_t other;  // the earlier row a repeat refers to
        long long value;      // the expected amount, in hundredths, of a mismatch
    };
    static constexpr std::uint32_t kNoRow = 0xFFFFFFFF;

    IvaTexts texts_;
    std::optional<Fortnight> fortnight_;
    IvaColumns columns_{};
    std::vector<Finding> findings_;
    std::size_t first_cell_ = 0;  // findings before it are about the texts and the header
    std::size_t errors_ = 0;
    IvaTotals totals_;
};

// Reviews the table as the file would carry it, with the texts. Linear in the table's size; a cell
// has at most one finding, the first rule it breaks.
IvaReview ReviewIva(const WithholdingsTable& table, const IvaTexts& texts);

// Writes every correction the review lists into table and texts; review must be of exactly these.
// Returns how many were written. Throws UserError, changing nothing, when the table's text would
// grow past its limits.
// typed holds corrections written by hand in the review dialog, by finding index: each stands for
// that finding's own (a finding without one gets it too), and an empty text means none for it.
std::size_t ApplyIvaCorrections(const IvaReview& review, WithholdingsTable& table, IvaTexts& texts,
                                const std::map<std::size_t, std::string>& typed = {});
