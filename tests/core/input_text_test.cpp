/*
 * Runs DecodeInputText over two tables of byte strings: one lists inputs with their exact UTF-8
 * result, the other lists malformed inputs with a piece of the Spanish error they must raise. Both
 * tables build their UTF-16 rows with Utf16, and each row's label is printed when it fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/UserError.h"
#include "tabla/InputText.h"
#include "tests/UserErrors.h"

namespace {

// UTF-16 bytes of an ASCII/Latin-1 text, with the given mark.
std::string Utf16(const std::u16string& text, bool little_endian) {
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : text) {
        // Each 16-bit unit is split on its own: ñ, U+00F1, gives F1 00 little endian and 00 F1 big
        // endian. U+1F600 arrives as two units, D83D and DE00, so a surrogate pair needs no
        // special step.
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += little_endian ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

TEST(DecodeInputText, EachEncodingGivesUtf8) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string utf8;
    };
    // The literals are split after some escapes because a hex escape takes every hex digit that
    // follows, and "a" is one. Without a mark, F1 before "a" is not valid UTF-8, so those bytes
    // are read as code page 1252.
    const std::vector<Case> cases = {
        {"ASCII", "A\tB\r\n1\t2", "A\tB\r\n1\t2"},
        {"UTF-8 without mark",
         "Pe\xC3\xB1"
         "a",
         "Pe\xC3\xB1"
         "a"},
        {"UTF-8 mark dropped",
         "\xEF\xBB\xBF"
         "A\xC3\xB1",
         "A\xC3\xB1"},
        {"code page 1252",
         "Pe\xF1"
         "a \x80",
         "Pe\xC3\xB1"
         "a \xE2\x82\xAC"},
        {"UTF-16 LE", Utf16(u"A\tñ\r\n", true), "A\t\xC3\xB1\r\n"},
        {"UTF-16 BE", Utf16(u"A\tñ\r\n", false), "A\t\xC3\xB1\r\n"},
        {"UTF-16 surrogate pair", Utf16(u"\U0001F600x", true), "\xF0\x9F\x98\x80x"},
        {"UTF-16 mark alone", "\xFF\xFE", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeInputText(c.bytes), c.utf8) << c.what;
}

TEST(DecodeInputText, MalformedInputIsRefusedNotGuessed) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string fragment;
    };
    // Offsets count from 0 and include the mark: after two mark bytes and the four of "AB", the
    // lone surrogate is at byte 6. Explicit lengths keep the NUL bytes, which would otherwise end
    // the string early.
    const std::vector<Case> cases = {
        {"odd UTF-16 byte count",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         "impar de bytes (5)"},
        {"lone high surrogate at the end", Utf16(u"AB", true) + std::string("\x3D\xD8", 2), "byte 6"},
        {"high surrogate before a letter",
         Utf16(u"A", true) + std::string("\x3D\xD8"
                                         "B\0",
                                         4),
         "byte 4"},
        {"lone low surrogate", Utf16(u"A", false) + std::string("\xDE\x00", 2), "byte 4"},
        {"invalid UTF-8 after its mark",
         "\xEF\xBB\xBF"
         "ab\xFF",
         "byte 5"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ThrowsUserError([&] { DecodeInputText(c.bytes); }, {c.fragment})) << c.what;
    }
}

}  // namespace
