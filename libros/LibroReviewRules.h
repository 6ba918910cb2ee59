#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fiscal/Decimal.h"
#include "libros/LibroReview.h"

// The books' review rules for single values, and the corrections that keep a value: what ReviewLibro
// checks cell by cell and what LibroReview::Describe proposes.
namespace libro_rules {

long long Clamped(Hundredths value);
Hundredths Distance(Hundredths a, Hundredths b);
// A header as people mistype it: its letters in lower case, accents and everything else dropped.
std::string Folded(std::string_view header);
// The book's month as AAAAMM; 0 when the texts name no month (a year of four digits, a month 1 to 12).
int MonthKey(const LibroTexts& texts);
// dd/mm/aaaa or aaaa-mm-dd of a real day, two digits for day and month.
bool IsStrictDate(std::string_view text);
// A date in another form, as the book writes it: dd/mm/aaaa.
std::optional<std::string> DateCorrection(std::string_view text);
// A first or last number of a day's line: digits only, at most 18.
std::optional<unsigned long long> Number(std::string_view text);
// A withholding certificate's number: 14 digits (the period AAAAMM and 8 of the agent's sequence).
bool IsCertificateNumber(std::string_view text);
std::optional<std::string> CertificateCorrection(std::string_view text);
std::string Quoted(std::string_view text);
// "1234.50": an amount as a correction writes it, always two decimals.
std::string TwoDecimals(Hundredths value);

}  // namespace libro_rules
