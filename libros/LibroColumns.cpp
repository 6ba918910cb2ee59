/*
 * Ties each LibroColumn to its header text in either book through one table of paired names.
 * LibroColumnName indexes the table by the enum's value, LibroColumnNamed searches it the other
 * way, and MatchLibroColumns applies that search to row 0 of a sheet to learn where each column
 * sits. An empty name marks a column the book lacks, which the lookups then treat as unknown and
 * IsOptionalColumn as dispensable.
 */
#include "libros/LibroColumns.h"

namespace {

// Per column: the purchase book's name and the sales book's; empty where a book has none.
struct Names {
    std::string_view compras, ventas;
};
// Entries follow the order of LibroColumn's enumerators, because the enum's value is the index:
// kRifContraparte is 3, so entry 3 holds RifProveedor and RifCliente. A column inserted in one
// place only would shift the names of those after it.
constexpr std::array<Names, kLibroColumnCount> kNames = {{
    {"FechaDocumento", "FechaDocumento"},
    {"TipoDocumento", "TipoDocumento"},
    {"TipoTransaccion", "TipoTransaccion"},
    {"RifProveedor", "RifCliente"},
    {"NombreProveedor", "NombreCliente"},
    {"NumeroDocumento", "NumeroDocumento"},
    {"NumeroControl", "NumeroControl"},
    {"DocumentoAfectado", "DocumentoAfectado"},
    {"NumeroPlanilla", ""},
    {"FechaPlanilla", ""},
    {"", "NumeroInicial"},
    {"", "NumeroFinal"},
    {"", "RegistroMaquina"},
    {"", "ValorFOB"},
    {"", "NumeroDeclaracionExportacion"},
    {"MontoTotal", "MontoTotal"},
    {"MontoExento", "MontoExento"},
    {"MontoExonerado", "MontoExonerado"},
    {"MontoNoSujeto", "MontoNoSujeto"},
    {"MontoSinDerecho", ""},
    {"BaseImponible", "BaseImponible"},
    {"Alicuota", "Alicuota"},
    {"CreditoFiscal", "DebitoFiscal"},
    {"IvaRetenido", "IvaRetenido"},
    {"NumeroComprobante", "NumeroComprobante"},
    {"FechaComprobante", "FechaComprobante"},
}};

}  // namespace

std::string_view BookTitle(BookKind kind) {
    return kind == BookKind::kCompras ? "Libro de Compras" : "Libro de Ventas";
}

std::string_view LibroColumnName(BookKind kind, LibroColumn column) {
    // kNone is 26, the table's size, so indexing with it would read past the end.
    if (column == LibroColumn::kNone) return {};
    const Names& names = kNames[static_cast<std::size_t>(column)];
    return kind == BookKind::kCompras ? names.compras : names.ventas;
}

bool IsOptionalColumn(BookKind kind, LibroColumn column) {
    if (LibroColumnName(kind, column).empty()) return true;
    switch (column) {
        case LibroColumn::kFechaDocumento:
        case LibroColumn::kTipoDocumento:
        case LibroColumn::kRifContraparte:
        case LibroColumn::kNombreContraparte:
        case LibroColumn::kNumeroDocumento:
        case LibroColumn::kNumeroControl:
        case LibroColumn::kMontoTotal:
        case LibroColumn::kBaseImponible:
        case LibroColumn::kAlicuota:
            return false;
        default:
            return true;
    }
}

LibroColumn LibroColumnNamed(BookKind kind, std::string_view header) {
    // Without this, a blank header would equal the first empty name: in the purchase book it would
    // pass for kNumeroInicial.
    if (header.empty()) return LibroColumn::kNone;
    for (int i = 0; i < kLibroColumnCount; ++i) {
        const auto column = static_cast<LibroColumn>(i);
        if (LibroColumnName(kind, column) == header) return column;
    }
    return LibroColumn::kNone;
}

LibroColumns MatchLibroColumns(const WithholdingsTable& table, BookKind kind) {
    LibroColumns columns;
    columns.at.fill(-1);
    for (int c = 0; c < table.ColCount(); ++c) {
        const LibroColumn column = LibroColumnNamed(kind, table.Cell(c, 0));
        // Has is true once a column is placed, so a repeated header further right leaves the first
        // index alone.
        if (column != LibroColumn::kNone && !columns.Has(column))
            columns.at[static_cast<std::size_t>(column)] = c;
    }
    return columns;
}
