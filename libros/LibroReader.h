#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/Decimal.h"
#include "libros/LibroColumns.h"
#include "tabla/WithholdingsTable.h"

// A book's lines read as the review, the totals and the printed book all read them, so that the three
// never disagree: an amount as its safe correction would leave it, an empty amount as zero, the tax
// computed where its column is absent or empty.

// What a line records: a document (invoice or note), an import (purchases: it names a customs
// declaration), a day's sales to non-taxpayers (sales: it has first and last numbers), an export
// (sales: a FOB value or an export declaration).
enum class LineKind : std::uint8_t { kDocument, kImport, kDaily, kExport };

// The three usual rates, in the order the book and the summary show them: general, reduced, general
// plus the additional one on luxury goods.
inline constexpr Hundredths kGeneralRate = 1600, kReducedRate = 800, kAdditionalRate = 3100;
bool IsUsualRate(Hundredths rate);

struct LibroLine {
    int type = 0;         // TipoDocumento 1 to 3 (as it reads once corrected); 0 when unreadable
    int transaction = 1;  // TipoTransaccion 1 (REG), 2 (COMP), 3 (ANU); 1 when absent; 0 unreadable
    LineKind kind = LineKind::kDocument;
    std::optional<Hundredths> total, exento, exonerado, no_sujeto, sin_derecho, base, rate, tax, withheld,
        fob;
    bool tax_given = false;  // the tax column had a figure; otherwise tax is computed

    // Every figure the totals need reads.
    bool Readable() const {
        return total && exento && exonerado && no_sujeto && sin_derecho && base && rate && tax && withheld &&
               fob;
    }
    bool Annulled() const { return transaction == 3; }
    // A credit note lessens what the month adds up to.
    int Sign() const { return type == 3 ? -1 : 1; }
    Hundredths ExemptAmounts() const {
        return exento.value_or(0) + exonerado.value_or(0) + no_sujeto.value_or(0) + sin_derecho.value_or(0);
    }
};

// The type a TipoDocumento cell names: "01", "02", "03"; its correction for "1", " 2", "003".
std::optional<std::string> TypeCorrection(std::string_view text);
// The transaction a TipoTransaccion cell names: 1 (01-REG), 2 (02-COMP), 3 (03-ANU), whether written
// so or as "1", "03", "anu"; 0 for anything else. An empty cell is a record (1).
int TransactionOf(std::string_view text);
std::string_view TransactionText(int transaction);  // "01-REG", "02-COMP", "03-ANU"
// An amount as the review reads it: plain, or as its correction leaves it; a minus sign dropped only
// on a credit note (sign_allowed). Nothing when it cannot be read; an empty cell is empty_value.
std::optional<Hundredths> ReadBookAmount(std::string_view text, bool sign_allowed,
                                         std::optional<Hundredths> empty_value);
// A rate: plain or as typed ("16 %", "16,00"); at most 100. An empty cell is 0 (no rate).
std::optional<Hundredths> ReadBookRate(std::string_view text);
// A date of the sheet (dd/mm/aaaa or aaaa-mm-dd, one or two digits for day and month) as AAAAMMDD,
// or 0 when it is not a real day.
int DateKey(std::string_view text);

class LibroReader {
  public:
    LibroReader(const WithholdingsTable& table, BookKind kind)
        : table_(table), kind_(kind), columns_(MatchLibroColumns(table, kind)) {}

    BookKind Kind() const { return kind_; }
    const LibroColumns& Columns() const { return columns_; }
    const WithholdingsTable& Table() const { return table_; }
    std::string_view Text(LibroColumn c, int row) const {
        return columns_.Has(c) ? table_.Cell(columns_[c], row) : std::string_view();
    }
    // The cell's text without its blanks at the ends.
    std::string_view Trimmed(LibroColumn c, int row) const;

    LibroLine Read(int row) const;
    LineKind KindOf(int row) const;

    // Per table row (index 0 unused), the first row of the document it belongs to: a document of several
    // rates is one line per rate, each repeating its counterpart, type and number (a day's line: its
    // machine, date and numbers). Rows that name no document are documents of their own.
    std::vector<int> Documents() const;

  private:
    const WithholdingsTable& table_;
    BookKind kind_;
    LibroColumns columns_;
};
