/*
 * Turns a purchases or sales table and its review into a BookDocument, and builds the stem of the
 * book's file name. LayoutBook reads the rows first, because the rates found decide which columns
 * exist; then it adds the columns, sorts the rows into parts and works out which figures a
 * document repeats. Only then does it write each part as heading, lines and subtotal, followed by
 * the month's totals and the summary. Lines come from the table but totals come from the review's
 * sums, so both must describe the same data.
 */
#include "libros/BookLayout.h"

#include <algorithm>
#include <array>

#include "fiscal/Period.h"
#include "fiscal/Rif.h"
#include "libros/LibroReader.h"
#include "libros/LibroTotals.h"

namespace {

// Where each column is in the document; -1 for a column this book has not.
struct Layout {
    int number = -1, date = -1, rif = -1, name = -1, type = -1, transaction = -1, document = -1, control = -1,
        affected = -1, planilla = -1, planilla_date = -1, machine = -1, first = -1, last = -1,
        export_number = -1, fob = -1, total = -1, untaxed = -1, without_credit = -1, zero_rated = -1,
        other_rate = -1, other_base = -1, other_tax = -1, withheld = -1, certificate = -1,
        certificate_date = -1;
    std::array<int, 3> base{-1, -1, -1}, tax{-1, -1, -1};
};

// One index serves these headers, at.base, at.tax, the totals' by_rate and kBookRates, so a rate
// must hold the same position in all of them; reordering one alone would put amounts under the
// wrong rate.
constexpr std::array<const char*, 3> kRateGroups = {"Alícuota 16 %", "Alícuota 8 %", "Alícuota 31 %"};

// Splits a yyyymmdd key: 20261105 gives year 2026, month 20261105 / 100 % 100 = 11 and day 5. A
// key of 0 means no date, so callers test for it first.
CalendarDate DayOf(int key) { return {key / 10000, key / 100 % 100, key % 100}; }

// The document's repeated figure shown once: on its first line when every line repeats it.
struct Shown {
    // Stays true while the values added are equal. A blank counts as 0, so a blank and a 0 agree.
    // Lines of 100 and 100 keep it true and the figure is shown once; 100 and 50 make it false and
    // each line shows its own.
    bool same = true;
    Hundredths first = 0;
    bool seen = false;
    void Add(std::optional<Hundredths> v) {
        const Hundredths value = v.value_or(0);
        if (seen && value != first) same = false;
        if (!seen) first = value;
        seen = true;
    }
};
// Each figure is judged separately: a document may show its total once and still show differing
// untaxed amounts line by line.
struct DocumentShown {
    Shown total, untaxed, without_credit;
};

}  // namespace

// Keeps only digits and capital letters of the RIF, so no separator reaches the name. With
// J123456789, year 2026 and month 11, a purchases book gives LIBRO_COMPRAS_J123456789_202611.
std::string BookFileStem(const LibroTexts& texts) {
    std::string rif;
    for (const char c : PlainRif(texts.rif))
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) rif.push_back(c);
    return std::string(texts.kind == BookKind::kCompras ? "LIBRO_COMPRAS_" : "LIBRO_VENTAS_") + rif + "_" +
           texts.year + texts.month;
}

BookDocument LayoutBook(const WithholdingsTable& table, const LibroReview& review,
                        const std::string& company_name) {
    const LibroTexts& texts = review.Texts();
    const BookKind kind = texts.kind;
    const bool compras = kind == BookKind::kCompras;
    const BookTotals& sums = review.Sums();
    const LibroReader reader(table, kind);
    const int rows = table.RowCount();

    // Indexed by table row, so slot 0 stands for the header row and is never filled; max keeps the
    // size valid for an empty table.
    std::vector<LibroLine> lines(static_cast<std::size_t>(std::max(rows, 1)));
    bool other_rates = false;
    for (int row = 1; row < rows; ++row) {
        LibroLine& line = lines[static_cast<std::size_t>(row)] = reader.Read(row);
        // One positive rate outside the usual ones is enough to add the three "Otras alícuotas"
        // columns for the whole book. A missing rate or a rate of 0 does not count.
        other_rates = other_rates || (line.rate && *line.rate > 0 && !IsUsualRate(*line.rate));
    }

    BookDocument book;
    book.title = std::string(BookTitle(kind));
    book.companyName = company_name;
    book.companyRif = PrintedRif(texts.rif);
    book.periodInWords = PeriodInWords(texts.year, texts.month);
    book.period = texts.year + texts.month;
    book.signatureCaption = "Firma del contribuyente o de su representante legal";

    Layout at;
    // The order of these calls is the order of the printed columns, and each call records its
    // position in the Layout field given. All columns must be added before any row is built, as
    // rows are sized from book.columns and AddRow throws on a different count.
    const auto add = [&](int& index, std::string header, BookColumnKind column_kind, int width,
                         std::vector<std::string> groups = {}) {
        index = static_cast<int>(book.columns.size());
        book.columns.push_back({std::move(header), std::move(groups), column_kind, width});
    };
    using K = BookColumnKind;
    add(at.number, "N.º", K::kWhole, 3);
    add(at.date, "Fecha", K::kDate, 11);
    add(at.rif, "RIF", K::kText, 15);
    add(at.name, compras ? "Proveedor: nombre o razón social" : "Cliente: nombre o razón social", K::kText,
        16);
    add(at.type, "Tipo", K::kText, 4);
    add(at.transaction, "Trans.", K::kText, 9);
    add(at.document, "N.º documento", K::kText, 9);
    add(at.control, "N.º control", K::kText, 10);
    add(at.affected, "Doc. afectado", K::kText, 7);
    // The columns of the other kind of book keep index -1. The cell helpers below skip a negative
    // index, so the row code can name every column without asking which book it is filling.
    if (compras) {
        add(at.planilla, "N.º planilla", K::kText, 8, {"Importación"});
        add(at.planilla_date, "Fecha planilla", K::kDate, 11, {"Importación"});
    } else {
        add(at.machine, "Máquina fiscal", K::kText, 8, {"Resumen diario"});
        add(at.first, "N.º inicial", K::kText, 5, {"Resumen diario"});
        add(at.last, "N.º final", K::kText, 5, {"Resumen diario"});
        add(at.export_number, "N.º declaración", K::kText, 7, {"Exportación"});
        add(at.fob, "Valor FOB", K::kAmount, 9, {"Exportación"});
    }
    add(at.total, "Total con IVA", K::kAmount, 10);
    add(at.untaxed, "Exentas, exoneradas, no sujetas", K::kAmount, 9);
    if (compras) add(at.without_credit, "Sin derecho a crédito", K::kAmount, 9);
    if (!compras) add(at.zero_rated, "Exportación 0 %", K::kAmount, 9);
    const std::string tax_header = compras ? "Crédito fiscal" : "Débito fiscal";
    for (std::size_t i = 0; i < kRateGroups.size(); ++i) {
        add(at.base[i], "Base imponible", K::kAmount, 9, {kRateGroups[i]});
        add(at.tax[i], tax_header, K::kAmount, 8, {kRateGroups[i]});
    }
    if (other_rates) {
        add(at.other_rate, "Alícuota %", K::kPercent, 5, {"Otras alícuotas"});
        add(at.other_base, "Base imponible", K::kAmount, 9, {"Otras alícuotas"});
        add(at.other_tax, tax_header, K::kAmount, 8, {"Otras alícuotas"});
    }
    const std::string withholding_group = compras ? "Retención de IVA" : "Retención de IVA del cliente";
    add(at.withheld, "IVA retenido", K::kAmount, 9, {withholding_group});
    add(at.certificate, "N.º comprobante", K::kText, 17, {withholding_group});
    add(at.certificate_date, "Fecha comprobante", K::kDate, 11, {withholding_group});

    // The parts of the book, each in date order (an unreadable date keeps the line's place last).
    const auto section_of = [&](int row) {
        switch (lines[static_cast<std::size_t>(row)].kind) {
            case LineKind::kImport:
            case LineKind::kDaily:
                return 1;
            case LineKind::kExport:
                return 2;
            default:
                return 0;
        }
    };
    struct Placed {
        int section, date, row;
    };
    std::vector<Placed> order;
    order.reserve(static_cast<std::size_t>(std::max(rows - 1, 0)));
    for (int row = 1; row < rows; ++row) {
        const int date = DateKey(reader.Text(LibroColumn::kFechaDocumento, row));
        // 99999999 is above any yyyymmdd key, so it sorts a line without a readable date behind
        // the dated ones of its part.
        order.push_back({section_of(row), date == 0 ? 99999999 : date, row});
    }
    // Stable, so lines of one part with the same date keep the sheet's order. That also keeps a
    // document's first line, the one that carries its repeated figures, ahead of its other lines
    // when they share part and date.
    std::stable_sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) {
        return a.section != b.section ? a.section < b.section : a.date < b.date;
    });

    // Which documents repeat their total and untaxed amounts on each line.
    const std::vector<int> documents = reader.Documents();
    // Indexed by the row number of a document's first line, which is what documents holds for each
    // row. Slots of rows that are not a first line stay unused.
    std::vector<DocumentShown> shown(documents.size());
    for (int row = 1; row < rows; ++row) {
        const LibroLine& line = lines[static_cast<std::size_t>(row)];
        DocumentShown& d = shown[static_cast<std::size_t>(documents[static_cast<std::size_t>(row)])];
        d.total.Add(line.total);
        d.untaxed.Add(line.exento.value_or(0) + line.exonerado.value_or(0) + line.no_sujeto.value_or(0));
        d.without_credit.Add(line.sin_derecho);
    }

    const std::array<std::string, 3> titles =
        compras ? std::array<std::string, 3>{"Compras nacionales", "Importaciones", ""}
                : std::array<std::string, 3>{"Ventas a contribuyentes", "Ventas a no contribuyentes",
                                             "Exportaciones"};
    // Indexed by section like titles. These must point into sums itself, not into copies, because
    // figures recognises the exports group by its address.
    const std::array<const BookGroup*, 3> groups =
        compras ? std::array<const BookGroup*, 3>{&sums.national, &sums.imports, &sums.imports}
                : std::array<const BookGroup*, 3>{&sums.national, &sums.daily, &sums.exports};
    // A figures' row (a part's subtotal, the book's totals) from the totals' groups.
    const auto figures = [&](std::string label, std::vector<const BookGroup*> of,
                             std::optional<Hundredths> withheld) {
        // Builds a full-width row with one cell per column, so it fits both AddRow and
        // book.totals. Cells not set here stay blank.
        std::vector<BookCell> cells(book.columns.size());
        cells[static_cast<std::size_t>(at.number)] = BookCell();
        cells[static_cast<std::size_t>(at.name)] = BookCell::Text(std::move(label));
        Hundredths total = 0, untaxed = 0, without = 0, zero = 0, other_base = 0, other_tax = 0;
        std::array<Hundredths, 3> base{}, tax{};
        // Zero-rated amounts go to the export column only for the exports group; from any other
        // group they join the untaxed amounts, matching how the lines below place a base at rate
        // 0.
        for (const BookGroup* g : of) {
            total += g->total;
            untaxed += g->exento + g->exonerado + g->no_sujeto;
            without += g->sin_derecho;
            (g == &sums.exports ? zero : untaxed) += g->zero_rated;
            other_base += g->other_rates.base;
            other_tax += g->other_rates.tax;
            for (std::size_t i = 0; i < 3; ++i) {
                base[i] += g->by_rate[i].base;
                tax[i] += g->by_rate[i].tax;
            }
        }
        const auto put = [&](int index, Hundredths value) {
            if (index >= 0) cells[static_cast<std::size_t>(index)] = BookCell::Number(value);
        };
        put(at.total, total);
        put(at.untaxed, untaxed);
        put(at.without_credit, without);
        put(at.zero_rated, zero);
        put(at.other_base, other_base);
        put(at.other_tax, other_tax);
        for (std::size_t i = 0; i < 3; ++i) {
            put(at.base[i], base[i]);
            put(at.tax[i], tax[i]);
        }
        // Without a value the withheld cell stays blank instead of showing 0; the parts' subtotals
        // rely on this.
        if (withheld) put(at.withheld, *withheld);
        if (!compras) {
            Hundredths fob = 0;
            for (const BookGroup* g : of)
                if (g == &sums.exports) fob = sums.fob;
            put(at.fob, fob);
        }
        return cells;
    };

    // Room for the lines plus a heading and a subtotal for each of at most three parts, 3 × 2 = 6.
    // It must follow the columns, since ReserveRows multiplies by their count.
    book.ReserveRows(order.size() + 6);
    int number = 0;
    // The inner loop advances i, and it runs at least once because section is read from order[i].
    // A part without lines therefore gets neither heading nor subtotal.
    for (std::size_t i = 0; i < order.size();) {
        const int section = order[i].section;
        book.AddHeading(titles[static_cast<std::size_t>(section)]);
        for (; i < order.size() && order[i].section == section; ++i) {
            const int row = order[i].row;
            const LibroLine& line = lines[static_cast<std::size_t>(row)];
            std::vector<BookCell> cells(book.columns.size());
            const auto text = [&](int index, LibroColumn c) {
                const std::string_view t = reader.Trimmed(c, row);
                if (index >= 0 && !t.empty())
                    cells[static_cast<std::size_t>(index)] = BookCell::Text(std::string(t));
            };
            const auto date = [&](int index, LibroColumn c) {
                if (index < 0) return;
                if (const int key = DateKey(reader.Text(c, row)))
                    cells[static_cast<std::size_t>(index)] = BookCell::Date(DayOf(key));
            };
            const int sign = line.Sign();
            // Applies the line's sign to every amount that passes through it. Rates must not go
            // through here, which is why the other rate is written directly as a number.
            const auto amount = [&](int index, std::optional<Hundredths> value) {
                if (index >= 0 && value)
                    cells[static_cast<std::size_t>(index)] = BookCell::Number(sign * *value);
            };
            // The count runs on across the parts; headings and subtotals take no number.
            cells[static_cast<std::size_t>(at.number)] = BookCell::Number(++number);
            date(at.date, LibroColumn::kFechaDocumento);
            const std::string_view rif = reader.Trimmed(LibroColumn::kRifContraparte, row);
            if (!rif.empty()) cells[static_cast<std::size_t>(at.rif)] = BookCell::Text(PrintedRif(rif));
            text(at.name, LibroColumn::kNombreContraparte);
            // Kept as text so that the leading zero survives: 3 is shown as 03. A type of 0 leaves
            // the cell blank.
            if (line.type)
                cells[static_cast<std::size_t>(at.type)] = BookCell::Text("0" + std::to_string(line.type));
            if (line.transaction)
                cells[static_cast<std::size_t>(at.transaction)] =
                    BookCell::Text(std::string(TransactionText(line.transaction)));
            text(at.document, LibroColumn::kNumeroDocumento);
            text(at.control, LibroColumn::kNumeroControl);
            text(at.affected, LibroColumn::kDocumentoAfectado);
            text(at.planilla, LibroColumn::kNumeroPlanilla);
            date(at.planilla_date, LibroColumn::kFechaPlanilla);
            text(at.machine, LibroColumn::kRegistroMaquina);
            text(at.first, LibroColumn::kNumeroInicial);
            text(at.last, LibroColumn::kNumeroFinal);
            text(at.export_number, LibroColumn::kNumeroDeclaracionExportacion);
            text(at.certificate, LibroColumn::kNumeroComprobante);
            date(at.certificate_date, LibroColumn::kFechaComprobante);
            // The figures of a line the totals leave out are left out here too.
            if (line.Readable() && line.transaction != 0 && !line.Annulled()) {
                // The unchecked dereferences from here on rest on the Readable() test above;
                // moving one out of this block would risk reading an empty optional.
                const int first = documents[static_cast<std::size_t>(row)];
                const DocumentShown& d = shown[static_cast<std::size_t>(first)];
                const bool first_line = first == row;
                const auto once = [&](int index, const Shown& s, Hundredths value) {
                    if (!s.same || first_line) amount(index, value);
                };
                once(at.total, d.total, *line.total);
                const bool zero_export = *line.rate == 0 && line.kind == LineKind::kExport;
                Hundredths untaxed = *line.exento + *line.exonerado + *line.no_sujeto;
                // For a base at rate 0 outside an export, the next step overwrites this cell:
                // 10000 untaxed and a base of 50000 show 60000.
                once(at.untaxed, d.untaxed, untaxed);
                // A base without rate outside an export (the review's error) counts as untaxed.
                if (*line.rate == 0 && !zero_export && *line.base != 0)
                    amount(at.untaxed, untaxed + *line.base);
                once(at.without_credit, d.without_credit, *line.sin_derecho);
                if (zero_export) amount(at.zero_rated, *line.base);
                if (line.kind == LineKind::kExport) amount(at.fob, *line.fob);
                // The position found in kBookRates picks the pair of columns. A positive rate not
                // found there goes to the other-rate columns, whose indexes are used unchecked:
                // they exist only because the scan at the start saw such a rate, so IsUsualRate
                // and kBookRates must agree.
                const auto usual = std::find(kBookRates.begin(), kBookRates.end(), *line.rate);
                if (usual != kBookRates.end()) {
                    const auto r = static_cast<std::size_t>(usual - kBookRates.begin());
                    amount(at.base[r], *line.base);
                    amount(at.tax[r], *line.tax);
                } else if (*line.rate > 0) {
                    cells[static_cast<std::size_t>(at.other_rate)] = BookCell::Number(*line.rate);
                    amount(at.other_base, *line.base);
                    amount(at.other_tax, *line.tax);
                }
                // Tests the cell's text, not the number, so a blank cell in the sheet stays blank
                // in the book while a written 0 is shown.
                if (!reader.Trimmed(LibroColumn::kIvaRetenido, row).empty())
                    amount(at.withheld, *line.withheld);
            }
            book.AddRow(std::move(cells));
        }
        const std::string& title = titles[static_cast<std::size_t>(section)];
        // "Total " takes six characters, so label[6] is the title's first letter, which is
        // lowered: "Compras nacionales" gives "Total compras nacionales".
        std::string label = "Total " + title;
        label[6] = static_cast<char>(label[6] - 'A' + 'a');
        book.AddRow(figures(label, {groups[static_cast<std::size_t>(section)]}, std::nullopt),
                    BookRowKind::kSubtotal);
    }
    // Only this row shows a withheld total, and it includes the withholdings of other months, so
    // it can exceed what a reader adds up from this month's documents.
    book.totals = figures("Totales del mes", {&sums.national, &sums.imports, &sums.daily, &sums.exports},
                          sums.withheld + sums.withheld_other_months);

    // A new section starts whenever the name differs from the last one, so BookSummary must give a
    // section's lines together or its title would appear twice. Each line carries two amounts,
    // matching the two headers.
    for (const SummaryLine& line : BookSummary(sums)) {
        if (book.summary.empty() || book.summary.back().title != line.section)
            book.summary.push_back({line.section, {"Base o monto", tax_header}, {}});
        // The emphasis hangs on the wording: a summary line whose name no longer starts with
        // "Total" is drawn as an ordinary one.
        const bool result = line.name.starts_with("Total");
        book.summary.back().lines.push_back({line.name, {line.amount, line.tax}, result});
    }
    return book;
}
