#include "importar/SheetStream.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "common/UserError.h"
#include "importar/CellText.h"
#include "importar/ImportLimits.h"

namespace {

// "B12" → column 1, row 11; letters and digits beyond a sheet's end give values past its limits
// (without overflowing) so that the caller refuses them.
void ParseAddress(std::string_view address, long& row, long& col) {
    std::size_t i = 0;
    if (i < address.size() && address[i] == '$') ++i;
    col = 0;
    for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z'; ++i)
        col = std::min(col * 26 + (address[i] - 'A' + 1), kMaxSheetCols + 1);
    if (i < address.size() && address[i] == '$') ++i;
    row = 0;
    for (; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i)
        row = std::min(row * 10 + (address[i] - '0'), kMaxSheetRows + 1);
    --col;
    --row;
}

}  // namespace

void SheetStream::Beyond(std::string_view what) const {
    throw UserError("El libro " + file() + " no se abrió: una de sus hojas tiene " + std::string(what) +
                    " más allá de la fila 1.048.576 o de la columna XFD, donde termina toda hoja de "
                    "cálculo; el archivo está dañado o fue hecho para agotar la memoria.");
}

void SheetStream::Place(std::string_view address) {
    long row = 0, col = 0;
    ParseAddress(address, row, col);
    if (row >= kMaxSheetRows || col >= kMaxSheetCols) Beyond("la celda «" + Excerpt(address) + "»");
    // A cell without its row in the address keeps the row's.
    row_ = row >= 0 ? row : std::max(row_, 0L);
    col_ = std::max(col, 0L);
}

void SheetStream::OnStart(std::string_view name, const Attributes& attributes) {
    if (name == "c") {
        if (const std::optional<std::string_view> at = attributes.Get("r")) {
            Place(*at);
        } else if (++col_ >= kMaxSheetCols) {
            Beyond("una fila con celdas");
        }
        type_ = attributes.Get("t").value_or("");
        const std::optional<std::string_view> xf = attributes.Get("s");
        has_xf_ = xf.has_value();
        xf_ = 0;
        if (xf) std::from_chars(xf->data(), xf->data() + xf->size(), xf_);
        has_formula_ = has_value_ = false;
        in_phonetic_ = 0;
        value_.clear();
    } else if (name == "v") {
        in_value_ = has_value_ = true;
        value_.clear();
    } else if (name == "is") {
        has_value_ = true;
        value_.clear();
    } else if (name == "t") {
        in_value_ = in_phonetic_ == 0;
    } else if (name == "rPh") {
        ++in_phonetic_;
    } else if (name == "f") {
        has_formula_ = true;
    } else if (name == "row") {
        long row = row_ + 1;
        if (const std::optional<std::string_view> r = attributes.Get("r")) {
            row = 0;
            for (const char c : *r) {
                if (c < '0' || c > '9') break;
                row = std::min(row * 10 + (c - '0'), kMaxSheetRows + 1);
            }
            --row;
        }
        if (row >= kMaxSheetRows) Beyond("una fila");
        row_ = std::max(row, 0L);
        col_ = -1;
    } else if (name == "dimension") {
        if (const std::optional<std::string_view> ref = attributes.Get("ref")) {
            const std::string_view last =
                ref->substr(ref->find(':') == std::string_view::npos ? 0 : ref->find(':') + 1);
            long row = 0, col = 0;
            ParseAddress(last, row, col);
            // Only a hint for reserving room, never believed past the sheet's limits.
            sheet_.Expect(static_cast<std::size_t>(std::clamp(row + 1, 0L, kMaxSheetRows)),
                          static_cast<std::size_t>(std::clamp(col + 1, 0L, kMaxSheetCols)), xml_bytes_);
        }
    }
}

void SheetStream::OnEnd(std::string_view name) {
    if (name == "v" || name == "t") {
        in_value_ = false;
    } else if (name == "rPh") {
        --in_phonetic_;
    } else if (name == "c") {
        Cell();
    }
}

void SheetStream::OnText(std::string_view text) {
    if (!in_value_) return;
    if (value_.size() + text.size() > kMaxCellBytes) {
        value_.append(text.substr(0, 64));
        throw UserError(TooLongCellMessage("La celda " + CellName(row_, col_), file(), value_));
    }
    value_.append(text);
}

void SheetStream::Cell() {
    if (has_xf_) sheet_.set_format(row_, col_, xf_);
    if (has_formula_ && (!has_value_ || (value_.empty() && type_ != "str"))) sheet_.MissingResult(row_, col_);
    if (!has_value_) return;
    if (type_ == "str" || type_ == "inlineStr") value_ = DecodeXmlEscapes(value_);
    if (CharCount(value_) > kMaxCellChars)
        throw UserError(TooLongCellMessage("La celda " + CellName(row_, col_), file(), value_));
    if (type_ == "s") {
        std::size_t index = SIZE_MAX;  // a damaged index names a text the workbook does not hold
        std::from_chars(value_.data(), value_.data() + value_.size(), index);
        sheet_.set_string(row_, col_, static_cast<ss::string_id_t>(std::min<std::size_t>(index, UINT32_MAX)));
    } else if (type_ == "b") {
        sheet_.set_bool(row_, col_, value_ != "0");
    } else if (type_ == "str" || type_ == "e" || type_ == "inlineStr") {
        sheet_.set_auto(row_, col_, value_);
    } else if (int y, m, d; type_ == "d" && std::sscanf(value_.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3) {
        sheet_.set_date_time(row_, col_, y, m, d, 0, 0, 0);
    } else {
        // A number, read without the locale's decimal separator; text that is none is kept as text.
        double number = 0;
        const auto [end, error] = std::from_chars(value_.data(), value_.data() + value_.size(), number);
        if (error == std::errc() && end == value_.data() + value_.size())
            sheet_.set_value(row_, col_, number);
        else if (!value_.empty())
            sheet_.set_auto(row_, col_, value_);
    }
}
