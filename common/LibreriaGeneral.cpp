/*
 * Strips blanks and splits text at a delimiter by moving string_view bounds. The std::string
 * overloads run the view version over their own buffer, then erase the bytes it dropped.
 */
#include "common/LibreriaGeneral.h"

void TrimBlanks(std::string_view& text) {
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    std::size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) --last;
    text = text.substr(first, last - first);
}

void TrimBlanks(std::string& text) {
    std::string_view view(text);
    TrimBlanks(view);
    const auto offset = static_cast<std::size_t>(view.data() - text.data());
    // The tail goes first, while offset still counts from the old start: in "  ab " offset is 2
    // and the view's size 2, so bytes from 4 on go, then the first 2.
    text.erase(offset + view.size());
    text.erase(0, offset);
}

void TakeToken(std::string_view& text, std::string_view delimiter, std::string_view& head) {
    // One-byte delimiters (CR, TAB: every call of the paste) go straight to the byte search.
    const std::size_t at = delimiter.empty()       ? std::string_view::npos
                           : delimiter.size() == 1 ? text.find(delimiter.front())
                                                   : text.find(delimiter);
    if (at == std::string_view::npos) {
        head = text;
        text = text.substr(text.size());
        return;
    }
    head = text.substr(0, at);
    text.remove_prefix(at + delimiter.size());
}

void TakeToken(std::string& text, std::string_view delimiter, std::string& head) {
    std::string_view rest(text);
    std::string_view piece;
    TakeToken(rest, delimiter, piece);
    // Copied before the erase, which would shift the bytes piece points at.
    head.assign(piece);
    text.erase(0, text.size() - rest.size());
}
