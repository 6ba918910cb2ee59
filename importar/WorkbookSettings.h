/*
 * Keeps what an import reports about the whole workbook: the origin date in public fields, the
 * formula grammar behind a getter; the character set is ignored.
 */
#pragma once

// The workbook's own settings: the date its day numbers count from.
class WorkbookSettings : public ss::iface::import_global_settings {
  public:
    void set_origin_date(int year, int month, int day) override {
        origin_year = year;
        origin_month = month;
        origin_day = day;
    }
    void set_default_formula_grammar(ss::formula_grammar_t grammar) override { grammar_ = grammar; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
    void set_character_set(orcus::character_set_t) override {}

    // Unless a date is set, day 1 is 31 December 1899.
    int origin_year = 1899, origin_month = 12, origin_day = 30;

  private:
    ss::formula_grammar_t grammar_ = ss::formula_grammar_t::unknown;
};
