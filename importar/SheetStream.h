#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "importar/Sheet.h"
#include "importar/XmlPartStream.h"

// An .xlsx sheet's XML read as it is inflated and handed to Sheet cell by cell. Formula cells give
// the result the file keeps beside them; inline texts (<is>) are read as the shared ones are.
// Addresses past a spreadsheet's last row or column are refused before anything grows.
class SheetStream : public XmlPartStream {
  public:
    SheetStream(Sheet& sheet, std::string_view file, std::size_t xml_bytes)
        : XmlPartStream(file, "una de sus hojas"), sheet_(sheet), xml_bytes_(xml_bytes) {}

  private:
    void OnStart(std::string_view name, const Attributes& attributes) override;
    void OnEnd(std::string_view name) override;
    void OnText(std::string_view text) override;
    void Cell();
    // A cell's address ("B12"), refused past the sheet's end.
    void Place(std::string_view address);
    [[noreturn]] void Beyond(std::string_view what) const;

    Sheet& sheet_;
    std::size_t xml_bytes_;
    long row_ = -1;
    long col_ = -1;
    std::string type_;
    bool has_xf_ = false;
    std::size_t xf_ = 0;
    bool has_formula_ = false;
    bool has_value_ = false;
    bool in_value_ = false;  // inside <v>, or a <t> of an inline text
    int in_phonetic_ = 0;    // inside <rPh>: a reading aid, not the cell's text
    std::string value_;
};
