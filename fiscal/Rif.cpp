/*
 * Converts a RIF between the forms people type, tables keep and paper shows, using byte-wise ASCII
 * tests only.
 */
#include "fiscal/Rif.h"

#include "common/LibreriaGeneral.h"

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<std::string> CorrectedRif(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '-' || c == '.' || IsBlank(c)) continue;
        // Only the leading letter is upper-cased; IsRifText then demands digits in the other nine
        // places.
        out.push_back(out.empty() ? Upper(c) : c);
    }
    if (!IsRifText(out) || out == text) return std::nullopt;
    return out;
}

std::string PlainRif(std::string_view rif) {
    std::string out;
    for (const char c : rif) {
        if (c == '-' || IsBlank(c)) continue;
        out.push_back(Upper(c));
    }
    return out;
}

std::string PrintedRif(std::string_view rif) {
    const std::string plain = PlainRif(rif);
    // Accepts A to Z as the first letter, so this is wider than IsRifText: "a123456789" prints as
    // "A-12345678-9".
    bool shaped = plain.size() == 10 && plain[0] >= 'A' && plain[0] <= 'Z';
    for (std::size_t i = 1; shaped && i < plain.size(); ++i) shaped = plain[i] >= '0' && plain[i] <= '9';
    if (!shaped) return std::string(rif);
    return plain.substr(0, 1) + "-" + plain.substr(1, 8) + "-" + plain.substr(9);
}
