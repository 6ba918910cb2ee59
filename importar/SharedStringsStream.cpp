#include "importar/SharedStringsStream.h"

#include "common/UserError.h"
#include "importar/CellText.h"
#include "importar/ImportLimits.h"

void SharedStringsStream::OnStart(std::string_view name, const Attributes&) {
    if (name == "si") {
        in_item_ = true;
        in_phonetic_ = 0;
        text_.clear();
    } else if (name == "rPh") {
        ++in_phonetic_;
    } else if (name == "t") {
        in_text_ = in_item_ && in_phonetic_ == 0;
    }
}

void SharedStringsStream::OnEnd(std::string_view name) {
    if (name == "t") {
        in_text_ = false;
    } else if (name == "rPh") {
        --in_phonetic_;
    } else if (name == "si") {
        in_item_ = false;
        const std::string text = DecodeXmlEscapes(text_);
        if (CharCount(text) > kMaxCellChars)
            throw UserError(TooLongCellMessage("Uno de los textos", file(), text));
        strings_.append(text);
    }
}

void SharedStringsStream::OnText(std::string_view text) {
    if (!in_text_) return;
    if (text_.size() + text.size() > kMaxCellBytes) {
        text_.append(text.substr(0, 64));
        throw UserError(TooLongCellMessage("Uno de los textos", file(), text_));
    }
    text_.append(text);
}
