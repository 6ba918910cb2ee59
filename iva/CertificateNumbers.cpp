#include "iva/CertificateNumbers.h"

#include <cstdio>
#include <unordered_map>

#include "common/UserError.h"
#include "iva/IvaColumns.h"
#include "iva/IvaFile.h"
#include "retenciones/Review.h"

bool IsCertificateNumber(std::string_view text) {
    if (text.size() != 14) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string CertificateNumber(const Fortnight& fortnight, long long sequence) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08lld", sequence);
    return fortnight.Periodo() + digits;
}

AssignedNumbers AssignCertificateNumbers(const WithholdingsTable& table, const Fortnight& fortnight,
                                         long long last, CertificateGrouping grouping) {
    const IvaColumns columns = MatchIvaColumns(table);
    AssignedNumbers out;
    out.last = last;
    out.by_row.resize(static_cast<std::size_t>(table.RowCount()));
    std::unordered_map<std::string, std::string> given;  // supplier (or document) to its number
    auto cell = [&](IvaColumn c, int row) { return columns.Has(c) ? table.Cell(columns[c], row) : ""; };
    for (int row = 1; row < table.RowCount(); ++row) {
        if (!FieldText(cell(IvaColumn::kNumeroComprobante, row)).empty()) continue;
        // The supplier as the corrections would write it, so "J-1..." and "J1..." are one supplier.
        const std::string_view rif_text = cell(IvaColumn::kRifProveedor, row);
        std::string key = CorrectedRif(rif_text).value_or(FieldText(rif_text));
        if (grouping == CertificateGrouping::kPerDocument) {
            key += '\t' + FieldText(cell(IvaColumn::kTipoDocumento, row)) + '\t' +
                   FieldText(cell(IvaColumn::kNumeroDocumento, row));
        }
        auto [it, added] = given.try_emplace(std::move(key));
        if (added) {
            if (out.last >= kLastSequence)
                throw UserError("La numeración de comprobantes de IVA llegó a " +
                                std::to_string(kLastSequence) + ", lo más que caben en 8 cifras.");
            it->second = CertificateNumber(fortnight, ++out.last);
            ++out.certificates;
        }
        out.by_row[static_cast<std::size_t>(row)] = it->second;
    }
    return out;
}

std::vector<int> RowsWithoutNumber(const WithholdingsTable& table) {
    const IvaColumns columns = MatchIvaColumns(table);
    std::vector<int> rows;
    for (int row = 1; row < table.RowCount(); ++row) {
        const std::string_view number = columns.Has(IvaColumn::kNumeroComprobante)
                                            ? table.Cell(columns[IvaColumn::kNumeroComprobante], row)
                                            : std::string_view();
        if (FieldText(number).empty()) rows.push_back(row);
    }
    return rows;
}

void RequireCertificateNumbers(const WithholdingsTable& table) {
    const std::vector<int> rows = RowsWithoutNumber(table);
    if (rows.empty()) return;
    std::string text = rows.size() == 1 ? "la fila " : "las filas ";
    constexpr std::size_t kNamed = 10;
    for (std::size_t i = 0; i < rows.size() && i < kNamed; ++i) {
        const bool last = i + 1 == rows.size();
        text += (i == 0 ? "" : last ? " y " : ", ") + std::to_string(rows[i] + 1);
    }
    if (rows.size() > kNamed) text += "… (" + std::to_string(rows.size()) + " filas)";
    throw UserError(
        "Falta el número de comprobante (NumeroComprobante) en " + text +
        ": escriba en la hoja el número de cada comprobante de IVA, 14 cifras: el período AAAAMM y 8 "
        "de la secuencia de comprobantes de la empresa.");
}
