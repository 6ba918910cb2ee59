#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "importar/OrcusInterfaces.h"

// Texts kept one after another in one buffer, found by their index: the workbook's shared strings.
class StringPool : public ss::iface::import_shared_strings {
  public:
    std::string_view At(std::size_t index) const {
        if (index + 1 >= ends_.size()) return {};
        return std::string_view(text_).substr(ends_[index], ends_[index + 1] - ends_[index]);
    }
    bool Has(std::size_t index) const { return index + 1 < ends_.size(); }

    std::size_t append(std::string_view s) override;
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
