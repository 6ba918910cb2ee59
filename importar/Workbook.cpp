#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/UserError.h"
#include "importar/CellText.h"
#include "importar/Readers.h"
#include "importar/ZipParts.h"

namespace ss = orcus::spreadsheet;

namespace {

// Texts kept one after another in one buffer, found by their index: the workbook's shared strings.
class StringPool : public ss::iface::import_shared_strings {
  public:
    std::string_view At(std::size_t index) const {
        if (index + 1 >= ends_.size()) return {};
        return std::string_view(text_).substr(ends_[index], ends_[index + 1] - ends_[index]);
    }
    bool Has(std::size_t index) const { return index + 1 < ends_.size(); }

    std::size_t append(std::string_view s) override {
        // 32-bit offsets, as in the table itself, which could not hold more text either.
        if (s.size() > UINT32_MAX - text_.size())
            throw UserError("El libro tiene más texto del que la tabla admite; no se abrió nada.");
        text_.append(s);
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
        return ends_.size() - 2;
    }
    // Duplicates cost a little memory; looking each text up would cost a hash of them all.
    std::size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments_.append(s); }
    std::size_t commit_segments() override {
        const std::size_t index = append(segments_);
        segments_.clear();
        return index;
    }

  private:
    std::string text_;
    std::vector<std::uint32_t> ends_{0};
    std::string segments_;
};

// Of the styles, only what makes a number a date or a zero-padded code: each cell format's number
// format. Everything else is ignored.
class Styles : public ss::iface::import_styles {
  public:
    // The kind of numbers of cell format xf.
    NumberFormatKind KindOfXf(std::size_t xf) const {
        if (xf >= xf_formats_.size()) return {};
        const std::size_t id = xf_formats_[xf];
        if (IsBuiltInDateFormat(id)) return {true, 0};
        for (const auto& [format_id, code] : formats_)
            if (format_id == id) return KindOfFormatCode(code);
        return {};
    }

    void set_font_count(std::size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                  ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    std::size_t commit_font() override { return fonts_++; }
    void set_fill_count(std::size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    std::size_t commit_fill() override { return fills_++; }
    void set_border_count(std::size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    std::size_t commit_border() override { return borders_++; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    std::size_t commit_cell_protection() override { return protections_++; }
    void set_number_format_count(std::size_t) override {}
    void set_number_format_identifier(std::size_t id) override { format_id_ = id; }
    void set_number_format_code(std::string_view s) override { format_code_ = s; }
    std::size_t commit_number_format() override {
        if (!preloaded_) formats_.emplace_back(format_id_, format_code_);
        format_code_.clear();
        return formats_.size() - 1;
    }
    void set_cell_xf_count(std::size_t) override {}
    void set_cell_style_xf_count(std::size_t) override {}
    void set_dxf_count(std::size_t) override {}
    void set_xf_font(std::size_t) override {}
    void set_xf_fill(std::size_t) override {}
    void set_xf_border(std::size_t) override {}
    void set_xf_protection(std::size_t) override {}
    void set_xf_number_format(std::size_t index) override { xf_format_ = index; }
    void set_xf_style_xf(std::size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    std::size_t commit_cell_xf() override {
        if (!preloaded_) xf_formats_.push_back(xf_format_);
        xf_format_ = 0;
        return xf_formats_.size() - 1;
    }
    std::size_t commit_cell_style_xf() override {
        xf_format_ = 0;
        return style_xfs_++;
    }
    std::size_t commit_dxf() override {
        xf_format_ = 0;
        return dxfs_++;
    }
    void set_cell_style_count(std::size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(std::size_t) override {}
    void set_cell_style_builtin(std::size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    std::size_t commit_cell_style() override { return cell_styles_++; }

    // liborcus reads an .xlsx file's styles only after its sheets, too late for numbers streamed row
    // by row; so the number formats are read beforehand from the styles part itself, and what
    // liborcus reports later is ignored.
    void Preload(std::string_view styles_xml) {
        preloaded_ = true;
        xmlTextReaderPtr reader =
            xmlReaderForMemory(styles_xml.data(), static_cast<int>(styles_xml.size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!reader) return;
        auto attribute = [reader](const char* name) {
            xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
            std::string text = value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            return text;
        };
        bool in_cell_xfs = false;
        while (xmlTextReaderRead(reader) == 1) {
            const std::string_view name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
            const int type = xmlTextReaderNodeType(reader);
            if (name == "cellXfs") {
                in_cell_xfs = type == XML_READER_TYPE_ELEMENT && !xmlTextReaderIsEmptyElement(reader);
            } else if (type == XML_READER_TYPE_ELEMENT && name == "numFmt") {
                formats_.emplace_back(std::strtoull(attribute("numFmtId").c_str(), nullptr, 10),
                                      attribute("formatCode"));
            } else if (type == XML_READER_TYPE_ELEMENT && name == "xf" && in_cell_xfs) {
                xf_formats_.push_back(std::strtoull(attribute("numFmtId").c_str(), nullptr, 10));
            }
        }
        xmlFreeTextReader(reader);
    }

  private:
    bool preloaded_ = false;
    std::vector<std::pair<std::size_t, std::string>> formats_;  // number format id, code
    std::vector<std::size_t> xf_formats_;                       // per cell format: its number format id
    std::size_t format_id_ = 0;
    std::string format_code_;
    std::size_t xf_format_ = 0;
    std::size_t fonts_ = 0, fills_ = 0, borders_ = 0, protections_ = 0, style_xfs_ = 0, dxfs_ = 0,
                cell_styles_ = 0;
};

// Cell addresses in the A1 style of .xlsx ("B12", "$B$12", "A1:C3"), which liborcus asks about for
// shared formulas and tables; the formulas themselves are never computed.
class References : public ss::iface::import_reference_resolver {
  public:
    ss::src_address_t resolve_address(std::string_view address) override {
        ss::src_address_t at{0, 0, 0};
        std::size_t i = 0;
        long col = 0, row = 0;
        if (i < address.size() && address[i] == '$') ++i;
        for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z'; ++i)
            col = col * 26 + (address[i] - 'A' + 1);
        if (i < address.size() && address[i] == '$') ++i;
        for (; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i)
            row = row * 10 + (address[i] - '0');
        at.column = static_cast<ss::col_t>(col > 0 ? col - 1 : 0);
        at.row = static_cast<ss::row_t>(row > 0 ? row - 1 : 0);
        return at;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const std::size_t colon = range.find(':');
        const ss::src_address_t first = resolve_address(range.substr(0, colon));
        return {first, colon == std::string_view::npos ? first : resolve_address(range.substr(colon + 1))};
    }
};

class Settings : public ss::iface::import_global_settings {
  public:
    void set_origin_date(int year, int month, int day) override {
        origin_year = year;
        origin_month = month;
        origin_day = day;
    }
    void set_default_formula_grammar(ss::formula_grammar_t grammar) override { grammar_ = grammar; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
    void set_character_set(orcus::character_set_t) override {}

    int origin_year = 1899, origin_month = 12, origin_day = 30;

  private:
    ss::formula_grammar_t grammar_ = ss::formula_grammar_t::unknown;
};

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
          const Settings& settings, std::string_view file)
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
        At(row, col).fill_down = range_size;
    }
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    void SetText(ss::row_t row, ss::col_t col, std::string_view s) {
        if (row < row_) return AddLate(row, col, s);
        PendingCell& cell = At(row, col);
        cell.kind = PendingCell::kText;
        cell.index = row_text_.size();
        cell.size = s.size();
        row_text_.append(s);
    }
    void SetNumber(ss::row_t row, ss::col_t col, double value, bool boolean) {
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

    void MissingResult(ss::row_t row, ss::col_t col) {
        throw UserError(
            "La celda " + CellName(row, col) + " de " + file_ +
            " tiene una fórmula sin su resultado guardado (el libro lo escribió un programa que no "
            "calcula). Ábralo en su hoja de cálculo, guárdelo y vuelva a abrirlo aquí.");
    }

    // Hands the last row to the builder.
    void Finish() { Flush(); }

    // The table read. liborcus gives the results of an .xlsx sheet's formulas only after all its
    // other cells, so those come late and are merged in here, each at its place.
    WithholdingsTable Take(WithholdingsTable::Limits limits) {
        WithholdingsTable streamed = builder_.Finish();
        if (late_.empty()) return streamed;
        std::stable_sort(late_.begin(), late_.end(), [](const Late& a, const Late& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        WithholdingsTable::Builder merged(limits);
        std::size_t j = 0;
        auto late_text = [this](const Late& l) {
            return std::string_view(late_text_).substr(l.offset, l.size);
        };
        // Appends the cells of sheet row `row`: the streamed row `kept` (or none) under the late cells.
        auto emit = [&](ss::row_t row, int kept) {
            int col = 0;
            const int width = kept >= 0 ? streamed.ColCount() : 0;
            for (; j < late_.size() && late_[j].row == row; ++j) {
                for (; col < late_[j].col; ++col)
                    merged.AppendCell(col < width ? streamed.Cell(col, kept) : "");
                // The last of several results for one cell wins, as it would in the sheet.
                if (j + 1 < late_.size() && late_[j + 1].row == row && late_[j + 1].col == late_[j].col)
                    continue;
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
    void AddLate(ss::row_t row, ss::col_t col, std::string_view text) {
        if (late_text_.size() + text.size() > UINT32_MAX)
            throw UserError("El libro " + file_ + " es demasiado grande.");
        late_.push_back(Late{row, col, static_cast<std::uint32_t>(late_text_.size()),
                             static_cast<std::uint32_t>(text.size())});
        late_text_.append(text);
    }

    PendingCell& At(ss::row_t row, ss::col_t col) {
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

    std::string TextOf(const PendingCell& cell) const {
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

    void Flush() {
        if (cells_.empty()) return;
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

    static constexpr int kSampleRows = 256;
    void ReserveRoom() {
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

    WithholdingsTable::Builder& builder_;
    const StringPool& strings_;
    const Styles& styles_;
    const Settings& settings_;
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
};

void Formula::commit() {
    switch (result_) {
        case None:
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

// The sheets not read: everything they hold is let go.
class IgnoredSheet : public ss::iface::import_sheet {
  public:
    class IgnoredFormula : public ss::iface::import_formula {
      public:
        void set_position(ss::row_t, ss::col_t) override {}
        void set_formula(ss::formula_grammar_t, std::string_view) override {}
        void set_shared_formula_index(std::size_t) override {}
        void set_result_string(std::string_view) override {}
        void set_result_value(double) override {}
        void set_result_bool(bool) override {}
        void set_result_empty() override {}
        void commit() override {}
    };
    ss::iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t, ss::col_t, std::string_view) override {}
    void set_string(ss::row_t, ss::col_t, ss::string_id_t) override {}
    void set_value(ss::row_t, ss::col_t, double) override {}
    void set_bool(ss::row_t, ss::col_t, bool) override {}
    void set_date_time(ss::row_t, ss::col_t, int, int, int, int, int, double) override {}
    void set_format(ss::row_t, ss::col_t, std::size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

  private:
    IgnoredFormula formula_;
};

class Factory : public ss::iface::import_factory {
  public:
    Factory(WithholdingsTable::Builder& builder, std::string_view wanted, std::string_view file)
        : wanted_(wanted), sheet_(builder, strings_, styles_, settings_, file) {}

    ss::iface::import_global_settings* get_global_settings() override { return &settings_; }
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    ss::iface::import_styles* get_styles() override { return &styles_; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
        return &references_;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
        names.emplace_back(name);
        const bool pick = wanted_.empty() ? names.size() == 1 : name == wanted_ && !picked;
        if (pick) {
            picked = true;
            chosen = std::string(name);
        }
        sheets_.push_back(pick ? static_cast<ss::iface::import_sheet*>(&sheet_) : &ignored_);
        return sheets_.back();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return sheets_[i];
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && static_cast<std::size_t>(index) < sheets_.size() ? sheets_[index] : nullptr;
    }
    void finalize() override { sheet_.Finish(); }
    WithholdingsTable Take(WithholdingsTable::Limits limits) { return sheet_.Take(limits); }
    Styles& styles() { return styles_; }
    Sheet& sheet() { return sheet_; }

    std::vector<std::string> names;
    std::string chosen;
    bool picked = false;

  private:
    std::string wanted_;
    StringPool strings_;
    Styles styles_;
    Settings settings_;
    References references_;
    Sheet sheet_;
    IgnoredSheet ignored_;
    std::vector<ss::iface::import_sheet*> sheets_;
};

std::string CannotReadMessage(const std::string& file) {
    return "El libro " + file +
           " fue escrito de una forma que este programa no sabe leer (rutas absolutas o textos en "
           "línea, como los escriben algunas bibliotecas de programación). Ábralo en su hoja de "
           "cálculo, guárdelo y vuelva a abrirlo aquí.";
}

// The parts of an .xlsx file that say which sheet is where: the workbook names its sheets and
// their relationship ids, its relationships part maps each id to a part.
// Each sheet's part by sheet name, or nothing when the workbook is not laid out as expected.
std::optional<std::vector<std::pair<std::string, const ZipPart*>>> SheetParts(
    std::string_view archive, const std::vector<ZipPart>& parts) {
    auto find = [&parts](std::string_view name) -> const ZipPart* {
        for (const ZipPart& part : parts)
            if (part.name == name) return &part;
        return nullptr;
    };
    // Every element named `element` of a small part, as the attributes asked for.
    auto elements = [&](const ZipPart* part, std::string_view element, std::vector<std::string_view> names) {
        std::vector<std::vector<std::string>> found;
        const std::optional<std::string> text = part ? ReadZipPart(archive, *part) : std::nullopt;
        if (!text) return found;
        xmlTextReaderPtr reader =
            xmlReaderForMemory(text->data(), static_cast<int>(text->size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!reader) return found;
        while (xmlTextReaderRead(reader) == 1) {
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
            if (reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)) != element) continue;
            found.emplace_back();
            for (const std::string_view name : names) {
                std::string value;
                // Attributes by local name: "id" is "r:id" in the workbook.
                for (int more = xmlTextReaderMoveToFirstAttribute(reader); more == 1;
                     more = xmlTextReaderMoveToNextAttribute(reader)) {
                    if (reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)) == name) {
                        value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
                        break;
                    }
                }
                xmlTextReaderMoveToElement(reader);
                found.back().push_back(std::move(value));
            }
        }
        xmlFreeTextReader(reader);
        return found;
    };
    // A relationship's target, relative to the folder of the part that names it, or absolute.
    auto resolve = [](std::string_view folder, std::string_view target) {
        if (target.starts_with('/')) return std::string(target.substr(1));
        std::string path(folder);
        while (target.starts_with("../") && !path.empty()) {
            path.pop_back();
            path.erase(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
            target.remove_prefix(3);
        }
        return path + std::string(target);
    };
    std::string workbook = "xl/workbook.xml";
    for (const auto& rel : elements(find("_rels/.rels"), "Relationship", {"Type", "Target"}))
        if (rel[0].ends_with("/officeDocument")) workbook = resolve("", rel[1]);
    const std::size_t slash = workbook.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : workbook.substr(0, slash + 1);
    const std::string file = workbook.substr(folder.size());
    const auto rels = elements(find(folder + "_rels/" + file + ".rels"), "Relationship", {"Id", "Target"});
    std::vector<std::pair<std::string, const ZipPart*>> sheets;
    for (const auto& sheet : elements(find(workbook), "sheet", {"name", "id"})) {
        const ZipPart* part = nullptr;
        for (const auto& rel : rels)
            if (rel[0] == sheet[1]) part = find(resolve(folder, rel[1]));
        if (!part) return std::nullopt;
        sheets.emplace_back(sheet[0], part);
    }
    if (sheets.empty()) return std::nullopt;
    return sheets;
}

// A sheet's XML read as it is inflated, 64 KB at a time, by libxml2's push parser, and handed to
// Sheet cell by cell: the part is never held whole. Formula cells give the result the file keeps
// beside them.
class SheetStream {
  public:
    SheetStream(Sheet& sheet, std::string_view file) : sheet_(sheet), file_(file) {}

    void Read(std::string_view archive, const ZipPart& part) {
        size_ = part.size;
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &SheetStream::Start;
        sax.endElementNs = &SheetStream::End;
        sax.characters = &SheetStream::Text;
        sax.serror = [](void*, xmlErrorPtr) {};  // reported below, once
        parser_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!parser_) throw std::bad_alloc();
        xmlCtxtUseOptions(parser_, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        bool failed = false;
        const bool whole = StreamZipPart(archive, part, [&](std::string_view chunk) {
            failed = xmlParseChunk(parser_, chunk.data(), static_cast<int>(chunk.size()), 0) != 0;
            return !failed && !error_;
        });
        if (whole && !failed && !error_) failed = xmlParseChunk(parser_, nullptr, 0, 1) != 0;
        std::string problem;
        if (failed && !error_) {
            const xmlError* e = xmlCtxtGetLastError(parser_);
            problem = e && e->message ? e->message : "";
            while (!problem.empty() && (problem.back() == '\n' || problem.back() == ' ')) problem.pop_back();
            problem = " (línea " + std::to_string(e ? e->line : 0) + ": " + problem + ")";
        }
        xmlFreeParserCtxt(parser_);
        parser_ = nullptr;
        if (error_) std::rethrow_exception(error_);
        if (!whole) {
            throw UserError("El libro " + file_ +
                            " está dañado: el archivo zip que lo contiene está incompleto o roto. Pida una "
                            "copia nueva del archivo.");
        }
        if (failed)
            throw UserError("El libro " + file_ + " está dañado: una de sus hojas no es XML válido" +
                            problem + ".");
    }

  private:
    // Runs a step of the parse; an exception stops the parser and is thrown again once it has
    // returned, never through libxml2's own frames.
    template <typename Step>
    void Guarded(Step step) {
        if (error_) return;
        try {
            step();
        } catch (...) {
            error_ = std::current_exception();
            xmlStopParser(parser_);
        }
    }

    static std::string_view Name(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

    static void Start(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                      int count, int, const xmlChar** attributes) {
        auto& s = *static_cast<SheetStream*>(self);
        s.Guarded([&] { s.OnStart(Name(name), count, attributes); });
    }
    static void End(void* self, const xmlChar* name, const xmlChar*, const xmlChar*) {
        auto& s = *static_cast<SheetStream*>(self);
        s.Guarded([&] { s.OnEnd(Name(name)); });
    }
    static void Text(void* self, const xmlChar* text, int size) {
        auto& s = *static_cast<SheetStream*>(self);
        if (s.in_value_) {
            s.Guarded([&] {
                s.value_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
            });
        }
    }

    void OnStart(std::string_view name, int count, const xmlChar** attributes) {
        // Each attribute is five pointers: local name, prefix, namespace, value, value's end.
        auto attribute = [&](std::string_view wanted) -> std::optional<std::string_view> {
            for (int i = 0; i < count; ++i) {
                const xmlChar** a = attributes + 5 * i;
                if (Name(a[0]) == wanted)
                    return std::string_view(reinterpret_cast<const char*>(a[3]),
                                            static_cast<std::size_t>(a[4] - a[3]));
            }
            return std::nullopt;
        };
        if (name == "c") {
            const std::optional<std::string_view> at = attribute("r");
            if (at) {
                const ss::src_address_t address = References().resolve_address(*at);
                row_ = address.row;
                col_ = address.column;
            } else {
                ++col_;
            }
            type_ = attribute("t").value_or("");
            const std::optional<std::string_view> xf = attribute("s");
            has_xf_ = xf.has_value();
            xf_ = 0;
            if (xf) std::from_chars(xf->data(), xf->data() + xf->size(), xf_);
            has_formula_ = has_value_ = false;
            value_.clear();
        } else if (name == "v") {
            in_value_ = has_value_ = true;
            value_.clear();
        } else if (name == "f") {
            has_formula_ = true;
        } else if (name == "row") {
            const std::optional<std::string_view> r = attribute("r");
            row_ =
                r ? static_cast<ss::row_t>(std::strtol(std::string(*r).c_str(), nullptr, 10) - 1) : row_ + 1;
            col_ = -1;
        } else if (name == "is") {
            throw UserError(CannotReadMessage(file_));
        } else if (name == "dimension") {
            if (const std::optional<std::string_view> ref = attribute("ref")) {
                const ss::src_range_t range = References().resolve_range(*ref);
                sheet_.Expect(static_cast<std::size_t>(range.last.row) + 1,
                              static_cast<std::size_t>(range.last.column) + 1, size_);
            }
        }
    }

    void OnEnd(std::string_view name) {
        if (name == "v") {
            in_value_ = false;
        } else if (name == "c") {
            Cell();
        }
    }

    void Cell() {
        if (has_xf_) sheet_.set_format(row_, col_, xf_);
        if (has_formula_ && (!has_value_ || (value_.empty() && type_ != "str")))
            sheet_.MissingResult(row_, col_);
        if (!has_value_) return;
        if (type_ == "s") {
            std::size_t index = SIZE_MAX;  // a damaged index names a text the workbook does not hold
            std::from_chars(value_.data(), value_.data() + value_.size(), index);
            sheet_.set_string(row_, col_,
                              static_cast<ss::string_id_t>(std::min<std::size_t>(index, UINT32_MAX)));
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

    Sheet& sheet_;
    std::string file_;
    xmlParserCtxtPtr parser_ = nullptr;
    std::exception_ptr error_;
    std::size_t size_ = 0;
    ss::row_t row_ = -1;
    ss::col_t col_ = -1;
    std::string type_;
    bool has_xf_ = false;
    std::size_t xf_ = 0;
    bool has_formula_ = false;
    bool has_value_ = false;
    bool in_value_ = false;
    std::string value_;
};

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// liborcus finds a workbook's parts only by paths relative to the part that names them; a part named
// by an absolute path ("/xl/worksheets/sheet1.xml", as some libraries write) would be skipped without a
// word, and its sheet would read empty.
// It also drops a sheet's inline texts (<is>), so a workbook whose sheets liborcus reads (`sheets`)
// and that holds any is refused rather than read with empty cells in their place.
// Also hands back the styles part's text, for Styles::Preload, and the largest sheet's size, for
// Sheet::Expect.
struct SheetSize {
    std::size_t rows = 0, cols = 0, xml_bytes = 0;
};
bool HasPartsLiborcusSkips(std::string_view bytes, bool sheets, std::string& styles, SheetSize& largest) {
    try {
        orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        orcus::zip_archive archive(&stream);
        archive.load();
        std::vector<unsigned char> rels;
        for (std::size_t i = 0; i < archive.get_file_entry_count(); ++i) {
            const std::string_view entry = archive.get_file_entry_name(i);
            const bool relations = entry.ends_with(".rels") && entry != "_rels/.rels";
            const bool sheet = sheets && entry.starts_with("xl/worksheets/") && entry.ends_with(".xml");
            if (entry == "xl/styles.xml") {
                rels.clear();
                if (archive.read_file_entry(entry, rels)) styles.assign(rels.begin(), rels.end());
                continue;
            }
            if (!relations && !sheet) continue;
            rels.clear();
            if (!archive.read_file_entry(entry, rels)) continue;
            const std::string_view text(reinterpret_cast<const char*>(rels.data()), rels.size());
            if (relations && (text.find("Target=\"/") != std::string_view::npos ||
                              text.find("Target='/") != std::string_view::npos))
                return true;
            if (sheet && text.find("<is>") != std::string_view::npos) return true;
            // <dimension ref="A1:G100001"/>, near the start of the sheet.
            constexpr std::string_view kDimension = "<dimension ref=\"";
            const std::size_t at = text.substr(0, 4096).find(kDimension);
            if (sheet && at != std::string_view::npos && text.size() > largest.xml_bytes) {
                const std::string_view ref = text.substr(at + kDimension.size());
                const ss::src_range_t range = References().resolve_range(ref.substr(0, ref.find('"')));
                largest = {static_cast<std::size_t>(range.last.row) + 1,
                           static_cast<std::size_t>(range.last.column) + 1, text.size()};
            }
        }
    } catch (const std::exception&) {
    }
    return false;
}

// An .ods saved with a password keeps its parts encrypted; its manifest says so.
bool IsEncryptedOds(std::string_view bytes) {
    try {
        orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        orcus::zip_archive archive(&stream);
        archive.load();
        std::vector<unsigned char> manifest;
        if (!archive.read_file_entry("META-INF/manifest.xml", manifest)) return false;
        const std::string_view text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
        return text.find("encryption-data") != std::string_view::npos;
    } catch (const std::exception&) {
        return false;  // the reader itself reports what is wrong with the zip
    }
}

}  // namespace

OpenedFile ReadWorkbook(std::string bytes, FileFormat format, std::string_view sheet, std::string_view name,
                        WithholdingsTable::Limits limits) {
    const std::string file(name);
    const char* kind = format == FileFormat::Ods ? ".ods" : ".xlsx";
    if (StartsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        throw UserError(
            "El libro " + file +
            " está protegido con una contraseña de apertura (o es un libro .xls antiguo), y no se "
            "puede leer. Ábralo en su hoja de cálculo, quítele la contraseña, guárdelo como " +
            kind + " y vuelva a abrirlo aquí.");
    }
    if (!StartsWith(bytes, "PK\x03\x04")) {
        throw UserError(
            "El archivo " + file + " no es un libro " + kind +
            ": su contenido no es el de un libro (un archivo zip). ¿Tiene la extensión correcta?");
    }
    if (format == FileFormat::Ods && IsEncryptedOds(bytes)) {
        throw UserError(
            "El libro " + file +
            " está protegido con una contraseña de apertura y no se puede leer. Ábralo en su hoja de "
            "cálculo, quítele la contraseña, guárdelo y vuelva a abrirlo aquí.");
    }

    // liborcus holds a sheet's whole XML while it reads it, five and more times the file. So an .xlsx
    // file's sheet is read here instead, as it is inflated, and liborcus reads the rest (the sheets'
    // names, the shared texts, the settings) with the sheets' parts hidden from it: renamed in this
    // copy of the file, so that it finds none and skips them. A workbook laid out otherwise than
    // this reader expects is left to liborcus whole.
    std::optional<std::vector<ZipPart>> parts;
    std::optional<std::vector<std::pair<std::string, const ZipPart*>>> sheet_parts;
    if (format == FileFormat::Xlsx) {
        parts = ReadZipDirectory(bytes);
        if (parts) sheet_parts = SheetParts(bytes, *parts);
    }
    std::string styles;
    SheetSize largest;
    if (format == FileFormat::Xlsx && HasPartsLiborcusSkips(bytes, !sheet_parts, styles, largest)) {
        throw UserError(CannotReadMessage(file));
    }
    if (sheet_parts) {
        for (const auto& [sheet_name, part] : *sheet_parts)
            bytes[part->name_at] = bytes[part->local_name_at] = '?';
    }

    WithholdingsTable::Builder builder(limits);
    Factory factory(builder, sheet, file);
    if (format == FileFormat::Xlsx) factory.styles().Preload(styles);
    factory.sheet().Expect(largest.rows, largest.cols, largest.xml_bytes);
    std::string().swap(styles);
    try {
        if (format == FileFormat::Ods) {
            orcus::orcus_ods filter(&factory);
            filter.read_stream(bytes);
        } else {
            orcus::orcus_xlsx filter(&factory);
            filter.read_stream(bytes);
        }
        if (sheet_parts && factory.picked) {
            const ZipPart* part = nullptr;
            for (const auto& [sheet_name, sheet_part] : *sheet_parts)
                if (sheet_name == factory.chosen && !part) part = sheet_part;
            if (!part)
                throw UserError("El libro " + file + " está dañado: no contiene su hoja «" + factory.chosen +
                                "».");
            SheetStream(factory.sheet(), file).Read(bytes, *part);
            factory.sheet().Finish();
        }
    } catch (const UserError&) {
        throw;
    } catch (const orcus::zip_error& e) {
        const std::string detail = e.what();
        throw UserError(
            "El libro " + file + " está dañado: el archivo zip que lo contiene está incompleto o roto" +
            (detail.empty() ? std::string() : " (" + detail + ")") + ". Pida una copia nueva del archivo.");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw UserError("El libro " + file + " está dañado o no es un " + kind + " válido (" + e.what() +
                        ").");
    }
    if (!sheet.empty() && !factory.picked) {
        std::string list;
        for (const auto& n : factory.names) list += (list.empty() ? "«" : ", «") + n + "»";
        throw UserError("El libro " + file + " no tiene ninguna hoja llamada «" + std::string(sheet) +
                        "». Sus hojas son: " + (list.empty() ? "ninguna" : list) + ".");
    }
    if (factory.names.empty())
        throw UserError("El archivo " + file + " no es un libro " + kind + " válido: no tiene ninguna hoja.");
    OpenedFile opened;
    opened.table = factory.Take(limits);
    opened.sheets = std::move(factory.names);
    opened.sheet = std::move(factory.chosen);
    return opened;
}
