#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LibreriaGeneral.h"

namespace {

struct TrimCase {
    std::string in;
    std::string out;
};

TEST(TrimBlanks, StripsOnlyBytesUpTo32AtBothEnds) {
    const std::vector<TrimCase> cases = {
        {"", ""},
        {" \t\r\n  \t", ""},
        {"\nword\t", "word"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // no-break space in UTF-8 stays
        {"\xA0"
         "a"
         "\xA0",
         "\xA0"
         "a"
         "\xA0"},  // a lone byte above 127 stays
        {"\x7F"
         "a\x7F",
         "\x7F"
         "a\x7F"},                       // DEL is not a blank
        {"  a \t b  ", "a \t b"},        // inner blanks stay
        {std::string("\0a\0", 3), "a"},  // NUL is a blank
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        TrimBlanks(s);
        EXPECT_EQ(s, c.out) << "input: " << ::testing::PrintToString(c.in);
        std::string_view v = c.in;
        TrimBlanks(v);
        EXPECT_EQ(std::string(v), c.out);
    }
}

// Splits like the paste's loops: take pieces while the text is not empty.
std::vector<std::string> Split(std::string text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    std::string head = "stale";
    while (!text.empty()) {
        TakeToken(text, delimiter, head);
        pieces.push_back(head);
    }
    return pieces;
}

struct SplitCase {
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
};

TEST(TakeToken, LoopYieldsPiecesBetweenDelimiters) {
    const std::vector<SplitCase> cases = {
        {"abc", "\t", {"abc"}},
        {"", "\t", {}},
        {"\tabc", "\t", {"", "abc"}},
        {"a\t\tb", "\t", {"a", "", "b"}},
        {"a\tb\t", "\t", {"a", "b"}},          // no empty last piece
        {"a\t\t", "\t", {"a", ""}},            // as many pieces as delimiters
        {"a\rb\r\nc", "\r\n", {"a\rb", "c"}},  // only a whole delimiter counts
        {"a\tb", "", {"a\tb"}},                // empty delimiter: whole text
        {"aXbxc", "x", {"aXb", "c"}},          // case matters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.text, c.delimiter), c.pieces) << ::testing::PrintToString(c.text);
    }
}

TEST(TakeToken, ViewFormAdvancesWithoutCopying) {
    const std::string buffer = "ab\tcd";
    std::string_view text = buffer;
    std::string_view head;
    TakeToken(text, "\t", head);
    EXPECT_EQ(head, "ab");
    EXPECT_EQ(head.data(), buffer.data());
    EXPECT_EQ(text, "cd");
    EXPECT_EQ(text.data(), buffer.data() + 3);
    TakeToken(text, "\t", head);
    EXPECT_EQ(head, "cd");
    EXPECT_TRUE(text.empty());
}

TEST(TakeToken, EmptyTextGivesEmptyHeadWhateverHeadHeld) {
    std::string text;
    std::string head = "old";
    TakeToken(text, "\r", head);
    EXPECT_EQ(head, "");
    EXPECT_EQ(text, "");
}

}  // namespace
