/*
 * Sums the taxable base and the IVA withheld over a table's data rows in one pass. Columns are
 * matched once; each row's cells are then parsed to hundredths, with a corrected text tried when
 * plain parsing fails. A row adds to both sums or to neither: if either figure is missing, it is
 * only counted as unreadable.
 */
#include "iva/IvaTotals.h"

#include "fiscal/Decimal.h"
#include "iva/IvaColumns.h"
#include "iva/IvaFile.h"
#include "iva/IvaReviewRules.h"

using namespace iva_rules;

IvaTotals IvaDeclarationTotals(const WithholdingsTable& table) {
    const IvaColumns columns = MatchIvaColumns(table);
    auto text = [&](IvaColumn c, int row) {
        return columns.Has(c) ? table.Cell(columns[c], row) : std::string_view();
    };
    IvaTotals totals;
    totals.lines = table.RowCount() - 1;
    for (int row = 1; row < table.RowCount(); ++row) {
        const int type = RowType(text(IvaColumn::kTipoDocumento, row));
        // As the review reads an amount: a minus sign is a credit note's mistake, dropped only there.
        auto amount = [&](IvaColumn c) -> std::optional<Hundredths> {
            if (!columns.Has(c)) return std::nullopt;
            const std::string_view t = text(c, row);
            if (const auto v = ParseHundredths(t)) return v;
            if (Trimmed(t).empty()) return std::nullopt;
            if (Trimmed(t)[0] == '-') {
                const auto fixed = type == 3 ? WithoutSign(t) : std::nullopt;
                return fixed ? ParseHundredths(*fixed) : std::nullopt;
            }
            const auto fixed = CorrectedAmount(t);
            return fixed ? ParseHundredths(*fixed) : std::nullopt;
        };
        auto rate = [&](IvaColumn c) -> std::optional<Hundredths> {
            const auto v = columns.Has(c) ? ParseHundredths(text(c, row)) : std::nullopt;
            // Rates are in hundredths of a point, so 10000 is 100 %; a larger one is treated as
            // missing.
            return v && *v <= 10000 ? v : std::nullopt;
        };
        const auto base = amount(IvaColumn::kBaseImponible);
        std::optional<Hundredths> withheld;
        // Only a blank cell or an absent column leads to the computed figure. A filled cell that
        // cannot be read leaves withheld empty, so the row counts as unreadable.
        if (!Trimmed(text(IvaColumn::kIvaRetenido, row)).empty()) {
            withheld = amount(IvaColumn::kIvaRetenido);
        } else {
            const auto alicuota = rate(IvaColumn::kAlicuota);
            const auto percent = rate(IvaColumn::kPorcentajeRetencion);
            if (base && alicuota && percent && (*percent == 7500 || *percent == 10000))
                withheld = WithheldOf(*base, *alicuota, *percent);
        }
        if (!base || !withheld) {
            ++totals.unreadable;
            continue;
        }
        const Hundredths sign = type == 3 ? -1 : 1;
        totals.base += sign * *base;
        totals.withheld += sign * *withheld;
    }
    return totals;
}
