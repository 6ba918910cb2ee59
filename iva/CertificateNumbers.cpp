/*
 * Builds and checks the form of certificate numbers, and finds the table rows that have none.
 * RequireCertificateNumbers turns the rows found by RowsWithoutNumber into a single error. Only
 * emptiness counts there: a number of the wrong form passes.
 */
#include "iva/CertificateNumbers.h"

#include <cstdio>

#include "common/UserError.h"
#include "iva/IvaColumns.h"
#include "iva/IvaFile.h"

bool IsCertificateNumber(std::string_view text) {
    if (text.size() != 14) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string CertificateNumber(const Fortnight& fortnight, long long sequence) {
    char digits[16];
    // The width pads but does not cut: 42 becomes 00000042, while 100000000 keeps its 9 digits and
    // would make a number of 15.
    std::snprintf(digits, sizeof digits, "%08lld", sequence);
    return fortnight.Periodo() + digits;
}

std::vector<int> RowsWithoutNumber(const WithholdingsTable& table) {
    const IvaColumns columns = MatchIvaColumns(table);
    std::vector<int> rows;
    // Row 0 holds the headings. Without the column, every row after it is returned.
    for (int row = 1; row < table.RowCount(); ++row) {
        const std::string_view number = columns.Has(IvaColumn::kNumeroComprobante)
                                            ? table.Cell(columns[IvaColumn::kNumeroComprobante], row)
                                            : std::string_view();
        if (FieldText(number).empty()) rows.push_back(row);
    }
    return rows;
}

void RequireCertificateNumbers(const WithholdingsTable& table, std::string_view make_them) {
    const std::vector<int> rows = RowsWithoutNumber(table);
    if (rows.empty()) return;
    std::string text = rows.size() == 1 ? "la fila " : "las filas ";
    constexpr std::size_t kNamed = 10;
    for (std::size_t i = 0; i < rows.size() && i < kNamed; ++i) {
        const bool last = i + 1 == rows.size();
        // Table row 1 is the spreadsheet's row 2: rows 1, 2 and 3 read "las filas 2, 3 y 4". Of 12
        // rows, ten are named and "… (12 filas)" follows.
        text += (i == 0 ? "" : last ? " y " : ", ") + std::to_string(rows[i] + 1);
    }
    if (rows.size() > kNamed) text += "… (" + std::to_string(rows.size()) + " filas)";
    throw UserError(
        "Falta el número de comprobante (NumeroComprobante) en " + text + ": haga los comprobantes (" +
        std::string(make_them) +
        "), que numeran esas filas de la secuencia de la empresa, o escriba en la hoja el número de cada "
        "comprobante de IVA, 14 cifras: el período AAAAMM y 8 de la secuencia de comprobantes de la "
        "empresa.");
}
