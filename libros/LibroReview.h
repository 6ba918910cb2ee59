#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/Decimal.h"
#include "libros/LibroColumns.h"
#include "libros/LibroTotals.h"
#include "tabla/Findings.h"
#include "tabla/WithholdingsTable.h"

// The review of a month's purchase or sales book: what makes the book wrong (errors) and what is
// likely wrong (avisos), with the corrections that keep each value, and the book's totals. Findings
// read as the other reviews' do (FindingText), so the same dialog, grid and command line show them.

// The texts of a book besides its table: which book, the company's RIF and the month.
struct LibroTexts {
    BookKind kind = BookKind::kCompras;
    std::string rif;
    std::string year;   // four digits
    std::string month;  // "01" to "12"

    bool operator==(const LibroTexts&) const = default;
};

enum class LibroCode : std::uint8_t {
    // The book's own texts.
    kCompanyRifEmpty,
    kCompanyRifFormat,
    kCompanyRifCheckDigit,
    kPeriodFormat,
    // The header row.
    kUnknownHeader,
    kOtherBookHeader,
    kRepeatedHeader,
    kMissingColumn,
    // Cells and lines.
    kEmptyValue,
    kRifFormat,
    kRifCheckDigit,
    kDateFormat,
    kDateNotReal,
    kDateAfterMonth,
    kDateBeforeMonth,  // sales: an operation of another month
    kDateLate,         // purchases: a document of an earlier month, received late
    kTypeFormat,
    kTypeUnknown,
    kTransactionFormat,
    kTransactionUnknown,
    kAffectedMissing,
    kAffectedOnInvoice,
    kAmountFormat,
    kAmountAmbiguous,
    kAmountNegative,
    kRateFormat,
    kRateOver100,
    kRateUnusual,
    kRateMissing,
    kTaxMismatch,
    kTotalMismatch,
    kAnnulledWithAmounts,
    kNumberFormat,
    kNumbersReversed,
    kNumbersOverlap,
    kWithheldWithoutCertificate,
    kCertificateFormat,
    kCertificateOtherMonth,
    kDuplicateLine,
};
FindingKind KindOf(LibroCode code);

class LibroReview : public Findings {
  public:
    std::size_t Count() const override { return findings_.size(); }
    std::size_t Errors() const override { return errors_; }
    const BookTotals& Sums() const { return totals_; }
    const LibroTexts& Texts() const { return texts_; }

    FindingKind KindAt(std::size_t i) const override { return KindOf(findings_[i].code); }
    LibroCode CodeAt(std::size_t i) const { return findings_[i].code; }
    FindingText Describe(const WithholdingsTable& table, std::size_t i) const override;
    std::optional<std::size_t> FindingAtCell(int col, int row) const override;

    // "3 líneas · Base imponible: 1.234,56 · Crédito fiscal: 197,53 · IVA retenido: 148,15 · sin errores ni
    // avisos"
    std::string StatusLine() const override;
    std::string_view Title() const override;

  private:
    friend LibroReview ReviewLibro(const WithholdingsTable&, const LibroTexts&);
    friend class LibroReviewBuilder;

    struct Finding {
        std::uint32_t row;  // table row; 0 for the header, kNoRow for the texts
        std::int32_t col;   // table column, or -1
        LibroCode code;
        LibroColumn column;
        std::uint32_t other;  // the earlier row a repeat or an overlap refers to
        long long value;      // the expected amount, in hundredths, of a mismatch
    };
    static constexpr std::uint32_t kNoRow = 0xFFFFFFFF;

    LibroTexts texts_;
    std::vector<Finding> findings_;
    std::size_t first_cell_ = 0;  // findings before it are about the texts and the header
    std::size_t errors_ = 0;
    BookTotals totals_;
};

// Reviews the book with its texts; a cell has at most one finding, the first rule it breaks.
LibroReview ReviewLibro(const WithholdingsTable& table, const LibroTexts& texts);

// Writes every correction the review lists into table and texts; review must be of exactly these.
// typed holds corrections written by hand in the review dialog, by finding index (an empty text: none).
// Returns how many were written. Throws UserError, changing nothing, when the table would grow past
// its limits.
std::size_t ApplyLibroCorrections(const LibroReview& review, WithholdingsTable& table, LibroTexts& texts,
                                  const std::map<std::size_t, std::string>& typed = {});
