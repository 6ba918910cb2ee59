#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/CalendarDate.h"
#include "fiscal/Decimal.h"

// A printed book as the workbook and the PDF draw it, with no knowledge of purchases or sales: the
// module fills it, the writers read it. A book may hold 100,000 lines, so a cell keeps its value in
// 48 bytes and a line's cells sit in one array with every other line's.

enum class BookColumnKind : std::uint8_t {
    kText,     // names, RIFs, document numbers (leading zeros kept)
    kDate,     // a day, shown dd/mm/aaaa
    kAmount,   // money, "1.234,56"
    kPercent,  // a rate in hundredths of a point: 16 % is 1600, shown "16,00"
    kWhole,    // a count or a line number, no decimals
};

struct BookColumn {
    std::string header;  // "Base imponible"
    // The headers above it, outermost first ("Compras nacionales", "Alícuota general 16 %"); the
    // same text on neighbouring columns at the same depth, under the same outer groups, is drawn
    // once across them. Empty: the column's header reaches up to the top.
    std::vector<std::string> groups;
    BookColumnKind kind = BookColumnKind::kText;
    int width = 10;  // relative, roughly in characters of the column's widest usual value
};

// One cell: text, or a number for the other kinds, or blank. What it holds should match its
// column's kind; the writers show a mismatched cell as a blank.
class BookCell {
  public:
    enum class Holds : std::uint8_t { kBlank, kText, kDate, kNumber };

    BookCell() = default;

    static BookCell Text(std::string text) {
        BookCell cell;
        cell.holds_ = Holds::kText;
        cell.text_ = std::move(text);
        return cell;
    }
    static BookCell Date(const CalendarDate& day) {
        BookCell cell;
        cell.holds_ = Holds::kDate;
        cell.value_ = static_cast<std::int64_t>(day.year) * 10000 + day.month * 100 + day.day;
        return cell;
    }
    // An amount or a rate in hundredths, or a whole number as itself. No book amount comes near
    // 92 billion billion hundredths; a larger one is a fault of the caller.
    static BookCell Number(Hundredths value) {
        if (value > INT64_MAX || value < INT64_MIN) throw std::out_of_range("BookCell::Number");
        BookCell cell;
        cell.holds_ = Holds::kNumber;
        cell.value_ = static_cast<std::int64_t>(value);
        return cell;
    }

    Holds holds() const { return holds_; }
    const std::string& text() const { return text_; }
    Hundredths number() const { return value_; }
    CalendarDate date() const {
        return {static_cast<int>(value_ / 10000), static_cast<int>(value_ / 100 % 100),
                static_cast<int>(value_ % 100)};
    }

  private:
    std::string text_;
    std::int64_t value_ = 0;
    Holds holds_ = Holds::kBlank;
};

enum class BookRowKind : std::uint8_t {
    kLine,      // a document or a day's line
    kHeading,   // its first cell's text across the whole width ("Ventas a no contribuyentes")
    kSubtotal,  // drawn like the totals, e.g. after a heading's lines
};

struct BookSummaryLine {
    std::string label;                               // "Compras nacionales gravadas, alícuota general 16 %"
    std::vector<std::optional<Hundredths>> amounts;  // one per section header; nothing: blank
    bool emphasised = false;                         // a result line ("Impuesto a pagar")
};

// A table after the lines: a title, the amounts' headers, and its lines.
struct BookSummarySection {
    std::string title;                 // "Resumen del período"
    std::vector<std::string> headers;  // "Base imponible", "Crédito fiscal"
    std::vector<BookSummaryLine> lines;
};

struct BookDocument {
    std::string title;  // "Libro de Compras"
    std::string companyName;
    std::string companyRif;     // printed form, "J-12345678-9"
    std::string periodInWords;  // "Noviembre 2026"
    std::string period;         // "202611"

    std::vector<BookColumn> columns;

    // The totals line under the lines, one cell per column (blank where nothing adds up); empty:
    // no totals line.
    std::vector<BookCell> totals;
    std::vector<BookSummarySection> summary;
    std::string signatureCaption;  // under the line drawn for the signature; empty: no signature

    // Adds a line of exactly one cell per column, in order; a wrong count is the caller's fault.
    void AddRow(std::vector<BookCell> row, BookRowKind kind = BookRowKind::kLine) {
        if (row.size() != columns.size()) throw std::invalid_argument("BookDocument::AddRow");
        cells_.insert(cells_.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
        rowKinds_.push_back(kind);
    }
    void AddHeading(std::string text) {
        std::vector<BookCell> row(columns.size());
        if (!row.empty()) row.front() = BookCell::Text(std::move(text));
        AddRow(std::move(row), BookRowKind::kHeading);
    }
    void ReserveRows(std::size_t rows) {
        cells_.reserve(rows * columns.size());
        rowKinds_.reserve(rows);
    }

    std::size_t RowCount() const { return rowKinds_.size(); }
    std::span<const BookCell> Row(std::size_t index) const {
        return {cells_.data() + index * columns.size(), columns.size()};
    }
    BookRowKind RowKind(std::size_t index) const { return rowKinds_[index]; }

  private:
    std::vector<BookCell> cells_;
    std::vector<BookRowKind> rowKinds_;
};
