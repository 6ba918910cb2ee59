#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the program's PDFs can show: they are drawn in Helvetica over code page 1252
// (pdf/PdfDocument.h), which has no other character.

// utf8 with each letter followed by a combining accent (e + U+0301) composed into the letter of code
// page 1252 that has it (é), as Unicode's NFC composes it; every text the fonts can show is then in
// NFC. Nothing when a character is left that they cannot show (a control character such as NUL or
// a line break, a letter outside the code page, an accent no letter of it takes), with *offending
// set to that character as a message shows it: «ą» (U+0105), or U+0000 for what has no glyph.
std::optional<std::string> PrintableText(std::string_view utf8, std::string* offending = nullptr);
