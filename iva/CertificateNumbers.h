#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "iva/Fortnight.h"
#include "retenciones/WithholdingsTable.h"

// IVA withholding certificates are numbered with 14 digits: the period AAAAMM and 8 digits of the
// company's own sequence. A supplier's lines of one fortnight may share one certificate.

inline constexpr long long kLastSequence = 99'999'999;

bool IsCertificateNumber(std::string_view text);  // 14 digits
// "20260300000042" for March 2026 and sequence 42 (1 to kLastSequence).
std::string CertificateNumber(const Fortnight& fortnight, long long sequence);

// The table rows (from 1) whose NumeroComprobante is missing or empty.
std::vector<int> RowsWithoutNumber(const WithholdingsTable& table);
// Throws UserError naming the rows (as the spreadsheet counts them) when some lack a number: numbers
// come only from the company's own sequence, and inventing them would repeat numbers already given.
void RequireCertificateNumbers(const WithholdingsTable& table);

enum class CertificateGrouping { kPerSupplier, kPerDocument };

struct AssignedNumbers {
    std::vector<std::string> by_row;  // per table row; empty where the row keeps its own number
    long long last = 0;               // the sequence's last number once these are used
    std::size_t certificates = 0;     // numbers given
};

// Numbers for the rows that have none (no NumeroComprobante column, or an empty cell): the rows of
// one supplier (by RIF, or of one document: RIF, type and number) share one, in the order they first
// appear, taking the sequence on from last. Throws UserError when the sequence would pass 8 digits.
AssignedNumbers AssignCertificateNumbers(const WithholdingsTable& table, const Fortnight& fortnight,
                                         long long last, CertificateGrouping grouping);
