#pragma once

#include <string>
#include <vector>

#include "tabla/WithholdingsTable.h"

// IVA sheets for tests: a header and rows, pasted as a spreadsheet copies them.
namespace iva_sheet {

using Cells = std::vector<std::string>;

inline std::string Text(const std::vector<Cells>& rows) {
    std::string text;
    for (const Cells& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + row[i];
        text += "\r\n";
    }
    return text;
}

inline WithholdingsTable Table(const std::vector<Cells>& rows) {
    WithholdingsTable table;
    table.PasteText(Text(rows));
    return table;
}

// Every column, in our order; a line the portal takes for the second fortnight of November 2026.
inline const Cells kHeader = {
    "FechaDocumento",      "TipoDocumento", "RifProveedor",      "NombreProveedor",   "NumeroDocumento",
    "NumeroControl",       "MontoTotal",    "BaseImponible",     "MontoExento",       "Alicuota",
    "PorcentajeRetencion", "IvaRetenido",   "DocumentoAfectado", "NumeroComprobante", "NumeroExpediente"};
inline const Cells kGood = {
    "20/11/2026", "01", "V114702834", "Ferretería Núñez", "A-1001", "00-012345",      "1276.00", "1100.00",
    "0",          "16", "75",         "132.00",           "0",      "20261100000001", "0"};

}  // namespace iva_sheet
