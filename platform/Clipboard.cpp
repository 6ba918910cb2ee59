#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "common/UserError.h"

namespace {
std::function<std::string()>& Provider() {
    static std::function<std::string()> provider;
    return provider;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }
}  // namespace

std::string Utf8Of(QStringView text) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    // First pass: the exact size, so a paste of many megabytes is allocated once.
    std::size_t size = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            size += 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (IsHigh(c) && i + 1 < n && IsLow(p[i + 1])) {
            size += 4;
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // No UTF-8 for it, and guessing a character would change the data unseen.
            throw UserError("El texto del portapapeles no es Unicode válido (mitad de un par sustituto sin su "
                            "pareja en el carácter " +
                            std::to_string(i + 1) + "); no se pegó nada");
        } else {
            size += 3;
        }
    }
    std::string out(size, '\0');
    char* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            continue;
        }
        if (IsHigh(static_cast<char16_t>(c))) {  // paired: the first pass made sure
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string ClipboardText() {
    if (Provider()) return Provider()();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!clipboard) throw UserError("No se pudo leer el portapapeles");
    if (!data || !data->hasText()) return {};  // an empty clipboard, or one without text
    // The clipboard's copy of the text is shared, not duplicated; only the UTF-8 result is new.
    return Utf8Of(data->text());
}

void SetClipboardTextProvider(std::function<std::string()> provider) { Provider() = std::move(provider); }
