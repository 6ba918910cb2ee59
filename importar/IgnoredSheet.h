/*
 * Accepts the calls an import makes for a sheet and discards their arguments, so an unwanted sheet
 * can go through the same interface as one that is read. Formula cells go to a nested object that
 * discards them in the same way.
 */
#pragma once

#include <cstddef>
#include <string_view>

#include "importar/OrcusInterfaces.h"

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
    // One object serves all formula cells, since it stores nothing between them. The sheet owns
    // it, so the pointer is valid only while the sheet lives.
    ss::iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t, ss::col_t, std::string_view) override {}
    void set_string(ss::row_t, ss::col_t, ss::string_id_t) override {}
    void set_value(ss::row_t, ss::col_t, double) override {}
    void set_bool(ss::row_t, ss::col_t, bool) override {}
    void set_date_time(ss::row_t, ss::col_t, int, int, int, int, int, double) override {}
    void set_format(ss::row_t, ss::col_t, std::size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    // Rows, then columns: the same bounds as kMaxSheetRows and kMaxSheetCols.
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

  private:
    IgnoredFormula formula_;
};
