/*
 * Ties the sheet's header texts to IvaColumn values and back. MatchIvaColumns reads row 0 once,
 * and its result then gives the table position of each column.
 */
#include "iva/IvaColumns.h"

namespace {

// Indexed by the enum's value, so the order must be that of IvaColumn; a swapped pair would read
// one column as another.
constexpr std::array<std::string_view, kIvaColumnCount> kNames = {
    "FechaDocumento",      "TipoDocumento", "RifProveedor",      "NombreProveedor",   "NumeroDocumento",
    "NumeroControl",       "MontoTotal",    "BaseImponible",     "MontoExento",       "Alicuota",
    "PorcentajeRetencion", "IvaRetenido",   "DocumentoAfectado", "NumeroComprobante", "NumeroExpediente",
};

}  // namespace

std::string_view IvaColumnName(IvaColumn column) {
    return column == IvaColumn::kNone ? std::string_view() : kNames[static_cast<std::size_t>(column)];
}

bool IsOptionalColumn(IvaColumn column) {
    switch (column) {
        case IvaColumn::kNombreProveedor:
        case IvaColumn::kIvaRetenido:
        case IvaColumn::kDocumentoAfectado:
        case IvaColumn::kNumeroComprobante:
        case IvaColumn::kNumeroExpediente:
            return true;
        default:
            return false;
    }
}

IvaColumn ColumnNamed(std::string_view header) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == header) return static_cast<IvaColumn>(i);
    return IvaColumn::kNone;
}

IvaColumns MatchIvaColumns(const WithholdingsTable& table) {
    IvaColumns columns;
    // With -1 everywhere first, Has is false until a header matches, which is also how the loop
    // lets the first of two equal headers win.
    columns.at.fill(-1);
    for (int c = 0; c < table.ColCount(); ++c) {
        const IvaColumn column = ColumnNamed(table.Cell(c, 0));
        if (column != IvaColumn::kNone && !columns.Has(column))
            columns.at[static_cast<std::size_t>(column)] = c;
    }
    return columns;
}
