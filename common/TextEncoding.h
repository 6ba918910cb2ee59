#pragma once

#include <optional>
#include <string>
#include <string_view>

// Inside the program every text is UTF-8. These convert at the edges: the settings file keeps the
// single bytes of code page 1252 that the Windows version writes, and plain tab-delimited text from
// spreadsheets arrives in that code page too.

// Writes the UTF-8 form of one code point (a scalar value: not a surrogate, <= 0x10FFFF) at out, which
// has room for 4 bytes, and returns how many bytes it wrote. Inline: converters call it per character.
inline std::size_t EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Appends the UTF-8 form of one code point, as EncodeUtf8 writes it.
void AppendUtf8(std::string& out, char32_t code_point);

// Decodes the strict UTF-8 sequence at byte `at` (which must be inside bytes) into code_point and
// returns its length, or returns 0 when the bytes there are not valid UTF-8.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, char32_t& code_point);

// The length of the longest prefix of bytes that is strict UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence. Where it stops is where the text goes wrong.
std::size_t ValidUtf8Prefix(std::string_view bytes);
inline bool IsValidUtf8(std::string_view bytes) { return ValidUtf8Prefix(bytes) == bytes.size(); }

// Text made safe to show on one line, however it was formed: a file name's bytes that are not UTF-8
// appear as \xE1, line breaks as \n and \r, other control characters as \x00 ... A tab stays, as do
// backslashes, so that showing shown text again changes nothing.
std::string ShownText(std::string_view bytes);

// "U+00E1": how messages name a character that may show nothing by itself.
std::string CodePointName(char32_t code_point);

// Every byte has a meaning: the five bytes that code page 1252 leaves unassigned (81, 8D, 8F, 90, 9D)
// become the C1 control of the same value, as Windows converts them, so every byte round-trips.
std::string Cp1252ToUtf8(std::string_view bytes);

// The code page 1252 bytes of a UTF-8 text, or nothing when a character has no byte there (or the
// text is not valid UTF-8). `offending`, when given, receives the first such character (or bytes).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::string* offending = nullptr);
