#pragma once

#include <QString>
#include <string_view>

// UTF-8 text, the program's own form, as Qt's text (the other way is Utf8Of, in Clipboard.h).
inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
