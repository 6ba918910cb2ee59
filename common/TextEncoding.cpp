/*
 * Converts between UTF-8 and code page 1252, checks UTF-8, and makes bytes showable. DecodeUtf8 is
 * the strict decoder the other functions step through text with; its length moves them on, and 0
 * marks bytes that are not UTF-8. One table serves both directions for bytes 0x80 to 0x9F: indexed
 * by byte towards UTF-8, searched by code point on the way back.
 */
#include "common/TextEncoding.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Code points of bytes 0x80..0x9F; the unassigned bytes map to the C1 control of the same value.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::size_t DecodeUtf8(std::string_view s, std::size_t at, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF; these and
    // stray continuation bytes fall through to 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    // Since at lies inside s, the subtraction cannot wrap.
    if (s.size() - at < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 decodes to 0, below 0x800. The last range rejects
    // surrogates, such as ED A0 80, which decodes to U+D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void AppendUtf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, EncodeUtf8(cp, bytes));
}

std::size_t ValidUtf8Prefix(std::string_view bytes) {
    char32_t cp;
    for (std::size_t at = 0; at < bytes.size();) {
        // Runs of ASCII, the bulk of pasted data, are checked eight bytes at a time.
        while (bytes.size() - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + at, 8);
            // A set top bit in one of the eight bytes means non-ASCII; the mask is the same for
            // every byte, so byte order does not matter.
            if (word & 0x8080808080808080ULL) break;
            at += 8;
        }
        // The fast loop can end exactly at the end, where DecodeUtf8 would have no byte to read.
        if (at == bytes.size()) break;
        const std::size_t len = DecodeUtf8(bytes, at, cp);
        if (len == 0) return at;
        at += len;
    }
    return bytes.size();
}

std::string CodePointName(char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
    return buffer;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else if (b < 0xA0) {
            AppendUtf8(out, kHighControls[b - 0x80]);
        } else {
            AppendUtf8(out, b);  // Latin-1 range: the byte is the code point
        }
    }
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::string* offending) {
    std::string out;
    out.reserve(utf8.size());
    char32_t cp;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t len = DecodeUtf8(utf8, at, cp);
        if (len == 0) {
            if (offending) offending->assign(utf8.substr(at, 1));
            return std::nullopt;
        }
        int byte = -1;
        // Here code point and byte are equal. Others are searched in the table: U+20AC is at index
        // 0 and becomes 0x80, while ą is not found and leaves byte at -1.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            byte = static_cast<int>(cp);
        } else {
            for (std::size_t i = 0; i < kHighControls.size(); ++i) {
                if (kHighControls[i] == cp) byte = static_cast<int>(0x80 + i);
            }
        }
        if (byte < 0) {
            if (offending) offending->assign(utf8.substr(at, len));
            return std::nullopt;
        }
        out.push_back(static_cast<char>(byte));
        at += len;
    }
    return out;
}

std::string ShownText(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    auto escape = [&](unsigned char b) {
        shown += "\\x";
        shown += kHex[b >> 4];
        shown += kHex[b & 0xF];
    };
    char32_t cp;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        const std::size_t n = DecodeUtf8(bytes, at, cp);
        if (n == 0) {
            // Only one byte is skipped, so a valid character right after a bad byte is still shown
            // as itself.
            escape(b);
            ++at;
            continue;
        }
        if (b == '\n')
            shown += "\\n";
        else if (b == '\r')
            shown += "\\r";
        else if ((b < 0x20 && b != '\t') || b == 0x7F)
            escape(b);
        else
            shown.append(bytes, at, n);
        at += n;
    }
    return shown;
}
