#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TextEncoding.h"

namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = Cp1252ToUtf8(byte);
        EXPECT_TRUE(IsValidUtf8(utf8)) << b;
        const auto back = Utf8ToCp1252(utf8);
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, byte) << b;
    }
}

TEST(Cp1252, KnownCharacters) {
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {"a\xF1o", "a\xC3\xB1o"},  // ñ
        {"\xE1", "\xC3\xA1"},      // á
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\x9F", "\xC5\xB8"},      // Ÿ
        {"\x81", "\xC2\x81"},      // unassigned byte keeps its value as a C1 control
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    }
}

TEST(Cp1252, UnrepresentableCharacterIsNamed) {
    std::string offending;
    EXPECT_EQ(Utf8ToCp1252("\xE2\x80\x94"), "\x97");  // em dash has a byte
    EXPECT_FALSE(Utf8ToCp1252("ok \xE4\xB8\xAD!", &offending).has_value());
    EXPECT_EQ(offending, "\xE4\xB8\xAD");
    EXPECT_FALSE(Utf8ToCp1252("\xC2\x85", &offending).has_value());  // C1 control with a 1252 meaning
    EXPECT_FALSE(Utf8ToCp1252("bad \xFF", &offending).has_value());
    EXPECT_EQ(offending, "\xFF");
}

TEST(Utf8, StrictValidation) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain", true},
        {"\xC3\xB1", true},
        {"\xF0\x9F\x98\x80", true},   // outside the BMP
        {"\xC3", false},              // truncated
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\x80", false},              // stray continuation
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

// What a message shows of any bytes: one line, valid UTF-8, and nothing lost that tells bytes apart.
TEST(ShownText, EscapesWhatCannotBeShownOnOneLine) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"/home/ana/Año 2024/R.XML", "/home/ana/Año 2024/R.XML"},
        {"\t and \\ stay", "\t and \\ stay"},
        {"/datos/a\xF1o.xml", "/datos/a\\xF1o.xml"},            // code page 1252's ñ in a file name
        {"\xC3", "\\xC3"},                                      // truncated sequence
        {"\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},  // overlong, surrogate
        {"uno\r\ndos\n", "uno\\r\\ndos\\n"},
        {std::string("a\0b\x1B\x7F", 5), "a\\x00b\\x1B\\x7F"},
        {"\xF0\x9F\x98\x80 \xE2\x82\xAC", "\xF0\x9F\x98\x80 \xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        const std::string shown = ShownText(c.bytes);
        EXPECT_EQ(shown, c.shown) << ::testing::PrintToString(c.bytes);
        EXPECT_TRUE(IsValidUtf8(shown)) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(ShownText(shown), shown) << "shown twice: " << ::testing::PrintToString(c.bytes);
    }
}

}  // namespace
