#pragma once

#include <optional>
#include <string>
#include <string_view>

// Money and rates in exact hundredths: 1234.50 is 123450. Binary floating point cannot hold 0.10
// exactly, and a relation's totals must agree to the cent with the spreadsheet's, so every sum is
// an integer. 128 bits hold a million rows of any amount a spreadsheet can show.
using Hundredths = __int128;

// The value of plain decimal text as the file keeps it: digits, then optionally a point and one or
// two digits, with blanks around allowed. Nothing else: no sign, no separator of thousands, no
// exponent, at most 30 digits before the point. Nothing when the text is not such a number.
std::optional<Hundredths> ParseHundredths(std::string_view text);

// Venezuelan display: point between thousands, comma before the two decimals ("1.234.567,89").
std::string FormatVenezuelan(Hundredths value);

// The file's form, shortest: "4.95", "3", "1234.5".
std::string FormatPlain(Hundredths value);

// value × percent / 100, both in hundredths, rounded half up to the cent (non-negative inputs).
Hundredths PercentOf(Hundredths value, Hundredths percent);

// Amounts and rates as people type them, in the file's form; nothing when the text cannot be read so.
std::optional<std::string> CorrectedAmount(std::string_view text);   // "1.234,50" to "1234.50"
bool IsAmbiguousAmountText(std::string_view text);                   // "1.234": thousands or decimals
std::optional<std::string> CorrectedPercent(std::string_view text);  // "16 %", "16,5" to "16", "16.5"
