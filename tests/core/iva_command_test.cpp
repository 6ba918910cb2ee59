/*
 * Feeds ParseIvaCommand argument lists together with a fixed current date, so results do not
 * depend on the day the tests run. One test checks the fortnight and the period derived from it;
 * the other checks that option combinations which do not fit end in a UsageError with the expected
 * wording.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iva/IvaCommand.h"
#include "tests/UserErrors.h"

namespace {

using Args = std::vector<std::string>;

// morvak-iva reads the common options as every declaration's program does, its period being the
// fortnight's month, never the month before it.
TEST(IvaCommand, TheFortnightAndItsPeriodComeFromTheOptionsOrTheLastFortnightEnded) {
    // A fortnight counts only once it has ended: on 15/11 the first half is still running, so the
    // answer is October's second, while on 20/11 it is November's first. On 3 January the year
    // goes back too. With --quincena=1 alone, month and year still come from the last fortnight
    // ended, December 2026.
    const struct {
        Args args;
        CalendarDate today;
        Fortnight fortnight;
        Period period;
    } cases[] = {
        {{"--rif", "J"}, {2027, 1, 3}, {2026, 12, 2}, {"12", "2026"}},
        {{"--rif", "J"}, {2026, 11, 20}, {2026, 11, 1}, {"11", "2026"}},
        {{"--rif", "J"}, {2026, 11, 15}, {2026, 10, 2}, {"10", "2026"}},
        {{"--rif", "J", "--mes=3", "--ano", "2026", "--quincena", "2"},
         {2027, 1, 3},
         {2026, 3, 2},
         {"03", "2026"}},
        {{"--rif", "J", "--quincena=1"}, {2027, 1, 3}, {2026, 12, 1}, {"12", "2026"}},
    };
    for (const auto& c : cases) {
        const IvaCommand command = ParseIvaCommand(c.args, c.today);
        // The day is part of the label because the first three cases share the same arguments.
        const std::string what = ::testing::PrintToString(c.args) + " " + std::to_string(c.today.day);
        EXPECT_EQ(command.fortnight.year, c.fortnight.year) << what;
        EXPECT_EQ(command.fortnight.month, c.fortnight.month) << what;
        EXPECT_EQ(command.fortnight.half, c.fortnight.half) << what;
        EXPECT_EQ(command.common.period, c.period) << what;
    }
}

TEST(IvaCommand, IslrsOwnOptionsAreRefusedNamingTheProgramTheyBelongTo) {
    // Each row isolates one refusal: --por-documento=si comes with --comprobantes, so the value is
    // its only fault, while the row before it leaves --comprobantes out.
    const struct {
        Args args;
        std::string fragment;
    } cases[] = {
        {{"--rif", "J", "--arcv", "anual", "a.txt"}, "--arcv es de las retenciones de ISLR"},
        {{"--rif", "J", "--comprobantes", "c", "--por-retencion"}, "para IVA use --por-documento"},
        {{"--rif", "J", "--por-documento"}, "--por-documento solo tiene sentido con --comprobantes"},
        {{"--rif", "J", "--comprobantes", "c", "--por-documento=si"}, "--por-documento no lleva valor"},
        {{"--rif", "J", "a.txt", "b.txt"}, "Sobra el argumento \"b.txt\": solo se admite una entrada."},
        {{"--rif", "J", "--config", "m.ini"}, "--config solo tiene sentido con --empresa o --comprobantes"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ThrowsUserError<UsageError>(
            [&] {
                ParseIvaCommand(c.args, {2026, 11, 20});
            },
            {c.fragment}))
            << ::testing::PrintToString(c.args);
    }
}

}  // namespace
