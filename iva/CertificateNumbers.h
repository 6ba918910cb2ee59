#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fiscal/Fortnight.h"
#include "tabla/WithholdingsTable.h"

// IVA withholding certificates are numbered with 14 digits: the period AAAAMM and 8 digits of the
// company's own sequence. A supplier's lines of one fortnight may share one certificate.

bool IsCertificateNumber(std::string_view text);  // 14 digits
// "20260300000042" for March 2026 and sequence 42 (1 to kLastCertificateSequence,
// comprobantes/Certificates.h).
std::string CertificateNumber(const Fortnight& fortnight, long long sequence);

// The table rows (from 1) whose NumeroComprobante is missing or empty.
std::vector<int> RowsWithoutNumber(const WithholdingsTable& table);
// Throws UserError naming the rows (as the spreadsheet counts them) when some lack a number: numbers
// come only from the company's own sequence, and inventing them would repeat numbers already given.
// make_them: how the user makes the certificates where they are ("«Comprobantes…»" in the window, the
// option on the command line), named in the message.
void RequireCertificateNumbers(const WithholdingsTable& table, std::string_view make_them);

// One certificate per supplier for the fortnight, or one per document (iva/IvaCertificates.h numbers
// them through the certificates' log).
enum class CertificateGrouping { kPerSupplier, kPerDocument };
