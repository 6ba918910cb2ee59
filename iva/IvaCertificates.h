#pragma once

#include <string>
#include <vector>

#include "comprobantes/Beneficiaries.h"
#include "comprobantes/Certificates.h"
#include "fiscal/Decimal.h"
#include "fiscal/Fortnight.h"
#include "iva/CertificateNumbers.h"
#include "tabla/WithholdingsTable.h"

// The IVA withholding certificates of a fortnight: the sheet's rows grouped per supplier (or per
// document), numbered from the company's IVA sequence in the certificates' log, and the numbers given
// back to the rows for the TXT's column 13.

// One row of the sheet as a certificate prints it. Credit notes (type 03) are written in the sheet and
// the TXT with positive amounts; their sign is applied only to the certificate's totals.
struct IvaLine {
    int row = 0;
    std::string date;      // dd/mm/aaaa
    std::string type;      // 01, 02 or 03
    std::string document;  // NumeroDocumento
    std::string control;
    std::string affected;  // DocumentoAfectado; empty for an invoice
    std::string supplier;  // plain RIF
    std::string given;     // the sheet's NumeroComprobante; empty when it has none
    Hundredths total{0}, exempt{0}, base{0}, rate{0}, tax{0}, percent{0}, withheld{0};

    bool IsCreditNote() const { return type == "03"; }
};

// The data rows of a sheet the review passed (corrections written). A value that still cannot be read
// throws UserError naming row and column; IvaRetenido, when absent or empty, is computed as the file
// computes it.
std::vector<IvaLine> ReadIvaLines(const WithholdingsTable& table);

struct IvaCertificate {
    std::string number;              // AAAAMM + 8 digits: the sheet's, or from the log
    std::string issued;              // dd/mm/aaaa
    std::string first_issued;        // of a reissue, as Certificate's
    std::vector<Replaced> replaces;  // the annulled certificates it takes the place of
    Fortnight fortnight;
    Party agent;
    Party supplier;
    std::vector<IvaLine> lines;
    // Sums over the lines, a credit note's taken away.
    Hundredths total{0}, exempt{0}, base{0}, tax{0}, withheld{0};
    // Whether a document of several rates repeats its whole total on each line, counted once.
    bool whole_totals = false;

    // The documents as the log keeps them: their numbers once each, separated by a blank.
    std::string Documents() const;
    // COMPROBANTE_IVA_<AAAAMMQn>_<número>_<RIF proveedor>.pdf
    std::string FileName() const;
};

// The log's period of a fortnight, "202611Q2": the same supplier in the same fortnight is found again
// by it.
std::string IvaLogPeriod(const Fortnight& fortnight);

// The fortnight's certificates, in the order each first appears in the sheet. Rows that carry a
// NumeroComprobante make one certificate per number; the others one per supplier, or per document
// (supplier, type and number) with kPerDocument. Names and addresses come from known.
std::vector<IvaCertificate> GroupIvaCertificates(const std::vector<IvaLine>& lines, const Party& agent,
                                                 const Beneficiaries& known, const Fortnight& fortnight,
                                                 const std::string& issued, CertificateGrouping grouping);

// Numbers the certificates from the company's IVA sequence in the log and adds a line for each new or
// changed one, as ISLR's numbering does: the same fortnight made again gives a supplier (or a
// document) its number again, a new one the sequence's next number, a changed certificate keeps its
// number. The sequence is the company's own, apart from ISLR's, and goes on across periods, so a
// number is never given twice. A number the sheet brings is kept and logged; it is refused (UserError)
// when the log already gave it to another supplier or fortnight, or two of the sheet's suppliers share
// it, or when the log annulled it. Throws UserError when the sequence would pass 8 digits. Earlier
// certificates of the fortnight in the other grouping are dealt with as CertificateLog::Number does.
std::vector<Numbering> NumberIvaCertificates(CertificateLog& log, std::vector<IvaCertificate>& certificates,
                                             CertificateGrouping grouping, bool annul = false,
                                             std::vector<EarlierCertificate>* earlier = nullptr);

// Per table row, the number of the certificate that holds it (empty for the header): what the TXT
// writes in column 13.
std::vector<std::string> NumbersByRow(const std::vector<IvaCertificate>& certificates, int row_count);

// Writes the certificates' numbers into the sheet's NumeroComprobante cells that are empty, adding the
// column at the right when the sheet has none; a number the sheet has is kept. Returns how many cells
// were filled.
int FillCertificateNumbers(WithholdingsTable& table, const std::vector<std::string>& by_row);
