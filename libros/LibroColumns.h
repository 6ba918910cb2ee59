#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tabla/WithholdingsTable.h"

// The two IVA books a taxpayer keeps each month, their sheets' columns named in the first row and
// matched by name in any order, as the IVA withholdings' are.

enum class BookKind : std::uint8_t { kCompras, kVentas };

// The book's name as every paper and message writes it: "Libro de Compras", "Libro de Ventas".
std::string_view BookTitle(BookKind kind);

// One enum for both books: most columns are the same; the counterpart is the supplier in one book and
// the customer in the other, and each book has columns of its own (imports in purchases; daily lines
// and exports in sales). A column of the other book is unknown in this one.
enum class LibroColumn : std::uint8_t {
    kFechaDocumento,
    kTipoDocumento,      // 01 factura, 02 nota de débito, 03 nota de crédito
    kTipoTransaccion,    // 01-REG, 02-COMP, 03-ANU
    kRifContraparte,     // RifProveedor, RifCliente
    kNombreContraparte,  // NombreProveedor, NombreCliente
    kNumeroDocumento,
    kNumeroControl,
    kDocumentoAfectado,
    kNumeroPlanilla,  // purchases: the customs declaration of an import
    kFechaPlanilla,
    kNumeroInicial,  // sales: a day's line for non-taxpayers, from a receipt book or a fiscal machine
    kNumeroFinal,
    kRegistroMaquina,
    kValorFob,  // sales: exports
    kNumeroDeclaracionExportacion,
    kMontoTotal,
    kMontoExento,
    kMontoExonerado,
    kMontoNoSujeto,
    kMontoSinDerecho,  // purchases: without right to a tax credit
    kBaseImponible,
    kAlicuota,
    kImpuesto,  // CreditoFiscal, DebitoFiscal
    kIvaRetenido,
    kNumeroComprobante,
    kFechaComprobante,
    kNone,  // a finding about no single column
};
inline constexpr int kLibroColumnCount = 26;

// The column's name in that book's sheet; empty when the book has no such column (and for kNone).
std::string_view LibroColumnName(BookKind kind, LibroColumn column);
// Whether a sheet of that book may leave the column out.
bool IsOptionalColumn(BookKind kind, LibroColumn column);
// The column a header names in that book, exactly; kNone for any other text.
LibroColumn LibroColumnNamed(BookKind kind, std::string_view header);

// Which table column holds each of ours; -1 when absent. The first column with a name counts.
struct LibroColumns {
    std::array<int, kLibroColumnCount> at;
    int operator[](LibroColumn c) const { return at[static_cast<std::size_t>(c)]; }
    bool Has(LibroColumn c) const { return (*this)[c] >= 0; }
};
LibroColumns MatchLibroColumns(const WithholdingsTable& table, BookKind kind);
