/*
 * Adds up the amounts and the tax withheld in a table, then takes off the sustraendos. The first
 * pass reads each row and collects the payments that may carry a sustraendo; AppliedSustraendos
 * then sees them together, as a monthly rule needs.
 */
#include "retenciones/IslrTotals.h"

#include <algorithm>

#include "common/LibreriaGeneral.h"
#include "fiscal/Dates.h"
#include "fiscal/Rif.h"

Totals IslrDeclarationTotals(const WithholdingsTable& table, const UtTable& ut, SustraendoMode mode) {
    Totals totals;
    // Row 0 holds the headings and is not counted.
    totals.withholdings = table.RowCount() - 1;
    const int rif = ColumnNamed(table, "RifRetenido");
    const int date = ColumnNamed(table, "FechaOperacion");
    const int code = ColumnNamed(table, "CodigoConcepto");
    const int base = ColumnNamed(table, "MontoOperacion");
    const int rate = ColumnNamed(table, "PorcentajeRetencion");
    // The text is tried as it stands first, and its correction only if that fails. A missing
    // column reads as no value, so without the amount or rate column every row counts as
    // unreadable.
    auto read = [&](int col, int row, auto corrected) -> std::optional<Hundredths> {
        if (col < 0) return std::nullopt;
        const std::string_view text = table.Cell(col, row);
        if (auto plain = ParseHundredths(text)) return plain;
        const auto fixed = corrected(text);
        return fixed ? ParseHundredths(*fixed) : std::nullopt;
    };
    std::vector<SustraendoPayment> payments;
    for (int row = 1; row < table.RowCount(); ++row) {
        const auto amount = read(base, row, CorrectedAmount);
        const auto percent = read(rate, row, CorrectedPercent);
        // Rates are in hundredths, so 10000 is 100 %.
        if (!amount || !percent || *percent > 10000) {
            ++totals.unreadable;
            continue;
        }
        SustraendoPayment p;
        p.rate = *percent;
        p.tax = PercentOf(*amount, *percent);
        // Added before the code and date are looked at: a row skipped further down still counts
        // here with its full tax.
        totals.amount += *amount;
        totals.withheld += p.tax;
        // The code as its correction would leave it ("2" is 002), and the UT of the row's day.
        std::string_view code_text = code < 0 ? std::string_view() : table.Cell(code, row);
        TrimBlanks(code_text);
        // The limit of three digits also keeps std::stoi from overflowing.
        if (code_text.empty() || code_text.size() > 3 ||
            !std::all_of(code_text.begin(), code_text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        p.code = std::stoi(std::string(code_text));
        if (!CarriesSustraendo(p.code)) continue;
        const auto day = date < 0 ? std::nullopt : ReadSheetDate(table.Cell(date, row));
        const auto in_force = day && day->real ? UtOn(ut, {day->year, day->month, day->day}) : std::nullopt;
        if (!in_force) continue;
        p.ut = in_force->value;
        p.beneficiary = rif < 0 ? std::string() : PlainRif(table.Cell(rif, row));
        payments.push_back(std::move(p));
    }
    for (const Hundredths applied : AppliedSustraendos(payments, mode)) totals.withheld -= applied;
    return totals;
}
