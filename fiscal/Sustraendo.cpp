/*
 * Picks the UT in force on a day and computes the sustraendo from it in integers.
 */
#include "fiscal/Sustraendo.h"

#include <algorithm>

UtTable DefaultUtTable() { return {UtValue{{2025, 6, 2}, 4300, "G.O. 43.140"}}; }

namespace {

bool Before(const CalendarDate& a, const CalendarDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

}  // namespace

std::optional<UtValue> UtOn(const UtTable& table, const CalendarDate& day) {
    std::optional<UtValue> best;
    // The table may be in any order, so every row is looked at. Of two rows with the same date the
    // first stays, because the comparison is strict.
    for (const UtValue& v : table)
        if (!Before(day, v.from) && (!best || Before(best->from, v.from))) best = v;
    return best;
}

bool CarriesSustraendo(int code) {
    static constexpr int kCodes[] = {2, 6, 10, 12, 14, 18, 25, 49, 53, 57, 61, 71, 73, 75, 77, 79, 83};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

Hundredths SustraendoOf(Hundredths ut, Hundredths rate) {
    // cents × 833334 (83,3334 in ten-thousandths) × hundredths of a point: divide by 10⁴, 10², 10².
    constexpr Hundredths kScale = 100000000;
    // Adding half the scale before dividing rounds half up. A UT of 43,00 at 3 % is 4300 × 833334
    // × 300, which gives 10750, that is 107,50.
    return (ut * 833334 * rate + kScale / 2) / kScale;
}
