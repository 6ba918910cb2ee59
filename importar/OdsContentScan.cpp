/*
 * Follows the elements of an .ods content part to measure how far its tables reach once repeats
 * are expanded, throwing UserError past a limit. OnStart reads repeat counts and marks content;
 * OnEnd advances the position and checks it, so the two must be called in document order. On the
 * way, tables collects formula cells' texts and the repeat counts of filled rows.
 */
#include "importar/OdsContentScan.h"

#include <algorithm>
#include <charconv>

#include "common/UserError.h"
#include "importar/ImportLimits.h"

namespace {

long Count(const std::optional<std::string_view>& value) {
    // A missing, zero, negative or unreadable count stands for a single cell or row.
    if (!value) return 1;
    long count = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), count);
    // A count too large to hold is as far past the sheet's end as any.
    if (error == std::errc::result_out_of_range) return kMaxSheetRows + kMaxSheetCols;
    return error == std::errc() && count > 0 ? count : 1;
}

}  // namespace

void OdsContentScan::Beyond() const {
    throw UserError(
        "El libro " + file() +
        " no se abrió: una de sus hojas tiene celdas más allá de la fila 1.048.576 o de la columna "
        "XFD, donde termina toda hoja de cálculo; el archivo está dañado o fue hecho para agotar la "
        "memoria.");
}

void OdsContentScan::OnStart(std::string_view name, const Attributes& attributes) {
    if (name == "table") {
        tables.emplace_back();
        row_ = 0;
    } else if (name == "table-row") {
        row_repeat_ = Count(attributes.Get("number-rows-repeated"));
        col_ = 0;
        row_width_ = 0;
    } else if (name == "table-cell" || name == "covered-table-cell") {
        in_cell_ = true;
        col_repeat_ = Count(attributes.Get("number-columns-repeated"));
        cell_content_ = attributes.Get("value-type").has_value();
        const std::optional<std::string_view> text = attributes.Get("string-value");
        // The key packs the row above the column: row 2, column 3 is 0x200000003. A repeated cell
        // is recorded at its first position only.
        if (text && attributes.Get("formula") && !tables.empty() && col_ < kMaxSheetCols)
            tables.back().texts[static_cast<std::uint64_t>(row_) << 32 | static_cast<std::uint32_t>(col_)] =
                std::string(*text);
    } else if (name == "p" && in_cell_) {
        cell_content_ = true;
    }
}

void OdsContentScan::OnEnd(std::string_view name) {
    if (name == "table-cell" || name == "covered-table-cell") {
        in_cell_ = false;
        // Held at one past the last column, so a filled cell there is still noticed: 16380 plus 10
        // becomes 16385, over 16384. Empty cells may run past the edge.
        col_ = std::min(col_ + col_repeat_, kMaxSheetCols + 1);
        if (cell_content_) {
            if (col_ > kMaxSheetCols) Beyond();
            // The width ends at the last filled cell: three empty cells and a value make 4, and
            // empty cells after it add nothing.
            row_width_ = col_;
        }
    } else if (name == "table-row") {
        if (row_width_ > 0) {
            // Compared with the rows left, which cannot be negative because row_ is capped below.
            if (row_repeat_ > kMaxSheetRows - row_) Beyond();
            if (row_repeat_ > 1 && !tables.empty()) tables.back().repeated_rows[row_] = row_repeat_;
            // The total runs on from one table to the next, since OnStart resets the row but not
            // cells_. For example, 5,001 repeats of a row 10,000 wide are refused.
            cells_ += static_cast<std::size_t>(row_repeat_) * static_cast<std::size_t>(row_width_);
            if (cells_ > kMaxSheetCells) {
                throw UserError(
                    "El libro " + file() + " no se abrió: su hoja tiene más de " +
                    std::to_string(kMaxSheetCells / 1000000) +
                    " millones de celdas, muchas más que cualquier relación real; el archivo está "
                    "dañado o fue hecho para agotar la memoria.");
            }
        }
        // Empty rows repeated to the sheet's end are how spreadsheets write its last rows.
        row_ = std::min(row_ + row_repeat_, kMaxSheetRows);
    }
}
