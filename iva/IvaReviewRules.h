#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fiscal/Dates.h"
#include "fiscal/Rif.h"
#include "iva/IvaReview.h"

// The IVA review's rules for single values, and the corrections that keep a value: what ReviewIva
// checks cell by cell and what IvaReview::Describe proposes.
namespace iva_rules {

inline constexpr std::size_t kLongestText = 20;  // the portal's text fields

bool IsDigit(char c);
bool AllDigits(std::string_view t);
std::string_view Trimmed(std::string_view t);
long long Clamped(Hundredths value);
Hundredths Distance(Hundredths a, Hundredths b);

// A header as people mistype it: its ASCII letters in lower case, accents dropped.
std::string Folded(std::string_view header);

// The document type a cell names: "01", "02", "03"; its correction for "1", " 2", "003".
std::optional<std::string> TypeCorrection(std::string_view t);
bool IsType(std::string_view t);
// The type the row has or will have once corrected; 0 when none.
int RowType(std::string_view t);

bool IsControlText(std::string_view t);
std::optional<std::string> DateCorrection(std::string_view t);
// An amount that reads with a minus sign in front: its value without it.
std::optional<std::string> WithoutSign(std::string_view t);
// The value an amount cell has or will have once corrected; an empty cell reads as empty_value.
std::optional<Hundredths> ReadAmount(std::string_view t,
                                     std::optional<Hundredths> empty_value = std::nullopt);
std::optional<Hundredths> ReadPercent(std::string_view t);
std::optional<std::string> CertificateCorrection(std::string_view t);
bool IsUsualRate(Hundredths rate);

std::string Quoted(std::string_view text);

}  // namespace iva_rules
