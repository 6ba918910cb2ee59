#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "importar/ImportLimits.h"
#include "importar/OdsContentScan.h"
#include "importar/OrcusInterfaces.h"
#include "importar/StringPool.h"
#include "importar/Styles.h"
#include "importar/WorkbookSettings.h"
#include "tabla/WithholdingsTable.h"

// One cell of the row being read, kept until the row is complete: its value is turned into text
// only then, when its format is known whichever of the two came first.
struct PendingCell {
    enum Kind : std::uint8_t { kEmpty, kShared, kText, kNumber, kBool, kDate };
    ss::col_t col = 0;
    Kind kind = kEmpty;
    bool has_xf = false;
    std::size_t xf = 0;
    double number = 0;                 // kNumber, kBool
    std::size_t index = 0;             // kShared: string index; kText: offset in the row's text
    std::size_t size = 0;              // kText: length
    int year = 0, month = 0, day = 0;  // kDate
    ss::row_t fill_down = 0;           // copies of the cell in the rows below
};

class Sheet;

// A formula cell: its cached result is its value. One without a result is refused: nothing here
// computes formulas, and an empty cell in its place would be a silent loss.
class Formula : public ss::iface::import_formula {
  public:
    explicit Formula(Sheet& sheet) : sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override {
        row_ = row;
        col_ = col;
        result_ = None;
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(std::size_t) override {}
    void set_result_string(std::string_view value) override {
        result_ = String;
        text_ = value;
    }
    // liborcus gives NaN for a formula stored without its result.
    void set_result_value(double value) override {
        result_ = std::isnan(value) ? None : Number;
        number_ = value;
    }
    void set_result_bool(bool value) override {
        result_ = Bool;
        number_ = value ? 1 : 0;
    }
    void set_result_empty() override { result_ = Empty; }
    void commit() override;

  private:
    enum Result { None, Empty, String, Number, Bool };
    Sheet& sheet_;
    ss::row_t row_ = 0;
    ss::col_t col_ = 0;
    Result result_ = None;
    std::string text_;
    double number_ = 0;
};

class ArrayFormula : public ss::iface::import_array_formula {
  public:
    explicit ArrayFormula(Sheet& sheet) : sheet_(sheet) {}
    void set_range(const ss::range_t&) override {}
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_result_string(ss::row_t row, ss::col_t col, std::string_view value) override;
    void set_result_value(ss::row_t row, ss::col_t col, double value) override;
    void set_result_bool(ss::row_t row, ss::col_t col, bool value) override;
    void set_result_empty(ss::row_t, ss::col_t) override {}
    void commit() override {}

  private:
    Sheet& sheet_;
};

// The sheet being read. Cells arrive row by row, left to right, as the file stores them; each row is
// handed to the builder when the next one begins, so the table grows while the file is parsed and
// no copy of the whole sheet is kept.
class Sheet : public ss::iface::import_sheet {
  public:
    Sheet(WithholdingsTable::Builder& builder, const StringPool& strings, const Styles& styles,
          const WorkbookSettings& settings, std::string_view file)
        : builder_(builder), strings_(strings), styles_(styles), settings_(settings), file_(file) {}

    ss::iface::import_formula* get_formula() override { return &formula_; }
    ss::iface::import_array_formula* get_array_formula() override { return &array_formula_; }

    // The rows and columns the sheet's dimension announces, and the size of its XML: once the first
    // rows show the bytes a row takes, the table's room is reserved for all of them, so that it never
    // grows by copying itself while the sheet's XML, five or more times the file, is held too.
    // A dimension larger than the XML could hold is not believed.
    void Expect(std::size_t rows, std::size_t cols, std::size_t xml_bytes) {
        // No row takes fewer than 16 bytes of XML (<row r="1"><c ...), no cell fewer than 8.
        expected_rows_ = std::min(rows, xml_bytes / 16);
        expected_cells_ = std::min(expected_rows_ * std::min<std::size_t>(cols, 16384), xml_bytes / 8);
    }

    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { SetText(row, col, s); }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) override {
        PendingCell& cell = At(row, col);
        cell.kind = PendingCell::kShared;
        cell.index = index;
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        PendingCell& cell = At(row, col);
        cell.kind = PendingCell::kNumber;
        cell.number = value;
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override {
        PendingCell& cell = At(row, col);
        cell.kind = PendingCell::kBool;
        cell.number = value ? 1 : 0;
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int, int,
                       double) override {
        PendingCell& cell = At(row, col);
        cell.kind = PendingCell::kDate;
        cell.year = year;
        cell.month = month;
        cell.day = day;
    }
    void set_format(ss::row_t row, ss::col_t col, std::size_t xf) override {
        PendingCell& cell = At(row, col);
        cell.has_xf = true;
        cell.xf = xf;
    }
    // Formats of whole rows or columns: cells already formatted keep their own.
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
    void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t range_size) override {
        if (range_size < 0 || range_size >= kMaxSheetRows - row) Beyond();
        At(row, col).fill_down = range_size;
    }
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    void SetText(ss::row_t row, ss::col_t col, std::string_view s);
    void SetNumber(ss::row_t row, ss::col_t col, double value, bool boolean);

    void MissingResult(ss::row_t row, ss::col_t col);

    // An .ods sheet's repeated rows and formulas' texts, which liborcus does not report.
    void UseOdsTable(const OdsTable* table) { ods_ = table; }
    // The text an .ods file stores as a formula's result, or nothing.
    const std::string* OdsText(ss::row_t row, ss::col_t col) const;

    // Hands the last row to the builder.
    void Finish() { Flush(); }

    // The table read. liborcus gives the results of an .xlsx sheet's formulas only after all its
    // other cells, so those come late and are merged in here, each at its place.
    WithholdingsTable Take(WithholdingsTable::Limits limits);

  private:
    struct Late {
        ss::row_t row;
        ss::col_t col;
        std::uint32_t offset;
        std::uint32_t size;
    };
    static std::uint64_t Key(ss::row_t row, ss::col_t col) {
        return (static_cast<std::uint64_t>(row) << 32) | static_cast<std::uint32_t>(col);
    }
    void AddLate(ss::row_t row, ss::col_t col, std::string_view text);

    PendingCell& At(ss::row_t row, ss::col_t col);
    [[noreturn]] void Beyond() const;

    std::string TextOf(const PendingCell& cell) const;

    void Flush();

    static constexpr int kSampleRows = 256;
    void ReserveRoom();

    WithholdingsTable::Builder& builder_;
    const StringPool& strings_;
    const Styles& styles_;
    const WorkbookSettings& settings_;
    std::string file_;
    Formula formula_{*this};
    ArrayFormula array_formula_{*this};
    ss::row_t row_ = 0;
    std::vector<PendingCell> cells_;  // the current row's cells, by column
    std::string row_text_;
    std::vector<ss::row_t> kept_rows_;  // the sheet row of each row the builder kept
    std::vector<Late> late_;
    std::string late_text_;
    std::unordered_map<std::uint64_t, std::size_t> late_formats_;
    std::size_t expected_rows_ = 0;
    std::size_t expected_cells_ = 0;
    std::size_t cells_made_ = 0;
    const OdsTable* ods_ = nullptr;
};
