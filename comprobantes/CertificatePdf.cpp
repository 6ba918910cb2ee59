/*
 * Lays out month certificates and year statements as PDF pages, working down from the top margin
 * by subtracting from y. Texts are first wrapped into cells so that row heights are known, then
 * DrawPagedRows settles the page breaks and draws the rows through the callbacks it is given, and
 * the totals and signatures go below the y it returns. Both kinds of paper share that paging, the
 * party blocks, the labelled fields and the signatures, but each has its own column table, type
 * size and row height. The drawing functions that return a double give the y where the next thing
 * may go. The two Write functions each make a document, stamp and title it, draw into it and save
 * it to the sink.
 */
#include "comprobantes/CertificatePdf.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "fiscal/Period.h"
#include "fiscal/Rif.h"
#include "retenciones/Review.h"

namespace {

using Face = PdfDocument::Face;
using Align = PdfDocument::Align;

// Page coordinates grow upwards from the foot, so kTop is the larger number and moving down means
// subtracting. Rows stay above kBottom, which leaves room for the page footer written at 24.
constexpr double kLeft = 36;
constexpr double kRight = PdfDocument::kPageWidth - 36;
constexpr double kTop = PdfDocument::kPageHeight - 36;
constexpr double kBottom = 40;
constexpr double kRowSize = 7;
// Font size, line gap and the insets in RowCells, HeightOf and DrawCells belong together: changing
// one alone makes text overrun its column or its row.
constexpr double kLineGap = 8.5;  // between lines of one row

// One column of either table. The alignment also picks the edge the text is anchored to when it is
// drawn.
struct Column {
    const char* title;
    double width;
    Align align;
};
// Widths add up to the page's width between the margins (540 points). The figures read across as
// Base × % = Impuesto, Impuesto − Sustraendo aplicado = Impuesto retenido, so that every column sums.
constexpr Column kColumns[] = {
    {"N° factura", 56, Align::kLeft},
    {"N° control", 56, Align::kLeft},
    {"Fecha", 44, Align::kLeft},
    {"Cód.", 24, Align::kLeft},
    {"Concepto", 90, Align::kLeft},
    {"Base de retención", 64, Align::kRight},
    {"%", 26, Align::kRight},
    {"Impuesto", 58, Align::kRight},
    {"Sustraendo aplicado", 60, Align::kRight},
    {"Impuesto retenido", 62, Align::kRight},
};
// Sizes the cell rows; RowCells and DrawFoot place their values by position, so reordering
// kColumns means reordering them too.
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// Pads with zeros to at least three digits: 2 gives "002".
std::string Code3(int code) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", code);
    return text;
}

// "002 Honorarios profesionales…": the code and, where the table knows it, the concept's name.
std::string ConceptText(int code) {
    const std::string name = std::string(ConceptName(code));
    return name.empty() ? Code3(code) : Code3(code) + " " + name;
}

// A row's cells, each broken into the lines its column holds.
std::vector<std::vector<std::string>> RowCells(const PdfDocument& doc, const Withholding& w) {
    const std::string name = std::string(ConceptName(w.code));
    const std::string texts[kColumnCount] = {w.invoice,
                                             w.control,
                                             w.date,
                                             Code3(w.code),
                                             name.empty() ? "—" : name,
                                             FormatVenezuelan(w.base),
                                             FormatVenezuelan(w.rate),
                                             FormatVenezuelan(w.tax),
                                             FormatVenezuelan(w.sustraendo),
                                             FormatVenezuelan(w.withheld)};
    std::vector<std::vector<std::string>> cells;
    // The 4 points taken off are the 2-point inset that DrawCells leaves on each side.
    for (int c = 0; c < kColumnCount; ++c)
        cells.push_back(doc.Wrap(texts[c], kRowSize, kColumns[c].width - 4));
    return cells;
}

// The tallest cell sets the row's height, and a row counts as one line at least. One line takes
// 8.5 + 3 = 11.5 points, three take 28.5; the extra 3 keep the last baseline clear of the rule
// below.
double HeightOf(const std::vector<std::vector<std::string>>& cells) {
    std::size_t lines = 1;
    for (const auto& cell : cells) lines = std::max(lines, cell.size());
    return static_cast<double>(lines) * kLineGap + 3;
}

// Draws one row whose upper edge is at top, each cell's lines running down from there. cells must
// hold an entry for each of the kColumnCount columns, blank ones included, because it is indexed
// without a check. face should be the one the cells were wrapped in, since bold text is wider.
void DrawCells(PdfDocument& doc, double top, const std::vector<std::vector<std::string>>& cells, Face face) {
    double x = kLeft;
    for (int c = 0; c < kColumnCount; ++c) {
        const Column& col = kColumns[c];
        // Right-aligned text is anchored at its right end, so figures in a column line up on their
        // last digit.
        const double at = col.align == Align::kRight ? x + col.width - 2 : x + 2;
        double y = top - kLineGap;
        for (const std::string& line : cells[static_cast<std::size_t>(c)]) {
            doc.Text(at, y, line, kRowSize, face, col.align);
            y -= kLineGap;
        }
        x += col.width;
    }
}

}  // namespace

// Prints a bold label and its value beside it, further lines of the value indented to the same x.
// width covers label and value together. Returns the y below the last line, 10 points per line: a
// two-line value starting at 700 returns 680. An empty value prints as a dash, so the field is
// visibly blank.
double DrawLabelled(PdfDocument& doc, double x, double y, double width, const std::string& label,
                    const std::string& value) {
    const double label_width = doc.TextWidth(label + " ", 8, Face::kBold);
    doc.Text(x, y, label, 8, Face::kBold);
    const auto lines = doc.Wrap(value.empty() ? "—" : value, 8, width - label_width);
    for (const std::string& line : lines) {
        doc.Text(x + label_width, y, line, 8);
        y -= 10;
    }
    return y;
}

// Draws agent and beneficiary side by side, each column running down on its own as its values
// wrap. The result is taken from the lower of the two, less 8, so what follows clears the longer
// one. The agent's fields are 12 points narrower to keep a gutter between the columns.
double DrawPartyBlocks(PdfDocument& doc, double y, double left, double right, const Party& agent,
                       const Party& beneficiary, const std::string& beneficiary_title) {
    const double half = (right - left) / 2;
    doc.Text(left, y, "AGENTE DE RETENCIÓN", 9, Face::kBold);
    double ya = y - 12;
    ya = DrawLabelled(doc, left, ya, half - 12, "Nombre o razón social:", agent.name);
    ya = DrawLabelled(doc, left, ya, half - 12, "RIF:", PrintedRif(agent.rif));
    ya = DrawLabelled(doc, left, ya, half - 12, "Domicilio fiscal:", agent.address);
    ya = DrawLabelled(doc, left, ya, half - 12, "Teléfono:", agent.phone);
    doc.Text(left + half, y, beneficiary_title, 9, Face::kBold);
    double yb = y - 12;
    yb = DrawLabelled(doc, left + half, yb, half, "Nombre o razón social:", beneficiary.name);
    yb = DrawLabelled(doc, left + half, yb, half, "RIF:", PrintedRif(beneficiary.rif));
    yb = DrawLabelled(doc, left + half, yb, half, "Domicilio fiscal:", beneficiary.address);
    return std::min(ya, yb) - 8;
}

// Says in bold that the certificate is a reissue, that it replaces others, or both. Several
// replaced ones share a sentence, parted by semicolons: "Sustituye al comprobante N° A del …; al
// comprobante N° B del ….". With neither, y comes back unchanged and the header takes no extra
// room.
double DrawIssueNotes(PdfDocument& doc, double y, double left, double right, const std::string& first_issued,
                      const std::vector<Replaced>& replaces) {
    std::vector<std::string> notes;
    if (!first_issued.empty()) notes.push_back("Reemisión del comprobante emitido el " + first_issued + ".");
    if (!replaces.empty()) {
        std::string text = "Sustituye";
        for (std::size_t i = 0; i < replaces.size(); ++i)
            text += std::string(i == 0 ? "" : ";") + " al comprobante N° " + replaces[i].number + " del " +
                    replaces[i].issued;
        notes.push_back(text + ".");
    }
    for (const std::string& note : notes)
        for (const std::string& line : doc.Wrap(note, 8, right - left, Face::kBold)) {
            doc.Text(left, y, line, 8, Face::kBold);
            y -= 10;
        }
    return notes.empty() ? y : y - 8;
}

namespace {

// Title, number, agent and beneficiary; returns where the table begins.
double DrawHeader(PdfDocument& doc, const Certificate& c) {
    double y = kTop - 6;
    doc.Text(PdfDocument::kPageWidth / 2, y, "COMPROBANTE DE RETENCIÓN DE IMPUESTO SOBRE LA RENTA", 12,
             Face::kBold, Align::kCenter);
    y -= 13;
    doc.Text(PdfDocument::kPageWidth / 2, y, "Art. 24, Decreto N° 1.808 (G.O. N° 36.203 del 12/05/1997)", 8,
             Face::kRegular, Align::kCenter);
    y -= 20;
    // Number, date of issue and period in one boxed line.
    doc.Box(kLeft, y - 6, kRight - kLeft, 18);
    // The y values returned here are ignored: the box is one line high, and the fixed step of 28
    // below moves past it.
    DrawLabelled(doc, kLeft + 6, y, 200, "N° de comprobante:", c.number);
    DrawLabelled(doc, kLeft + 220, y, 160, "Fecha de emisión:", c.issued);
    // A six-character period is split into year and month, "202611" into "2026" and "11", and put
    // in words; any other length is printed as it is.
    DrawLabelled(doc, kLeft + 390, y, 140, "Período fiscal:",
                 c.period.size() == 6 ? PeriodInWords(c.period.substr(0, 4), c.period.substr(4)) : c.period);
    y -= 28;
    y = DrawIssueNotes(doc, y, kLeft, kRight, c.first_issued, c.replaces);
    return DrawPartyBlocks(doc, y, kLeft, kRight, c.agent, c.beneficiary, "SUJETO RETENIDO");
}

// Draws the column titles and returns the y where the first row begins. The titles are wrapped in
// bold because they are drawn in bold, and the shade goes down before them so that it lies under
// the text.
double TableHeader(PdfDocument& doc, double top) {
    std::vector<std::vector<std::string>> cells;
    for (const Column& col : kColumns)
        cells.push_back(doc.Wrap(col.title, kRowSize, col.width - 4, Face::kBold));
    const double height = HeightOf(cells);
    doc.Shade(kLeft, top - height, kRight - kLeft, height, 0.88);
    DrawCells(doc, top, cells, Face::kBold);
    doc.Line(kLeft, top - height, kRight, top - height);
    return top - height;
}

// Totals, the UT used, and the signatures: the room they need at the foot of the last page.
constexpr double kFootRoom = 120;

// Draws the totals from the certificate's own sums, not by adding up its lines here. With
// kFootRoom the last row ends at 160 or higher: from 160, the totals bring y to 138.5, one UT line
// to 128.5, and the signatures land at 90.
void DrawFoot(PdfDocument& doc, double y, const Certificate& c) {
    // Starts with a blank in each column, as DrawCells needs; the percentage stays blank because
    // rates have no sum.
    std::vector<std::vector<std::string>> cells(kColumnCount, std::vector<std::string>{""});
    cells[4] = {"Totales"};
    cells[5] = {FormatVenezuelan(c.base)};
    cells[7] = {FormatVenezuelan(c.tax)};
    cells[8] = {FormatVenezuelan(c.sustraendo)};
    cells[9] = {FormatVenezuelan(c.withheld)};
    doc.Line(kLeft, y, kRight, y, 0.8);
    DrawCells(doc, y, cells, Face::kBold);
    y -= HeightOf(cells) + 10;
    // Each UT the sustraendos were computed with, so that the figures can be checked.
    std::set<std::string> seen;
    for (const Withholding& w : c.lines) {
        // Lines without a UT have nothing to explain.
        if (!w.ut) continue;
        const std::string text = "Unidad tributaria aplicada: Bs " + FormatVenezuelan(w.ut->value) +
                                 ", vigente desde " + DayMonthYear(w.ut->from) +
                                 (w.ut->gaceta.empty() ? "" : " (" + w.ut->gaceta + ")") +
                                 "; sustraendo = UT × 83,3334 × %, aplicado hasta el impuesto.";
        // Compared by the finished sentence, so lines sharing a UT print it once, in the order the
        // lines first bring it.
        if (seen.insert(text).second) {
            doc.Text(kLeft, y, text, 7);
            y -= 10;
        }
    }
    // Signatures sit at kBottom + 50 on a short table, and lower only when the totals and UT lines
    // reach down too far.
    DrawSignatures(doc, std::min(y - 34, kBottom + 50), kLeft, kRight);
}

}  // namespace

// The C library counts years from 1900 and months from 0, hence the additions. When local time
// cannot be had, the result is a default PdfCreated.
PdfCreated PdfCreatedNow() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return {};
    return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
            local->tm_hour,        local->tm_min,     local->tm_sec};
}

// A year of 0 or less means no time was given, and the document's creation date is then left
// alone.
void StampCreated(PdfDocument& doc, const PdfCreated& when) {
    if (when.year > 0) doc.SetCreated(when.year, when.month, when.day, when.hour, when.minute, when.second);
}

// Adds the certificate to doc on pages of its own, so several can follow one another in one
// document. The callbacks hold references to rows and c, which is enough because they run only
// inside DrawPagedRows.
void DrawCertificate(PdfDocument& doc, const Certificate& c) {
    // Lay the rows out first, so that each page can say how many there are.
    std::vector<std::vector<std::vector<std::string>>> rows;
    for (const Withholding& w : c.lines) rows.push_back(RowCells(doc, w));
    PagedRows paged;
    for (const auto& row : rows) paged.heights.push_back(HeightOf(row));
    paged.bottom = kBottom;
    paged.foot_room = kFootRoom;
    paged.left = kLeft;
    paged.right = kRight;
    paged.number = c.number;
    paged.new_page = [&] { doc.AddPage(); };
    // Runs once per page, so each page repeats the full header and the column titles, and gives
    // back where its rows start.
    paged.page_top = [&] { return TableHeader(doc, DrawHeader(doc, c)); };
    paged.draw_row = [&](std::size_t r, double y) { DrawCells(doc, y, rows[r], Face::kRegular); };
    DrawFoot(doc, DrawPagedRows(doc, paged), c);
}

// Works in two passes over the same heights: the first finds the breaks, since each footer needs
// the page total before later pages exist; the second draws. heights must therefore match what
// draw_row really takes up. Returns the y under the last row on the page left open, where the
// caller draws its foot; with no rows, that is directly below the header of a single page.
double DrawPagedRows(PdfDocument& doc, const PagedRows& p) {
    // The header's height is the same on every page: measured once, as the first page is drawn.
    p.new_page();
    // The document may already hold other papers, so pages are counted from this one: starting on
    // page 5, page 6 is numbered 6 - 5 + 1 = 2.
    const int first_page = doc.Pages();
    double y = p.page_top();
    const double table_top = y;
    std::vector<std::size_t> breaks;  // the row each later page begins with
    {
        double at = table_top;
        for (std::size_t r = 0; r < p.heights.size(); ++r) {
            const double h = p.heights[r];
            const bool last = r + 1 == p.heights.size();
            // The last row must leave room for the foot, so the foot shares a page with at least
            // that row. With bottom 40 and foot room 120, an 11.5-point row starting at 100 ends
            // at 88.5: well above 54 for a middle row, but below 160, so as the last row it moves
            // to a new page.
            if (at - h < p.bottom + (last ? p.foot_room : 14)) {
                breaks.push_back(r);
                at = table_top;
            }
            at -= h;
        }
    }
    const int pages = static_cast<int>(breaks.size()) + 1;
    // Written at 24, under the rows' lower limit. A caption, when given, takes the place of the
    // certificate's number.
    auto footer = [&](int page) {
        doc.Text(p.right, 24,
                 (p.caption.empty() ? "Comprobante N° " + p.number : p.caption) + " · Página " +
                     std::to_string(page) + " de " + std::to_string(pages),
                 7, Face::kRegular, Align::kRight);
    };
    footer(1);
    std::size_t next_break = 0;
    for (std::size_t r = 0; r < p.heights.size(); ++r) {
        // breaks rises strictly, since each row is tested once, so one cursor is enough to follow
        // it.
        if (next_break < breaks.size() && breaks[next_break] == r) {
            ++next_break;
            p.new_page();
            footer(doc.Pages() - first_page + 1);
            y = p.page_top();
        }
        p.draw_row(r, y);
        y -= p.heights[r];
        doc.Line(p.left, y, p.right, y, 0.2);
    }
    return y;
}

// Two 220-point lines, each 20 points in from its margin, with the captions centred 10 points
// below; y is the height of the lines, so callers must leave room under it.
void DrawSignatures(PdfDocument& doc, double y, double left, double right) {
    const double width = 220;
    doc.Line(left + 20, y, left + 20 + width, y);
    doc.Line(right - 20 - width, y, right - 20, y);
    doc.Text(left + 20 + width / 2, y - 10, "Agente de retención (firma y sello)", 8, Face::kRegular,
             Align::kCenter);
    doc.Text(right - 20 - width / 2, y - 10, "Recibido por / fecha de entrega", 8, Face::kRegular,
             Align::kCenter);
}

// One file serves for a single certificate or for many, drawn in the order of the list. The
// pointers must be valid, and they are used only during the call.
void WriteCertificatesPdf(const std::vector<const Certificate*>& certificates, const PdfCreated& created,
                          ByteSink& sink) {
    PdfDocument doc;
    StampCreated(doc, created);
    // Only a lone certificate can put its number in the document's title; any other count gets the
    // general one.
    if (certificates.size() == 1) {
        doc.SetTitle("Comprobante de retención ISLR N° " + certificates.front()->number);
    } else {
        doc.SetTitle("Comprobantes de retención ISLR");
    }
    for (const Certificate* c : certificates) DrawCertificate(doc, *c);
    doc.Save(sink);
}

// ---- The year's statement ----------------------------------------------------------------------------

namespace {

// Twelve months of several rates each can pass a page: the rows go over pages as a certificate's do.
// As on the month's certificates: Cantidad objeto × % = Impuesto, Impuesto − Sustraendo aplicado =
// Impuesto retenido.
constexpr Column kAnnualColumns[] = {
    {"Mes de pago o abono en cuenta", 70, Align::kLeft},
    {"Concepto", 108, Align::kLeft},
    {"Total cantidad pagada o abonada en cuenta", 56, Align::kRight},
    {"Cantidad objeto de retención", 56, Align::kRight},
    {"% o tarifa", 30, Align::kRight},
    {"Impuesto", 52, Align::kRight},
    {"Sustraendo aplicado", 52, Align::kRight},
    {"Impuesto retenido", 58, Align::kRight},
    {"Impuesto retenido acumulado", 58, Align::kRight},
};

using Cells = std::vector<std::vector<std::string>>;

// Texts go to columns by position, so there may be no more of them than kAnnualColumns has. The 6
// points taken off match the 3-point insets in DrawAnnualCells, and the size 7.5 must be the same
// in both.
Cells AnnualCells(PdfDocument& doc, const std::vector<std::string>& texts, Face face) {
    Cells cells;
    for (std::size_t c = 0; c < texts.size(); ++c)
        cells.push_back(doc.Wrap(texts[c], 7.5, kAnnualColumns[c].width - 6, face));
    return cells;
}

// As HeightOf, with this table's 9-point lines: one line takes 13 points, three take 31.
double AnnualHeight(const Cells& cells) {
    std::size_t lines = 1;
    for (const auto& cell : cells) lines = std::max(lines, cell.size());
    return static_cast<double>(lines) * 9 + 4;
}

// A row's texts from top down; the rule below it is the caller's.
void DrawAnnualCells(PdfDocument& doc, double top, const Cells& cells, Face face, bool shade) {
    // Shaded before the texts, which would otherwise be covered.
    if (shade) doc.Shade(kLeft, top - AnnualHeight(cells), kRight - kLeft, AnnualHeight(cells), 0.88);
    double x = kLeft;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const Column& col = kAnnualColumns[c];
        double y = top - 9;
        for (const std::string& line : cells[c]) {
            doc.Text(col.align == Align::kRight ? x + col.width - 3 : x + 3, y, line, 7.5, face, col.align);
            y -= 9;
        }
        x += col.width;
    }
}

}  // namespace

// Wraps titles, rows and totals before the first page is added, since DrawPagedRows needs the
// heights and foot_room the totals' height. The wrapped titles are reused on each page.
void DrawAnnualStatement(PdfDocument& doc, const AnnualStatement& s) {
    std::vector<std::string> titles;
    for (const Column& col : kAnnualColumns) titles.push_back(col.title);
    const Cells header = AnnualCells(doc, titles, Face::kBold);
    std::vector<Cells> rows;
    for (const AnnualLine& line : s.lines) {
        rows.push_back(AnnualCells(
            doc,
            {PeriodInWords(s.year, std::to_string(line.month)), ConceptText(line.code),
             FormatVenezuelan(line.paid), FormatVenezuelan(line.base), FormatVenezuelan(line.rate),
             FormatVenezuelan(line.tax), FormatVenezuelan(line.sustraendo), FormatVenezuelan(line.withheld),
             FormatVenezuelan(line.accumulated)},
            Face::kRegular));
    }
    // Rate and accumulated tax stay blank: neither column has a meaningful sum.
    const Cells totals = AnnualCells(
        doc,
        {"Totales", "", FormatVenezuelan(s.paid), FormatVenezuelan(s.base), "", FormatVenezuelan(s.tax),
         FormatVenezuelan(s.sustraendo), FormatVenezuelan(s.withheld), ""},
        Face::kBold);
    PagedRows paged;
    for (const Cells& row : rows) paged.heights.push_back(AnnualHeight(row));
    paged.bottom = kBottom;
    // The totals, then the signatures 60 points below them with their captions.
    paged.foot_room = AnnualHeight(totals) + 80;
    paged.left = kLeft;
    paged.right = kRight;
    // Takes the place of a certificate number in the footer, as the statement has none.
    paged.caption = "AR-CV " + s.year + " de " + PrintedRif(s.beneficiary.rif);
    paged.new_page = [&] { doc.AddPage(); };
    // Returns the y below the column titles, which are part of each page's top so that continued
    // rows keep their headings.
    paged.page_top = [&] {
        double y = kTop - 6;
        doc.Text(PdfDocument::kPageWidth / 2, y,
                 "COMPROBANTE ANUAL DE RETENCIONES DE IMPUESTO SOBRE LA RENTA (AR-CV)", 11, Face::kBold,
                 Align::kCenter);
        y -= 13;
        doc.Text(PdfDocument::kPageWidth / 2, y, "Art. 24, Decreto N° 1.808 (G.O. N° 36.203 del 12/05/1997)",
                 8, Face::kRegular, Align::kCenter);
        y -= 20;
        doc.Box(kLeft, y - 6, kRight - kLeft, 18);
        DrawLabelled(doc, kLeft + 6, y, 260, "Período:", "desde 01/01/" + s.year + " hasta 31/12/" + s.year);
        DrawLabelled(doc, kLeft + 300, y, 200, "Fecha de emisión:", s.issued);
        y = DrawPartyBlocks(doc, y - 28, kLeft, kRight, s.agent, s.beneficiary, "SUJETO RETENIDO");
        DrawAnnualCells(doc, y, header, Face::kBold, true);
        y -= AnnualHeight(header);
        doc.Line(kLeft, y, kRight, y, 0.5);
        return y;
    };
    paged.draw_row = [&](std::size_t r, double y) {
        DrawAnnualCells(doc, y, rows[r], Face::kRegular, false);
    };
    double y = DrawPagedRows(doc, paged);
    DrawAnnualCells(doc, y, totals, Face::kBold, false);
    y -= AnnualHeight(totals);
    doc.Line(kLeft, y, kRight, y, 0.2);
    // With one-line totals the foot room is 13 + 80 = 93, so the last row ends at 133 or higher
    // and the totals at 120. The signatures are then at 60 at the lowest, their captions at 50,
    // still above the footer.
    DrawSignatures(doc, std::min(y - 60, kBottom + 50), kLeft, kRight);
}

// Makes a document of one statement, titled with its year and the beneficiary's RIF.
void WriteAnnualStatementPdf(const AnnualStatement& statement, const PdfCreated& created, ByteSink& sink) {
    PdfDocument doc;
    StampCreated(doc, created);
    doc.SetTitle("AR-CV " + statement.year + " " + PrintedRif(statement.beneficiary.rif));
    DrawAnnualStatement(doc, statement);
    doc.Save(sink);
}
