#pragma once

#include <vector>

#include "comprobantes/CertificatePdf.h"
#include "iva/IvaCertificates.h"
#include "pdf/PdfDocument.h"

// Draws an IVA certificate on new landscape pages of doc, as many as its lines need: title and legal
// line, number, date of issue and fiscal period, the agent and the supplier, one line per document and
// rate (date, type, number, control number, affected document, total, exempt, base, alícuota, IVA, %
// withheld, IVA withheld), the totals, and the signature blocks with the date of delivery. Amounts as
// 1.234,50, RIFs as J-30855483-9, dates dd/mm/aaaa; a credit note's amounts with a minus sign, as they
// count in the totals.
void DrawIvaCertificate(PdfDocument& doc, const IvaCertificate& certificate);

// The whole PDF of some certificates, each beginning on a page of its own.
void WriteIvaCertificatesPdf(const std::vector<const IvaCertificate*>& certificates,
                             const PdfCreated& created, ByteSink& sink);
