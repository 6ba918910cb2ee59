#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tabla/WithholdingsTable.h"

// The columns of an IVA withholdings sheet, named in its first row and matched by name in any order.
// These are our own names (the portal's file has no header); the file's 16 fields are built from them.
enum class IvaColumn : std::uint8_t {
    kFechaDocumento,
    kTipoDocumento,
    kRifProveedor,
    kNombreProveedor,
    kNumeroDocumento,
    kNumeroControl,
    kMontoTotal,
    kBaseImponible,
    kMontoExento,
    kAlicuota,
    kPorcentajeRetencion,
    kIvaRetenido,
    kDocumentoAfectado,
    kNumeroComprobante,
    kNumeroExpediente,
    kNone,  // a finding about no single column
};
inline constexpr int kIvaColumnCount = 15;

std::string_view IvaColumnName(IvaColumn column);
// Optional columns: NombreProveedor, IvaRetenido (computed), DocumentoAfectado (needed only by debit
// and credit notes), NumeroComprobante (assigned), NumeroExpediente ("0").
bool IsOptionalColumn(IvaColumn column);

// Which table column holds each of ours; -1 when absent. The first column with a name counts; a
// later one of the same name, and any unknown name, is left out of the file (the review says so).
struct IvaColumns {
    std::array<int, kIvaColumnCount> at;
    int operator[](IvaColumn c) const { return at[static_cast<std::size_t>(c)]; }
    bool Has(IvaColumn c) const { return (*this)[c] >= 0; }
};
IvaColumns MatchIvaColumns(const WithholdingsTable& table);
// The column a header names, exactly; kNone for any other text.
IvaColumn ColumnNamed(std::string_view header);
