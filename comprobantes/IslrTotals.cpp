/*
 * Totals a table's ISLR withholdings in one pass over its rows, counting those it cannot read
 * instead of stopping at them. The sustraendo comes off the summed tax once, after the loop.
 */
#include "comprobantes/IslrTotals.h"

#include "comprobantes/Certificates.h"

Totals IslrDeclarationTotals(const WithholdingsTable& table, const UtTable& ut, SustraendoMode mode) {
    Totals totals;
    totals.withholdings = table.RowCount() - 1;
    const int base = ColumnNamed(table, "MontoOperacion");
    const int rate = ColumnNamed(table, "PorcentajeRetencion");
    // Text that does not parse as it stands gets a second try in its corrected form; a missing
    // column makes every row unreadable.
    auto read = [&](int col, int row, auto corrected) -> std::optional<Hundredths> {
        if (col < 0) return std::nullopt;
        const std::string_view text = table.Cell(col, row);
        if (auto plain = ParseHundredths(text)) return plain;
        const auto fixed = corrected(text);
        return fixed ? ParseHundredths(*fixed) : std::nullopt;
    };
    for (int row = 1; row < table.RowCount(); ++row) {
        const auto amount = read(base, row, CorrectedAmount);
        const auto percent = read(rate, row, CorrectedPercent);
        // Rates are hundredths of a point, so 10000 is 100 %.
        if (!amount || !percent || *percent > 10000) {
            ++totals.unreadable;
            continue;
        }
        totals.amount += *amount;
        totals.withheld += PercentOf(*amount, *percent);
    }
    totals.withheld -= SustraendoTaken(table, ut, mode);
    return totals;
}
