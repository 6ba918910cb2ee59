#pragma once

#include <string_view>

#include "fiscal/Decimal.h"

// The concept codes of the withholdings of income tax, with their usual rates: the data that changes
// when SENIAT changes it. The codes run from 001 to kLastConcept; a code's usual rate is what the
// review compares a row's rate with (a rate of 0, a payment without withholding, is always usual).
struct WithholdingConcept {
    int first, last;
    const char* name;
    const char* rates;  // per code of the range, cycling: "3 34 5 E"; E is the 15/22/34 scale, V variable
};

inline constexpr int kLastConcept = 86;

// The concept a code from 1 to kLastConcept belongs to.
const WithholdingConcept& ConceptOf(int code);
// The usual rate of a code as the concept table writes it ("3", "4.95", "E", "V").
std::string_view UsualRate(int code);
bool IsUsualRate(int code, Hundredths rate);
