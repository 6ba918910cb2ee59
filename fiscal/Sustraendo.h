#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/CalendarDate.h"
#include "fiscal/Dates.h"
#include "fiscal/Decimal.h"

// The unidad tributaria changes by Gaceta: a dated table, which the user sees and may edit.
struct UtValue {
    CalendarDate from;    // in force from this day
    Hundredths value{0};  // Bs, in cents
    std::string gaceta;   // "G.O. 43.140"

    bool operator==(const UtValue&) const = default;
};
using UtTable = std::vector<UtValue>;  // in any order

// The largest UT value taken, Bs 1.000.000,00: far above any the Gaceta has published since 2021,
// and small enough that no sustraendo computed from it can overflow.
inline constexpr Hundredths kMaxUtValue = 100'000'000;

// The table a new settings file starts with: Bs 43,00 from 02/06/2025 (G.O. 43.140), shown to the
// user as a value to confirm.
UtTable DefaultUtTable();

// The value in force on a day: the one with the latest start not after it; nothing before the first.
std::optional<UtValue> UtOn(const UtTable& table, const CalendarDate& day);

// Whether the SENIAT's portal subtracts a sustraendo for this concept code (those for resident
// natural persons: 002, 006, 010, 012, 014, 018, 025, 049, 053, 057, 061, 071, 073, 075, 077, 079, 083).
bool CarriesSustraendo(int code);

// UT × 83,3334 × rate / 100, rounded half up to the cent (83,3334 UT: the threshold of the
// resident-person rows of Decreto 1.808, art. 9). ut in cents, rate in hundredths of a point.
Hundredths SustraendoOf(Hundredths ut, Hundredths rate);

// How the sustraendo is taken: from every payment (the law's literal reading, the default) or once
// per beneficiary, code and month, from the month's total of that code.
enum class SustraendoMode { kPerPayment, kPerMonth };

// One payment as the sustraendo sees it.
struct SustraendoPayment {
    std::string beneficiary;  // plain RIF
    int code = 0;             // the concept; one that carries no sustraendo takes none
    Hundredths rate{0};       // in hundredths of a point
    Hundredths tax{0};        // base × rate, to the cent
    Hundredths ut{0};         // the UT in force on the payment's day, in cents
};

// The sustraendo each payment takes, in order, never more than its tax: per payment each its own;
// per month one per beneficiary, code and rate, used up by that month's payments in order. The one
// rule for the month's totals and for the certificates, so that they agree to the cent.
std::vector<Hundredths> AppliedSustraendos(const std::vector<SustraendoPayment>& payments,
                                           SustraendoMode mode);
