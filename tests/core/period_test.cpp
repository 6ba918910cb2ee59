/*
 * Checks that ProposePeriod gives the month before a date as two-digit month and year texts, and
 * that PeriodInWords puts such texts into Spanish words.
 */
#include "fiscal/Period.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ProposePeriod, MonthBeforeTheDate) {
    struct Case {
        int year, month, day;
        Period expected;
    };
    // The day has no effect: the 1st, 15th, 30th and 31st all give the previous month.
    const std::vector<Case> cases = {
        {2011, 1, 15, {"12", "2010"}},  // January goes back a year
        {2011, 3, 1, {"02", "2011"}},   {2010, 11, 30, {"10", "2010"}},
        {2010, 12, 31, {"11", "2010"}}, {2031, 10, 5, {"09", "2031"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProposePeriod(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month;
    }
}

}  // namespace

namespace {
TEST(PeriodInWords, MonthInWordsThenYear) {
    // Leading zeros are ignored, so "012" is Diciembre; a month outside 1 to 12 or not a number
    // comes back unchanged before "/2026".
    const struct {
        const char* year;
        const char* month;
        const char* expected;
    } cases[] = {
        {"2026", "11", "Noviembre 2026"},  {"2026", "1", "Enero 2026"}, {"2026", "012", "Diciembre 2026"},
        {"2026", "09", "Septiembre 2026"}, {"2026", "13", "13/2026"},   {"2026", "", "/2026"},
        {"2026", "1a", "1a/2026"},         {"2026", "00", "00/2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(PeriodInWords(c.year, c.month), c.expected) << c.month;
}
}  // namespace
