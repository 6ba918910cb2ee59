/*
 * Picks a decoder from the input's first bytes and hands back UTF-8 without the mark. UTF-16 of
 * either byte order goes through one decoder, which receives the text after its mark. Unmarked
 * bytes are tested as UTF-8 before falling back to code page 1252.
 */
#include "tabla/InputText.h"

#include <string_view>

#include "common/TextEncoding.h"
#include "common/UserError.h"

namespace {

std::string DecodeUtf16(std::string_view bytes, bool little_endian) {
    // Offsets in messages count from the file's first byte, mark included.
    constexpr std::size_t kMark = 2;
    // An even size also keeps the second byte of each unit within bounds below.
    if (bytes.size() % 2 != 0) {
        throw UserError("El archivo de entrada es UTF-16 pero tiene un número impar de bytes (" +
                        std::to_string(bytes.size() + kMark) + "): está incompleto.");
    }
    auto unit_at = [&](std::size_t i) -> char32_t {
        const auto lo = static_cast<unsigned char>(bytes[i + (little_endian ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(bytes[i + (little_endian ? 1 : 0)]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    auto lone = [&](std::size_t i) {
        return UserError("El archivo de entrada UTF-16 tiene un sustituto sin pareja en el byte " +
                         std::to_string(i + kMark) + ": no es texto válido.");
    };
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t cp = unit_at(i);
        // ASCII fast path: one unit becomes one byte.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 2 >= bytes.size()) throw lone(i);
            const char32_t low = unit_at(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) throw lone(i);
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low half; the loop's own step then passes the high one.
            i += 2;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            throw lone(i);
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace

std::string DecodeInputText(std::string bytes) {
    const std::string_view view(bytes);
    if (view.starts_with("\xFF\xFE")) return DecodeUtf16(view.substr(2), true);
    if (view.starts_with("\xFE\xFF")) return DecodeUtf16(view.substr(2), false);
    if (view.starts_with("\xEF\xBB\xBF")) {
        const std::size_t valid = ValidUtf8Prefix(view.substr(3));
        if (valid != view.size() - 3) {
            throw UserError(
                "El archivo de entrada empieza con la marca de UTF-8 pero no es UTF-8 válido "
                "(byte " +
                std::to_string(3 + valid) + ").");
        }
        // Shifts the buffer under view, so view must not be read after this.
        bytes.erase(0, 3);
        return bytes;
    }
    // This test must come first: the UTF-8 bytes C3 A9 (é) would read as two characters in 1252.
    if (IsValidUtf8(view)) return bytes;
    return Cp1252ToUtf8(view);
}
