#pragma once

#include <vector>

#include "comprobantes/AnnualStatement.h"
#include "comprobantes/Certificates.h"
#include "pdf/PdfDocument.h"

// Draws a certificate on new pages of doc, as many as its lines need: title and legal line, number,
// dates and period, the agent and the beneficiary, one line per withholding, the totals, the UT used,
// and the two signature blocks. Amounts as 1.234,50, RIFs as J-30855483-9.
void DrawCertificate(PdfDocument& doc, const Certificate& certificate);

// The creation time a PDF carries, from the system clock; a zero year leaves the document without one
// (tests and benchmarks compare bytes).
struct PdfCreated {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
void StampCreated(PdfDocument& doc, const PdfCreated& when);

// The whole PDF of some certificates, each beginning on a page of its own.
void WriteCertificatesPdf(const std::vector<const Certificate*>& certificates, const PdfCreated& created,
                          ByteSink& sink);

// The year's statement on one page: the period, the agent and the beneficiary, one line per month and
// rate with the running total, the totals, the signature blocks.
void DrawAnnualStatement(PdfDocument& doc, const AnnualStatement& statement);
void WriteAnnualStatementPdf(const AnnualStatement& statement, const PdfCreated& created, ByteSink& sink);
