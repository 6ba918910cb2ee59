#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "importar/XmlPartStream.h"

// What liborcus does not say about an .ods file's content, read beforehand as it is inflated: which
// rows with content are repeated (liborcus reads such a row once and skips its copies), and the text
// results stored beside formulas (which it drops). It also refuses, before liborcus holds the content
// whole, a content larger than kMaxOdsContentBytes, rows or columns past a sheet's end, and more cells
// than kMaxSheetCells.
struct OdsTable {
    std::unordered_map<long, long> repeated_rows;          // sheet row → copies in all
    std::unordered_map<std::uint64_t, std::string> texts;  // (row << 32 | col) → a formula's text
};

class OdsContentScan : public XmlPartStream {
  public:
    explicit OdsContentScan(std::string_view file) : XmlPartStream(file, "su contenido") {}
    std::vector<OdsTable> tables;

  private:
    void OnStart(std::string_view name, const Attributes& attributes) override;
    void OnEnd(std::string_view name) override;
    void OnText(std::string_view) override {}
    [[noreturn]] void Beyond() const;

    long row_ = 0, col_ = 0;
    long row_repeat_ = 1, col_repeat_ = 1;
    long row_width_ = 0;  // columns up to the row's last cell with content
    bool in_cell_ = false, cell_content_ = false;
    std::size_t cells_ = 0;
};
