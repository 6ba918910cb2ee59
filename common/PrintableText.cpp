/*
 * Turns UTF-8 text into what code page 1252 can show, or refuses it. A first pass decodes the
 * text, stops at invalid bytes and control characters, and holds one character back so that a
 * following accent can merge into it. A second pass tries each remaining character against the
 * code page and refuses the first that has no byte there. A refusal returns nothing and, when
 * offending is given, leaves a description in it.
 */
#include "common/PrintableText.h"

#include <cstdio>

#include "common/TextEncoding.h"

namespace {

// The letters of code page 1252 that have a canonical decomposition, as (letter, accent, composed).
struct Composition {
    char32_t base, accent, composed;
};
constexpr Composition kCompositions[] = {
    {U'A', 0x300, 0xC0},  {U'E', 0x300, 0xC8},  {U'I', 0x300, 0xCC},  {U'O', 0x300, 0xD2},
    {U'U', 0x300, 0xD9},  {U'a', 0x300, 0xE0},  {U'e', 0x300, 0xE8},  {U'i', 0x300, 0xEC},
    {U'o', 0x300, 0xF2},  {U'u', 0x300, 0xF9},  {U'A', 0x301, 0xC1},  {U'E', 0x301, 0xC9},
    {U'I', 0x301, 0xCD},  {U'O', 0x301, 0xD3},  {U'U', 0x301, 0xDA},  {U'Y', 0x301, 0xDD},
    {U'a', 0x301, 0xE1},  {U'e', 0x301, 0xE9},  {U'i', 0x301, 0xED},  {U'o', 0x301, 0xF3},
    {U'u', 0x301, 0xFA},  {U'y', 0x301, 0xFD},  {U'A', 0x302, 0xC2},  {U'E', 0x302, 0xCA},
    {U'I', 0x302, 0xCE},  {U'O', 0x302, 0xD4},  {U'U', 0x302, 0xDB},  {U'a', 0x302, 0xE2},
    {U'e', 0x302, 0xEA},  {U'i', 0x302, 0xEE},  {U'o', 0x302, 0xF4},  {U'u', 0x302, 0xFB},
    {U'A', 0x303, 0xC3},  {U'N', 0x303, 0xD1},  {U'O', 0x303, 0xD5},  {U'a', 0x303, 0xE3},
    {U'n', 0x303, 0xF1},  {U'o', 0x303, 0xF5},  {U'A', 0x308, 0xC4},  {U'E', 0x308, 0xCB},
    {U'I', 0x308, 0xCF},  {U'O', 0x308, 0xD6},  {U'U', 0x308, 0xDC},  {U'Y', 0x308, 0x178},
    {U'a', 0x308, 0xE4},  {U'e', 0x308, 0xEB},  {U'i', 0x308, 0xEF},  {U'o', 0x308, 0xF6},
    {U'u', 0x308, 0xFC},  {U'y', 0x308, 0xFF},  {U'A', 0x30A, 0xC5},  {U'a', 0x30A, 0xE5},
    {U'C', 0x327, 0xC7},  {U'c', 0x327, 0xE7},  {U'S', 0x30C, 0x160}, {U's', 0x30C, 0x161},
    {U'Z', 0x30C, 0x17D}, {U'z', 0x30C, 0x17E},
};

char32_t Composed(char32_t base, char32_t accent) {
    for (const Composition& c : kCompositions)
        if (c.base == base && c.accent == accent) return c.composed;
    // Zero stands for no such pair; no composed letter in the table has that code.
    return 0;
}

// «ą» (U+0105); a character with no glyph by its code alone.
std::string Shown(char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    // Control characters and the accents U+0300 to U+036F would show nothing or attach themselves
    // to the quote mark, so the code stands alone.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || (cp >= 0x300 && cp < 0x370)) return code;
    std::string out = "«";
    AppendUtf8(out, cp);
    return out + "» (" + code + ")";
}

}  // namespace

std::optional<std::string> PrintableText(std::string_view utf8, std::string* offending) {
    std::string out;
    out.reserve(utf8.size());
    char32_t pending = 0;  // the last character, held back while an accent may follow it
    bool holding = false;
    auto refuse = [&](char32_t cp) -> std::optional<std::string> {
        if (offending) *offending = Shown(cp);
        return std::nullopt;
    };
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(utf8, at, cp);
        if (length == 0) {
            if (offending) *offending = "un byte que no es UTF-8";
            return std::nullopt;
        }
        at += length;
        if (holding) {
            // The composed letter stays pending, but no table entry has an accented base. So e +
            // U+0301 + U+0301 gives é and a loose accent, which the second pass refuses.
            if (const char32_t composed = Composed(pending, cp)) {
                pending = composed;
                continue;
            }
            AppendUtf8(out, pending);
        }
        // Must be refused here: the second pass would accept codes below 0x20, 0x7F and the C1
        // controls that code page 1252 maps to themselves, such as U+0081.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return refuse(cp);
        pending = cp;
        holding = true;
    }
    if (holding) AppendUtf8(out, pending);
    // What is left must have its byte in the code page.
    for (std::size_t at = 0; at < out.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(out, at, cp);
        if (!Utf8ToCp1252(std::string_view(out).substr(at, length))) return refuse(cp);
        at += length;
    }
    return out;
}
