#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/PrintableText.h"
#include "comprobantes/Certificates.h"

// The certificates' PDFs are drawn in Helvetica over code page 1252 (pdf/PdfDocument.h), which shows
// no other character: a text a user typed or pasted is brought to that code page's letters before
// anything is numbered, and refused, naming whose it is, when it holds what the page cannot show, so
// that no paper prints "?" where a letter was, or loses what follows a NUL (PrintableText, in
// common/, which the IVA books' PDF uses too).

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
