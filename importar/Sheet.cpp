#include "importar/Sheet.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/UserError.h"
#include "importar/CellText.h"
#include "importar/ImportLimits.h"

void Sheet::SetText(ss::row_t row, ss::col_t col, std::string_view s) {
    if (row < row_) return AddLate(row, col, s);
    PendingCell& cell = At(row, col);
    cell.kind = PendingCell::kText;
    cell.index = row_text_.size();
    cell.size = s.size();
    row_text_.append(s);
}

void Sheet::SetNumber(ss::row_t row, ss::col_t col, double value, bool boolean) {
    if (row < row_) {
        PendingCell late;
        late.col = col;
        late.kind = boolean ? PendingCell::kBool : PendingCell::kNumber;
        late.number = value;
        if (const auto xf = late_formats_.find(Key(row, col)); xf != late_formats_.end()) {
            late.has_xf = true;
            late.xf = xf->second;
        }
        return AddLate(row, col, TextOf(late));
    }
    PendingCell& cell = At(row, col);
    cell.kind = boolean ? PendingCell::kBool : PendingCell::kNumber;
    cell.number = value;
}

void Sheet::MissingResult(ss::row_t row, ss::col_t col) {
    throw UserError("La celda " + CellName(row, col) + " de " + file_ +
                    " tiene una fórmula sin su resultado guardado (el libro lo escribió un programa que no "
                    "calcula). Ábralo en su hoja de cálculo, guárdelo y vuelva a abrirlo aquí.");
}

WithholdingsTable Sheet::Take(WithholdingsTable::Limits limits) {
    WithholdingsTable streamed = builder_.Finish();
    if (late_.empty()) return streamed;
    std::stable_sort(late_.begin(), late_.end(), [](const Late& a, const Late& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    WithholdingsTable::Builder merged(limits);
    std::size_t j = 0;
    auto late_text = [this](const Late& l) { return std::string_view(late_text_).substr(l.offset, l.size); };
    // Appends the cells of sheet row `row`: the streamed row `kept` (or none) under the late cells.
    auto emit = [&](ss::row_t row, int kept) {
        int col = 0;
        const int width = kept >= 0 ? streamed.ColCount() : 0;
        for (; j < late_.size() && late_[j].row == row; ++j) {
            for (; col < late_[j].col; ++col) merged.AppendCell(col < width ? streamed.Cell(col, kept) : "");
            // The last of several results for one cell wins, as it would in the sheet.
            if (j + 1 < late_.size() && late_[j + 1].row == row && late_[j + 1].col == late_[j].col) continue;
            merged.AppendCell(late_text(late_[j]));
            ++col;
        }
        for (; col < width; ++col) merged.AppendCell(streamed.Cell(col, kept));
        merged.EndRow();
    };
    for (std::size_t k = 0; k < kept_rows_.size(); ++k) {
        while (j < late_.size() && late_[j].row < kept_rows_[k]) emit(late_[j].row, -1);
        emit(kept_rows_[k], static_cast<int>(k));
    }
    while (j < late_.size()) emit(late_[j].row, -1);
    return merged.Finish();
}

void Sheet::AddLate(ss::row_t row, ss::col_t col, std::string_view text) {
    if (late_text_.size() + text.size() > UINT32_MAX)
        throw UserError("El libro " + file_ + " es demasiado grande.");
    late_.push_back(Late{row, col, static_cast<std::uint32_t>(late_text_.size()),
                         static_cast<std::uint32_t>(text.size())});
    late_text_.append(text);
}

void Sheet::Beyond() const {
    throw UserError(
        "El libro " + file_ +
        " no se abrió: su hoja tiene celdas más allá de la fila 1.048.576 o de la columna XFD, donde "
        "termina toda hoja de cálculo; el archivo está dañado o fue hecho para agotar la memoria.");
}

PendingCell& Sheet::At(ss::row_t row, ss::col_t col) {
    if (row < 0 || col < 0 || row >= kMaxSheetRows || col >= kMaxSheetCols) Beyond();
    if (row != row_) {
        if (row < row_) {
            throw UserError(
                "El libro " + file_ + " guarda la celda " + CellName(row, col) +
                " fuera del orden de sus filas; ábralo en su hoja de cálculo, guárdelo de nuevo y "
                "vuelva a intentarlo.");
        }
        Flush();
        row_ = row;
    }
    if (cells_.empty() || cells_.back().col < col) {
        cells_.push_back(PendingCell{});
        cells_.back().col = col;
        return cells_.back();
    }
    // A second call for a cell already begun (its value after its format, say).
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it)
        if (it->col == col) return *it;
    auto at = std::lower_bound(cells_.begin(), cells_.end(), col,
                               [](const PendingCell& c, ss::col_t want) { return c.col < want; });
    at = cells_.insert(at, PendingCell{});
    at->col = col;
    return *at;
}

std::string Sheet::TextOf(const PendingCell& cell) const {
    switch (cell.kind) {
        case PendingCell::kEmpty:
            return {};
        case PendingCell::kShared:
            // A text the workbook refers to but does not hold: never an empty cell in its place.
            if (!strings_.Has(cell.index)) {
                throw UserError("La celda " + CellName(row_, cell.col) + " de " + file_ +
                                " remite a un texto que el libro no contiene; el libro está dañado.");
            }
            return std::string(strings_.At(cell.index));
        case PendingCell::kText:
            return row_text_.substr(cell.index, cell.size);
        case PendingCell::kBool:
            return cell.number != 0 ? "VERDADERO" : "FALSO";
        case PendingCell::kDate:
            return DateText(cell.year, cell.month, cell.day);
        case PendingCell::kNumber:
            break;
    }
    const NumberFormatKind kind = cell.has_xf ? styles_.KindOfXf(cell.xf) : NumberFormatKind{};
    if (kind.date) {
        return SerialDateText(cell.number, settings_.origin_year, settings_.origin_month,
                              settings_.origin_day);
    }
    std::string text = NumberText(cell.number);
    if (kind.zero_pad > 0 && text.find('.') == std::string::npos && text.front() != '-' &&
        text.size() < static_cast<std::size_t>(kind.zero_pad))
        text.insert(0, static_cast<std::size_t>(kind.zero_pad) - text.size(), '0');
    return text;
}

const std::string* Sheet::OdsText(ss::row_t row, ss::col_t col) const {
    if (!ods_) return nullptr;
    const auto found = ods_->texts.find(Key(row, col));
    return found == ods_->texts.end() ? nullptr : &found->second;
}

void Sheet::Flush() {
    if (cells_.empty()) return;
    if (ods_) {
        // A repeated row: every cell of it copied into the rows below.
        if (const auto found = ods_->repeated_rows.find(row_); found != ods_->repeated_rows.end())
            for (PendingCell& cell : cells_)
                cell.fill_down = std::max<ss::row_t>(cell.fill_down, found->second - 1);
    }
    ss::row_t copies = 0;
    for (int pass = 0; pass <= copies; ++pass) {
        ss::col_t next = 0;
        for (const PendingCell& cell : cells_) {
            if (pass > 0 && cell.fill_down < pass) continue;
            copies = std::max(copies, cell.fill_down);
            // A formatted cell without a value may be a formula whose result comes late: its
            // format is kept when it makes the number a date or a padded code.
            if (pass == 0 && cell.kind == PendingCell::kEmpty && cell.has_xf) {
                const NumberFormatKind kind = styles_.KindOfXf(cell.xf);
                if (kind.date || kind.zero_pad > 0) late_formats_[Key(row_, cell.col)] = cell.xf;
            }
            // Cells the table would hold, the empty ones at the left included: a sheet of a few
            // bytes that repeats a cell far to the right down a million rows stops here.
            cells_made_ += static_cast<std::size_t>(cell.col - next) + 1;
            if (cells_made_ > kMaxSheetCells) {
                throw UserError(
                    "El libro " + file_ + " no se abrió: su hoja tiene más de " +
                    std::to_string(kMaxSheetCells / 1000000) +
                    " millones de celdas, muchas más que cualquier relación real; el archivo está "
                    "dañado o fue hecho para agotar la memoria.");
            }
            for (; next < cell.col; ++next) builder_.AppendCell({});
            builder_.AppendCell(TextOf(cell));
            next = cell.col + 1;
        }
        const int before = builder_.RowsKept();
        builder_.EndRow();
        if (builder_.RowsKept() > before) kept_rows_.push_back(row_ + pass);
        if (builder_.RowsKept() == kSampleRows) ReserveRoom();
    }
    row_ += copies;
    cells_.clear();
    row_text_.clear();
}

void Sheet::ReserveRoom() {
    if (expected_rows_ <= 2 * kSampleRows) return;
    const std::size_t row_bytes = builder_.TextBytes() / kSampleRows;
    const std::size_t text = row_bytes * expected_rows_ + row_bytes * expected_rows_ / 8;
    try {
        builder_.Reserve(expected_cells_, expected_rows_, text);
        kept_rows_.reserve(expected_rows_);
    } catch (const std::bad_alloc&) {
        // Only a hint: the table grows as it goes instead.
    }
}

void Formula::commit() {
    switch (result_) {
        case None:
            if (const std::string* text = sheet_.OdsText(row_, col_)) {
                sheet_.SetText(row_, col_, *text);
                break;
            }
            sheet_.MissingResult(row_, col_);
            break;
        case Empty:
            break;
        case String:
            sheet_.SetText(row_, col_, text_);
            break;
        case Number:
        case Bool:
            sheet_.SetNumber(row_, col_, number_, result_ == Bool);
            break;
    }
}

void ArrayFormula::set_result_string(ss::row_t row, ss::col_t col, std::string_view value) {
    sheet_.SetText(row, col, value);
}
void ArrayFormula::set_result_value(ss::row_t row, ss::col_t col, double value) {
    sheet_.SetNumber(row, col, value, false);
}
void ArrayFormula::set_result_bool(ss::row_t row, ss::col_t col, bool value) {
    sheet_.SetNumber(row, col, value ? 1 : 0, true);
}
