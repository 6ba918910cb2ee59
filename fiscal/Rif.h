#pragma once

#include <optional>
#include <string>
#include <string_view>

// The RIF: a letter V, E, J, P or G, eight digits and a check digit. The two checks below run on
// every row of a review, so they are inline.

// The letter's weight in the check digit; 0 for a letter a RIF cannot start with.
inline int RifLetterValue(char c) {
    switch (c) {
        case 'V':
            return 1;
        case 'E':
            return 2;
        case 'J':
            return 3;
        case 'P':
            return 4;
        case 'G':
            return 5;
        default:
            return 0;
    }
}

// A letter V, E, J, P, G and 9 digits.
inline bool IsRifText(std::string_view text) {
    if (text.size() != 10 || RifLetterValue(text[0]) == 0) return false;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The RIF's check digit from its letter and the 8 digits that follow, or -1 when those are not a
// letter V, E, J, P, G and 8 digits.
inline int RifCheckDigit(std::string_view rif) {
    static constexpr int kWeights[] = {3, 2, 7, 6, 5, 4, 3, 2};
    if (rif.size() < 9 || RifLetterValue(rif[0]) == 0) return -1;
    int sum = 4 * RifLetterValue(rif[0]);
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = rif[i + 1];
        if (c < '0' || c > '9') return -1;
        sum += (c - '0') * kWeights[i];
    }
    const int check = 11 - sum % 11;
    return check >= 10 ? 0 : check;
}

// "j-12345678-9" to "J123456789": hyphens, dots and blanks dropped, the letter upper-cased; nothing
// when the result is no RIF or the text is right already.
std::optional<std::string> CorrectedRif(std::string_view text);

// A RIF as tables and files keep it: letter and nine digits, upper case, without hyphens or blanks.
std::string PlainRif(std::string_view rif);
// A RIF as printed: "J-30855483-9"; a text that is not a letter and nine digits is printed as it is.
std::string PrintedRif(std::string_view rif);
