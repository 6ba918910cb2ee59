/*
 * Draws IVA certificates on landscape pages: heading, parties, a table of documents, totals and
 * signatures. Each row's texts are wrapped before anything is drawn, because the paging needs
 * their heights. DrawPagedRows gets those heights with callbacks for a new page, its top and a
 * row, and returns the height at which DrawFoot begins. Heights are measured upwards from the
 * bottom of the page, so moving down subtracts. The order of kColumns is shared by the row texts,
 * the drawing and the totals.
 */
#include "iva/IvaCertificatePdf.h"

#include <algorithm>

#include "fiscal/Period.h"
#include "fiscal/Rif.h"

namespace {

using Face = PdfDocument::Face;
using Align = PdfDocument::Align;

// Landscape: twelve figures a line do not fit across a portrait page at a readable size.
constexpr double kWidth = PdfDocument::kPageHeight;
constexpr double kHeight = PdfDocument::kPageWidth;
constexpr double kLeft = 36;
constexpr double kRight = kWidth - 36;
constexpr double kTop = kHeight - 36;
constexpr double kBottom = 40;
constexpr double kRowSize = 7;
constexpr double kLineGap = 8.5;

// The width includes 2 points of padding on each side: texts are wrapped to width - 4 and
// DrawCells sets them 2 points in.
struct Column {
    const char* title;
    double width;
    Align align;
};
// Widths add up to the page's width between the margins (720 points).
constexpr Column kColumns[] = {
    {"N°", 20, Align::kRight},
    {"Fecha del documento", 46, Align::kLeft},
    {"Tipo de documento", 52, Align::kLeft},
    {"N° del documento", 70, Align::kLeft},
    {"N° de control", 70, Align::kLeft},
    {"Documento afectado", 64, Align::kLeft},
    {"Total con IVA", 66, Align::kRight},
    {"Compras exentas", 60, Align::kRight},
    {"Base imponible", 66, Align::kRight},
    {"% alícuota", 36, Align::kRight},
    {"Impuesto IVA", 60, Align::kRight},
    {"% retención", 38, Align::kRight},
    {"IVA retenido", 72, Align::kRight},
};
// A new column also needs its text in RowCells, at the same position, and a check of the fixed
// indexes in DrawFoot.
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// A type other than these three is printed as it came.
std::string TypeName(const std::string& type) {
    if (type == "01") return "01 Factura";
    if (type == "02") return "02 Nota de débito";
    if (type == "03") return "03 Nota de crédito";
    return type;
}

std::string PeriodText(const Fortnight& f) {
    return (f.half == 1 ? "1.ª quincena (1 al 15)"
                        : "2.ª quincena (16 al " + std::to_string(f.LastDay()) + ")") +
           " de " + PeriodInWords(std::to_string(f.year), std::to_string(f.month));
}

using Cells = std::vector<std::vector<std::string>>;

Cells RowCells(const PdfDocument& doc, std::size_t index, const IvaLine& l) {
    // Turns the amounts of a credit note negative but leaves the two percentages alone: a base of
    // 100 and tax of 16 show as -100 and -16, with the rate still 16.
    const Hundredths sign = l.IsCreditNote() ? -1 : 1;
    const std::string texts[kColumnCount] = {std::to_string(index + 1),
                                             l.date,
                                             TypeName(l.type),
                                             l.document,
                                             l.control,
                                             l.affected.empty() ? "—" : l.affected,
                                             FormatVenezuelan(sign * l.total),
                                             FormatVenezuelan(sign * l.exempt),
                                             FormatVenezuelan(sign * l.base),
                                             FormatVenezuelan(l.rate),
                                             FormatVenezuelan(sign * l.tax),
                                             FormatVenezuelan(l.percent),
                                             FormatVenezuelan(sign * l.withheld)};
    Cells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells.push_back(doc.Wrap(texts[c], kRowSize, kColumns[c].width - 4));
    return cells;
}

// The tallest cell sets the height of the row: three lines take 3 * 8.5 + 3 = 28.5 points. The
// count starts at 1, so a row of empty cells still takes 11.5.
double HeightOf(const Cells& cells) {
    std::size_t lines = 1;
    for (const auto& cell : cells) lines = std::max(lines, cell.size());
    return static_cast<double>(lines) * kLineGap + 3;
}

// top is the row's upper edge; the first baseline lies one kLineGap below it. cells must have an
// entry for each column, even an empty one.
void DrawCells(PdfDocument& doc, double top, const Cells& cells, Face face) {
    double x = kLeft;
    for (int c = 0; c < kColumnCount; ++c) {
        const Column& col = kColumns[c];
        // The anchor is the edge the text aligns to: the first column, 20 wide from 36, puts its
        // right-aligned number against 54.
        const double at = col.align == Align::kRight ? x + col.width - 2 : x + 2;
        double y = top - kLineGap;
        for (const std::string& line : cells[static_cast<std::size_t>(c)]) {
            doc.Text(at, y, line, kRowSize, face, col.align);
            y -= kLineGap;
        }
        x += col.width;
    }
}

// Returns the height left by the party blocks, where the table's titles begin.
double DrawHeader(PdfDocument& doc, const IvaCertificate& c) {
    double y = kTop - 6;
    doc.Text(kWidth / 2, y, "COMPROBANTE DE RETENCIÓN DEL IMPUESTO AL VALOR AGREGADO", 12, Face::kBold,
             Align::kCenter);
    y -= 13;
    doc.Text(kWidth / 2, y, "Providencia Administrativa N° SNAT/2025/000054 (G.O. N° 43.171 del 16/07/2025)",
             8, Face::kRegular, Align::kCenter);
    y -= 20;
    // The frame runs from 6 points below the baseline of the three fields to 12 above it.
    doc.Box(kLeft, y - 6, kRight - kLeft, 18);
    DrawLabelled(doc, kLeft + 6, y, 220, "N° de comprobante:", c.number);
    DrawLabelled(doc, kLeft + 240, y, 160, "Fecha de emisión:", c.issued);
    DrawLabelled(doc, kLeft + 420, y, 300, "Período fiscal:", PeriodText(c.fortnight));
    y -= 28;
    y = DrawIssueNotes(doc, y, kLeft, kRight, c.first_issued, c.replaces);
    return DrawPartyBlocks(doc, y, kLeft, kRight, c.agent, c.supplier, "PROVEEDOR (SUJETO RETENIDO)");
}

// Wrapped in bold because it is drawn in bold: measured in the regular face, a title could come
// out wider than its column.
double TableHeader(PdfDocument& doc, double top) {
    Cells cells;
    for (const Column& col : kColumns)
        cells.push_back(doc.Wrap(col.title, kRowSize, col.width - 4, Face::kBold));
    const double height = HeightOf(cells);
    // Painted before the titles, since in a PDF what is drawn later covers what is beneath.
    doc.Shade(kLeft, top - height, kRight - kLeft, height, 0.88);
    DrawCells(doc, top, cells, Face::kBold);
    doc.Line(kLeft, top - height, kRight, top - height);
    return top - height;
}

// DrawFoot takes up to 75.5 points before the signatures: 11.5 for the totals, a gap of 10, two
// notes of 10 each and 34 more. That leaves 34.5 of the 110, so another note needs a larger value
// here.
constexpr double kFootRoom = 110;

void DrawFoot(PdfDocument& doc, double y, const IvaCertificate& c) {
    // The indexes follow kColumns. Columns 9 and 11, the percentages, stay blank because they do
    // not add up.
    Cells cells(kColumnCount, std::vector<std::string>{""});
    cells[5] = {"Totales"};
    cells[6] = {FormatVenezuelan(c.total)};
    cells[7] = {FormatVenezuelan(c.exempt)};
    cells[8] = {FormatVenezuelan(c.base)};
    cells[10] = {FormatVenezuelan(c.tax)};
    cells[12] = {FormatVenezuelan(c.withheld)};
    doc.Line(kLeft, y, kRight, y, 0.8);
    DrawCells(doc, y, cells, Face::kBold);
    y -= HeightOf(cells) + 10;
    if (c.whole_totals) {
        doc.Text(kLeft, y,
                 "Un documento de varias alícuotas que repite en cada línea su total y su monto exento los "
                 "cuenta una sola vez en los totales.",
                 7);
        y -= 10;
    }
    if (std::any_of(c.lines.begin(), c.lines.end(), [](const IvaLine& l) { return l.IsCreditNote(); })) {
        doc.Text(kLeft, y,
                 "Las notas de crédito llevan sus montos con signo menos: se restan en los totales.", 7);
        y -= 10;
    }
    // The signatures stand at 90 points, or lower when the foot ends below 124: from 110 they go
    // to 76.
    DrawSignatures(doc, std::min(y - 34, kBottom + 50), kLeft, kRight);
}

}  // namespace

void DrawIvaCertificate(PdfDocument& doc, const IvaCertificate& c) {
    // The callbacks below refer to these rows by reference, so the rows must outlive the paging.
    std::vector<Cells> rows;
    for (std::size_t i = 0; i < c.lines.size(); ++i) rows.push_back(RowCells(doc, i, c.lines[i]));
    PagedRows paged;
    for (const Cells& row : rows) paged.heights.push_back(HeightOf(row));
    paged.bottom = kBottom;
    paged.foot_room = kFootRoom;
    paged.left = kLeft;
    paged.right = kRight;
    paged.number = c.number;
    paged.new_page = [&] { doc.AddLandscapePage(); };
    // DrawHeader runs first, as its result is where the column titles start.
    paged.page_top = [&] { return TableHeader(doc, DrawHeader(doc, c)); };
    paged.draw_row = [&](std::size_t r, double y) { DrawCells(doc, y, rows[r], Face::kRegular); };
    // The argument is evaluated first: the rows are all drawn before the foot, which starts at the
    // height returned.
    DrawFoot(doc, DrawPagedRows(doc, paged), c);
}

void WriteIvaCertificatesPdf(const std::vector<const IvaCertificate*>& certificates,
                             const PdfCreated& created, ByteSink& sink) {
    PdfDocument doc;
    StampCreated(doc, created);
    // The number is read only when there is exactly one certificate, so an empty list never
    // reaches front().
    doc.SetTitle(certificates.size() == 1
                     ? "Comprobante de retención de IVA N° " + certificates.front()->number
                     : std::string("Comprobantes de retención de IVA"));
    for (const IvaCertificate* c : certificates) DrawIvaCertificate(doc, *c);
    doc.Save(sink);
}
