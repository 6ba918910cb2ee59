#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "importar/CellText.h"
#include "importar/OrcusInterfaces.h"

// Of the styles, only what makes a number a date or a zero-padded code: each cell format's number
// format. Everything else is ignored.
class Styles : public ss::iface::import_styles {
  public:
    // The kind of numbers of cell format xf.
    NumberFormatKind KindOfXf(std::size_t xf) const;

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

    // An .xlsx file's number formats, read from its styles part before its sheet is streamed (what
    // liborcus would report is ignored from then on). False when the part is not well-formed: its
    // formats cannot all be known, and a date read as its day number would be a silent error.
    bool Preload(std::string_view styles_xml);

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
