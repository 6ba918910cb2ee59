#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "common/TextEncoding.h"
#include "common/UserError.h"

namespace {
std::function<std::string()>& Provider() {
    static std::function<std::string()> provider;
    return provider;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// One character at p[i] (a pair taken whole, already checked) written at o; returns the next i.
qsizetype PutCharacter(const char16_t* p, qsizetype i, char*& o) {
    char32_t c = p[i];
    qsizetype next = i + 1;
    if (IsHigh(static_cast<char16_t>(c))) {
        c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
        next = i + 2;
    }
    o += EncodeUtf8(c, o);
    return next;
}
}  // namespace

std::string Utf8Of(QStringView text) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    // First pass: the exact size, so a paste of many megabytes is allocated once. Branch-free, so the
    // compiler vectorises it; surrogates, rare in pasted tables, are checked in a pass of their own.
    std::size_t size = static_cast<std::size_t>(n);
    std::size_t surrogates = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        size += (c >= 0x80) + (c >= 0x800);
        surrogates += (c & 0xF800) == 0xD800;
    }
    if (surrogates) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (IsHigh(c) && i + 1 < n && IsLow(p[i + 1])) {
                size -= 2;  // counted as 3 + 3 above; a pair takes 4
                ++i;
            } else if (IsHigh(c) || IsLow(c)) {
                // No UTF-8 for it, and guessing a character would change the data unseen.
                throw UserError(
                    "El texto del portapapeles no es Unicode válido (mitad de un par sustituto sin "
                    "su pareja en el carácter " +
                    std::to_string(i + 1) + "); no se pegó nada");
            }
        }
    }
    std::string out(size, '\0');
    char* o = out.data();
    constexpr qsizetype kBlock = 16;
    qsizetype i = 0;
    while (i < n) {
        if (i + kBlock <= n) {
            char16_t any = 0;
            for (qsizetype k = 0; k < kBlock; ++k) any |= p[i + k];
            if (any < 0x80) {  // plain ASCII, the usual case: narrowed in one vector loop
                for (qsizetype k = 0; k < kBlock; ++k) o[k] = static_cast<char>(p[i + k]);
                o += kBlock;
                i += kBlock;
                continue;
            }
        }
        const qsizetype stop = std::min(n, i + kBlock);
        while (i < stop) i = PutCharacter(p, i, o);
    }
    return out;
}

std::string ClipboardText() {
    if (Provider()) return Provider()();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!clipboard) throw UserError("No se pudo leer el portapapeles");
    if (!data) return {};  // an empty clipboard
    // Another program's UTF-8 text is taken as its bytes: no UTF-16 copy of many megabytes on the way.
    static const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    if (!clipboard->ownsClipboard() && data->formats().contains(utf8)) {
        const QByteArray bytes = data->data(utf8);
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (!data->hasText()) return {};
    // The clipboard's copy of the text is shared, not duplicated; only the UTF-8 result is new.
    return Utf8Of(data->text());
}

void SetClipboardTextProvider(std::function<std::string()> provider) { Provider() = std::move(provider); }

void SetClipboardText(std::string_view text) {
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
