#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/Decimal.h"
#include "libros/LibroColumns.h"
#include "tabla/WithholdingsTable.h"

// A book's month in figures, the one source for every place that shows them: the status line, the
// summary at the end of the book (workbook, PDF, command line) and the summary for the return.
// Credit notes are written positive in the sheet and subtracted here; annulled lines count nothing.

struct TaxedFigures {
    Hundredths base = 0;
    Hundredths tax = 0;  // the tax credit (purchases) or debit (sales)
};

// The usual rates' slots, in the order of kBookRates.
inline constexpr std::array<Hundredths, 3> kBookRates = {1600, 800, 3100};

// One part of a book that the law keeps apart: national purchases and imports; sales to taxpayers,
// to non-taxpayers (the daily lines) and exports.
struct BookGroup {
    std::array<TaxedFigures, 3> by_rate;  // 16 %, 8 %, 31 %
    TaxedFigures other_rates;             // any other rate above 0 (the review's aviso)
    Hundredths zero_rated = 0;            // a base at 0 % or without rate: exports
    Hundredths exento = 0, exonerado = 0, no_sujeto = 0, sin_derecho = 0;
    Hundredths total = 0;  // MontoTotal, each document once

    Hundredths Base() const;  // every base, zero-rated ones included
    Hundredths Tax() const;
    Hundredths Untaxed() const { return exento + exonerado + no_sujeto + sin_derecho; }
};

struct BookTotals {
    BookKind kind = BookKind::kCompras;
    long long lines = 0;       // data rows
    long long annulled = 0;    // 03-ANU lines
    long long unreadable = 0;  // lines left out: a figure that cannot be read
    BookGroup national;        // purchases: national; sales: to taxpayers
    BookGroup imports;         // purchases only
    BookGroup daily;           // sales only: to non-taxpayers, a line a day
    BookGroup exports;         // sales only
    Hundredths fob = 0;        // sales: the FOB value of the exports
    // IvaRetenido. Sales: what customers withheld with a certificate dated in the month (or undated);
    // a certificate of another month counts in that month's return, apart here.
    Hundredths withheld = 0;
    Hundredths withheld_other_months = 0;

    Hundredths Total() const;
    Hundredths Base() const;
    Hundredths Tax() const;
};

// The book's figures; year and month are the book's (0 when unknown: every withholding counts).
// Read as the review reads the values (libros/LibroReader.h).
BookTotals LibroTotals(const WithholdingsTable& table, BookKind kind, int year, int month);

// A line of a summary: a figure named by its concept, with its base where it has one.
struct SummaryLine {
    std::string section;               // the heading it falls under
    std::string name;                  // the concept the figure is
    std::optional<Hundredths> amount;  // the base, or the amount of a concept without tax
    std::optional<Hundredths> tax;     // the tax, or the figure of a concept that is only one
};

// The summary that closes a book: per group, each rate's base and tax, the untaxed amounts, the
// totals and the withholdings. Groups without any figure are left out; the totals always appear.
std::vector<SummaryLine> BookSummary(const BookTotals& totals);

// The month's return in figures, from both books and what the user carries from last month.
struct ReturnSummary {
    std::array<TaxedFigures, 3> sales_by_rate;  // taxpayers and non-taxpayers together
    TaxedFigures sales_other_rates;
    Hundredths exports = 0;
    Hundredths sales_exento = 0, sales_exonerado = 0, sales_no_sujeto = 0;
    Hundredths debit = 0;  // the month's tax debit
    std::array<TaxedFigures, 3> imports_by_rate, purchases_by_rate;
    TaxedFigures imports_other_rates, purchases_other_rates;
    Hundredths purchases_untaxed = 0;  // exempt, exonerated, not subject, without credit, imports too
    Hundredths credit = 0;             // the month's tax credit
    Hundredths surplus_before = 0;     // the credit surplus carried from last month (typed)
    Hundredths due = 0;                // debit − credits, when positive
    Hundredths surplus_after = 0;      // credits − debit, when positive: carried to next month
    Hundredths withheld = 0;           // IVA withheld by customers this month
    Hundredths withheld_before = 0;    // withholdings carried from earlier months (typed)
    Hundredths withheld_used = 0;      // taken from the tax due
    Hundredths withheld_after = 0;     // left for next month
    Hundredths to_pay = 0;
};
ReturnSummary SummarizeReturn(const BookTotals& compras, const BookTotals& ventas, Hundredths surplus_before,
                              Hundredths withheld_before);
std::vector<SummaryLine> ReturnSummaryLines(const ReturnSummary& summary);

// The summary as text: a heading per section, then "concepto<TAB>base<TAB>impuesto" with the amounts
// as Venezuelans write them (1.234,56), each line ended by LF.
std::string SummaryText(const std::vector<SummaryLine>& lines);
