#pragma once

#include <string>
#include <string_view>

#include "importar/StringPool.h"
#include "importar/XmlPartStream.h"

// An .xlsx file's shared texts (xl/sharedStrings.xml), one per <si> in their order, into a
// StringPool. A text is its <t> elements' texts joined, runs of formatting included, phonetic
// readings (<rPh>) left out, _xHHHH_ escapes decoded; an empty <si> is an empty text, so that every
// index after it still names its own text.
class SharedStringsStream : public XmlPartStream {
  public:
    SharedStringsStream(StringPool& strings, std::string_view file)
        : XmlPartStream(file, "la parte de sus textos compartidos"), strings_(strings) {}

  private:
    void OnStart(std::string_view name, const Attributes& attributes) override;
    void OnEnd(std::string_view name) override;
    void OnText(std::string_view text) override;

    StringPool& strings_;
    std::string text_;
    bool in_item_ = false;
    bool in_text_ = false;
    int in_phonetic_ = 0;
};
