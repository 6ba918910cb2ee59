#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "comprobantes/AnnualStatement.h"
#include "comprobantes/Certificates.h"
#include "pdf/PdfDocument.h"

// Draws a certificate on new pages of doc, as many as its lines need: title and legal line, number,
// dates and period, the agent and the beneficiary, one line per withholding, the totals, the UT used,
// and the two signature blocks. Amounts as 1.234,50, RIFs as J-30855483-9.
void DrawCertificate(PdfDocument& doc, const Certificate& certificate);

// A labelled value, the label in bold, at size 8; long values wrap within width. Returns the y below.
double DrawLabelled(PdfDocument& doc, double x, double y, double width, const std::string& label,
                    const std::string& value);
// The agent's block (name, RIF, address, phone) in the left half between left and right, the other
// party's (name, RIF, address) in the right half under its title; returns the y below both.
double DrawPartyBlocks(PdfDocument& doc, double y, double left, double right, const Party& agent,
                       const Party& beneficiary, const std::string& beneficiary_title);

// Under the number's box, what a certificate says of its issue, in bold and wrapped within left and
// right: "Reemisión del comprobante emitido el dd/mm/aaaa." when first_issued is not empty, and
// "Sustituye al comprobante N° … del dd/mm/aaaa; al comprobante N° … del …." for what it replaces.
// Returns the y below; y itself when there is nothing to say.
double DrawIssueNotes(PdfDocument& doc, double y, double left, double right, const std::string& first_issued,
                      const std::vector<Replaced>& replaces);

// A certificate's table of lines over as many pages as it needs, each page numbered "Comprobante N°
// … · Página i de n" at its foot (right-aligned at right). new_page adds a page and page_top draws its
// header, giving the y of the first row; draw_row draws row r from y down by heights[r], and a thin
// rule from left to right closes it. The last row keeps foot_room above bottom for the totals and
// signatures. Returns the y below the last row.
struct PagedRows {
    std::vector<double> heights;
    double bottom = 0, foot_room = 0, left = 0, right = 0;
    std::string number;
    // The foot's words before the page count, when not "Comprobante N° " and the number.
    std::string caption;
    std::function<void()> new_page;
    std::function<double()> page_top;
    std::function<void(std::size_t row, double y)> draw_row;
};
double DrawPagedRows(PdfDocument& doc, const PagedRows& rows);

// The two signature blocks at y, "Agente de retención (firma y sello)" near left and "Recibido por /
// fecha de entrega" near right.
void DrawSignatures(PdfDocument& doc, double y, double left, double right);

// The creation time a PDF carries, from the system clock; a zero year leaves the document without one
// (tests and benchmarks compare bytes).
struct PdfCreated {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
void StampCreated(PdfDocument& doc, const PdfCreated& when);
// The local time now; a zero year when the clock cannot be read.
PdfCreated PdfCreatedNow();

// The whole PDF of some certificates, each beginning on a page of its own.
void WriteCertificatesPdf(const std::vector<const Certificate*>& certificates, const PdfCreated& created,
                          ByteSink& sink);

// The year's statement: the period, the agent and the beneficiary, one line per month and rate with the
// running total, over as many pages as they need (each with the header again), the totals and the
// signature blocks on the last.
void DrawAnnualStatement(PdfDocument& doc, const AnnualStatement& statement);
void WriteAnnualStatementPdf(const AnnualStatement& statement, const PdfCreated& created, ByteSink& sink);
