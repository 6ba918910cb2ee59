#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "comprobantes/Certificates.h"

// The certificates' PDFs are drawn in Helvetica over code page 1252 (pdf/PdfDocument.h), which shows
// no other character: a text a user typed or pasted is brought to that code page's letters before
// anything is numbered, and refused, naming whose it is, when it holds what the page cannot show, so
// that no paper prints "?" where a letter was, or loses what follows a NUL.

// utf8 with each letter followed by a combining accent (e + U+0301) composed into the letter of code
// page 1252 that has it (é), as Unicode's NFC composes it; every text the fonts can show is then in
// NFC. Nothing when a character is left that they cannot show (a control character such as NUL or
// a line break, a letter outside the code page, an accent no letter of it takes), with *offending
// set to that character as a message shows it: «ą» (U+0105), or U+0000 for what has no glyph.
std::optional<std::string> PrintableText(std::string_view utf8, std::string* offending = nullptr);

// How long a name and an address may be: wrapped within a party's half of the page they take up to
// three and five lines, and the page keeps room for the withholdings below them.
inline constexpr std::size_t kMaxNameCharacters = 150;
inline constexpr std::size_t kMaxAddressCharacters = 250;

// Brings the party's name and address (and phone) to printable text in place. Throws UserError naming
// whose they are ("del beneficiario", "de la empresa") and the RIF when one cannot be shown or is too
// long.
void MakePrintable(Party& party, std::string_view whose);
// The same for another text the page draws (an invoice's number), what naming it in the message.
void MakePrintable(std::string& text, const std::string& what);
