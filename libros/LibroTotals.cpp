/*
 * Adds up a book's lines into totals by group and rate, derives the month's VAT return from the
 * two books, and lays both out as summary lines and as text. LibroTotals reads the table once:
 * base and tax are added line by line, while totals and untaxed amounts wait in one Document per
 * document, because its lines may repeat them. SummarizeReturn takes the finished totals of both
 * books and nets debit, credit and withholdings. BookSummary and ReturnSummaryLines turn results
 * into rows, and SummaryText writes those rows separated by TAB. Amounts stay whole hundredths
 * throughout, so nothing is rounded here.
 */
#include "libros/LibroTotals.h"

#include <algorithm>

#include "libros/LibroReader.h"

namespace {

// A figure a document repeats on each of its lines (one per rate) is counted once; a document whose
// lines differ split it, and each line's share counts.
struct Repeated {
    // Both readings are kept while lines arrive, since the choice needs the last one. An exempt
    // amount of 48.00 on two lines counts as 48.00; 30.00 on one and 18.00 on the other differ, so
    // their sum, 48.00, counts.
    Hundredths first = 0, sum = 0;
    bool same = true;
    int lines = 0;

    void Add(Hundredths v) {
        if (lines++ == 0) first = v;
        // Once a line differs this stays false, whatever the later ones hold.
        same = same && v == first;
        sum += v;
    }
    Hundredths Value() const { return same ? first : sum; }
};

struct Document {
    // Stays null while no line of the document has been counted, which is how the final pass
    // recognises slots to skip.
    BookGroup* group = nullptr;
    int sign = 1;
    Repeated total, exento, exonerado, no_sujeto, sin_derecho;
};

std::string RateText(Hundredths rate) { return FormatPlain(rate); }

// "por alícuota general (16 %)"
std::string RateWords(std::size_t i) {
    // In the order of kBookRates and indexed with it; a change to one without the other would put
    // the wrong name beside a rate.
    static constexpr const char* kNames[] = {"alícuota general", "alícuota reducida",
                                             "alícuota general más adicional"};
    return std::string("por ") + kNames[i] + " (" + RateText(kBookRates[i]) + " %)";
}

// Judges by net figures: an invoice and a credit note that cancel out leave a group empty, as if
// it had no lines.
bool Empty(const BookGroup& g) {
    if (g.total != 0 || g.zero_rated != 0 || g.Untaxed() != 0 || g.other_rates.base != 0) return false;
    return std::all_of(g.by_rate.begin(), g.by_rate.end(),
                       [](const TaxedFigures& f) { return f.base == 0 && f.tax == 0; });
}

// Adds one section of the summary. The rows for the usual rates and the untaxed amounts appear
// even at zero, so the section keeps its shape from month to month; other rates and rate 0 appear
// just when they hold something. With always false an empty group adds no section at all. A tax of
// nullopt leaves its cell blank, which differs from a tax of 0.
void GroupLines(std::vector<SummaryLine>& out, const std::string& section, const BookGroup& g, bool purchases,
                bool always) {
    if (!always && Empty(g)) return;
    for (std::size_t i = 0; i < kBookRates.size(); ++i)
        out.push_back({section, "Gravadas " + RateWords(i), g.by_rate[i].base, g.by_rate[i].tax});
    if (g.other_rates.base != 0 || g.other_rates.tax != 0)
        out.push_back({section, "Gravadas por otras alícuotas", g.other_rates.base, g.other_rates.tax});
    if (g.zero_rated != 0) out.push_back({section, "Gravadas por alícuota 0 %", g.zero_rated, std::nullopt});
    out.push_back({section, "Exentas", g.exento, std::nullopt});
    out.push_back({section, "Exoneradas", g.exonerado, std::nullopt});
    out.push_back({section, "No sujetas", g.no_sujeto, std::nullopt});
    if (purchases) out.push_back({section, "Sin derecho a crédito fiscal", g.sin_derecho, std::nullopt});
    out.push_back({section, "Total", g.total, g.Tax()});
}

// Adds rate by rate, which works because the positions of both arrays follow kBookRates.
void Add(std::array<TaxedFigures, 3>& to, const std::array<TaxedFigures, 3>& from) {
    for (std::size_t i = 0; i < to.size(); ++i) {
        to[i].base += from[i].base;
        to[i].tax += from[i].tax;
    }
}
void Add(TaxedFigures& to, const TaxedFigures& from) {
    to.base += from.base;
    to.tax += from.tax;
}

}  // namespace

Hundredths BookGroup::Base() const {
    // The base at rate 0 belongs here, but Tax leaves it out because it yields none.
    Hundredths sum = other_rates.base + zero_rated;
    for (const TaxedFigures& f : by_rate) sum += f.base;
    return sum;
}

Hundredths BookGroup::Tax() const {
    Hundredths sum = other_rates.tax;
    for (const TaxedFigures& f : by_rate) sum += f.tax;
    return sum;
}

Hundredths BookTotals::Total() const { return national.total + imports.total + daily.total + exports.total; }
Hundredths BookTotals::Base() const {
    return national.Base() + imports.Base() + daily.Base() + exports.Base();
}
Hundredths BookTotals::Tax() const { return national.Tax() + imports.Tax() + daily.Tax() + exports.Tax(); }

// A month of 0 turns off the sorting of withholdings by certificate month, and year then has no
// effect. Lines that can't be read and annulled ones are counted but add no amounts.
BookTotals LibroTotals(const WithholdingsTable& table, BookKind kind, int year, int month) {
    const LibroReader reader(table, kind);
    BookTotals totals;
    totals.kind = kind;
    // The header isn't a line, and a table without rows would give -1 but for the max.
    totals.lines = std::max(table.RowCount() - 1, 0);
    // Gives each row the index of the slot its document uses, the same for all its lines. There
    // are as many slots as entries, so those no line points at stay unused.
    const std::vector<int> documents = reader.Documents();
    std::vector<Document> by_first(documents.size());
    for (int row = 1; row < table.RowCount(); ++row) {
        const LibroLine line = reader.Read(row);
        // Has to come before the figures are used, as they are optionals read below without a
        // further check. An annulled line that can't be read therefore counts as unreadable.
        if (!line.Readable() || line.transaction == 0) {
            ++totals.unreadable;
            continue;
        }
        if (line.Annulled()) {
            ++totals.annulled;
            continue;
        }
        // A reference into totals, whose address the Document keeps for the final pass; totals
        // must stay where it is until then.
        BookGroup& group = line.kind == LineKind::kImport   ? totals.imports
                           : line.kind == LineKind::kDaily  ? totals.daily
                           : line.kind == LineKind::kExport ? totals.exports
                                                            : totals.national;
        // Multiplies each amount, since the sheet holds positive figures even for credit notes:
        // the sample's NC-5 takes 100.00 off the base and 16.00 off the tax.
        const int sign = line.Sign();
        // The position in kBookRates is also the position in by_rate. Other rates above 0 share
        // one figure, and what is left goes to the base at rate 0, which has no tax to add.
        const auto usual = std::find(kBookRates.begin(), kBookRates.end(), *line.rate);
        if (usual != kBookRates.end()) {
            TaxedFigures& f = group.by_rate[static_cast<std::size_t>(usual - kBookRates.begin())];
            f.base += sign * *line.base;
            f.tax += sign * *line.tax;
        } else if (*line.rate > 0) {
            group.other_rates.base += sign * *line.base;
            group.other_rates.tax += sign * *line.tax;
        } else {
            group.zero_rated += sign * *line.base;
        }
        if (line.kind == LineKind::kExport) totals.fob += sign * *line.fob;
        // Picks the figure this line's withholding goes to. The return type is written out because
        // a lambda would otherwise return a copy, and the addition below would be lost.
        Hundredths& withheld = [&]() -> Hundredths& {
            if (kind != BookKind::kVentas || month == 0) return totals.withheld;
            const int key = DateKey(reader.Text(LibroColumn::kFechaComprobante, row));
            // Dropping the day leaves year and month: 20261105 / 100 is 202611, which matches 2026
            // * 100 + 11. A certificate without a readable date counts in this month.
            return key == 0 || key / 100 == year * 100 + month ? totals.withheld
                                                               : totals.withheld_other_months;
        }();
        // Added line by line and not through Repeated, because each rate carries its own share:
        // B-77 in the sample has 120.00 and 24.00.
        withheld += sign * *line.withheld;
        Document& d = by_first[static_cast<std::size_t>(documents[static_cast<std::size_t>(row)])];
        d.group = &group;
        d.sign = sign;
        d.total.Add(*line.total);
        d.exento.Add(*line.exento);
        d.exonerado.Add(*line.exonerado);
        d.no_sujeto.Add(*line.no_sujeto);
        d.sin_derecho.Add(*line.sin_derecho);
    }
    // Runs after all lines are in, since one more line could still turn a repeated figure into a
    // split one. In the sample B-77 thus adds 1640.00 once to the national total, not twice.
    for (const Document& d : by_first) {
        if (!d.group) continue;
        d.group->total += d.sign * d.total.Value();
        d.group->exento += d.sign * d.exento.Value();
        d.group->exonerado += d.sign * d.exonerado.Value();
        d.group->no_sujeto += d.sign * d.no_sujeto.Value();
        d.group->sin_derecho += d.sign * d.sin_derecho.Value();
    }
    return totals;
}

// The national section is always shown, and imports, daily sales and exports just when they hold
// something. Exports get rows of their own in place of GroupLines.
std::vector<SummaryLine> BookSummary(const BookTotals& t) {
    std::vector<SummaryLine> out;
    if (t.kind == BookKind::kCompras) {
        GroupLines(out, "Compras nacionales", t.national, true, true);
        GroupLines(out, "Importaciones", t.imports, true, false);
        const std::string section = "Totales del mes";
        out.push_back({section, "Total de compras y crédito fiscal", t.Total(), t.Tax()});
        out.push_back({section, "IVA retenido a proveedores", std::nullopt, t.withheld});
    } else {
        GroupLines(out, "Ventas a contribuyentes", t.national, false, true);
        GroupLines(out, "Ventas a no contribuyentes", t.daily, false, false);
        if (!Empty(t.exports)) {
            const std::string section = "Exportaciones";
            // The untaxed amounts of an export count together with its base at rate 0.
            out.push_back(
                {section, "Ventas de exportación", t.exports.zero_rated + t.exports.Untaxed(), std::nullopt});
            out.push_back({section, "Valor FOB", t.fob, std::nullopt});
            if (t.exports.Tax() != 0)
                out.push_back(
                    {section, "Gravadas", t.exports.Base() - t.exports.zero_rated, t.exports.Tax()});
        }
        const std::string section = "Totales del mes";
        out.push_back({section, "Total de ventas y débito fiscal", t.Total(), t.Tax()});
        out.push_back(
            {section, "IVA retenido por clientes (comprobantes del mes)", std::nullopt, t.withheld});
        // Shown apart so the user can see why the withheld figure is lower than the sum of the
        // column; it enters no other total.
        if (t.withheld_other_months != 0)
            out.push_back({section, "IVA retenido por clientes con comprobantes de otros meses (no se suma)",
                           std::nullopt, t.withheld_other_months});
    }
    return out;
}

ReturnSummary SummarizeReturn(const BookTotals& compras, const BookTotals& ventas, Hundredths surplus_before,
                              Hundredths withheld_before) {
    ReturnSummary s;
    // Exports are included, so any taxed ones show up by rate and the rows add up to the debit,
    // which also covers all groups.
    for (const BookGroup* g : {&ventas.national, &ventas.daily, &ventas.exports}) {
        Add(s.sales_by_rate, g->by_rate);
        Add(s.sales_other_rates, g->other_rates);
    }
    s.exports = ventas.exports.zero_rated + ventas.exports.Untaxed();
    s.sales_exento = ventas.national.exento + ventas.daily.exento;
    s.sales_exonerado = ventas.national.exonerado + ventas.daily.exonerado;
    s.sales_no_sujeto = ventas.national.no_sujeto + ventas.daily.no_sujeto;
    // A zero-rated base outside the exports (the review's error) is still a sale; it adds no tax.
    s.sales_no_sujeto += ventas.national.zero_rated + ventas.daily.zero_rated;
    s.debit = ventas.Tax();
    s.imports_by_rate = compras.imports.by_rate;
    s.imports_other_rates = compras.imports.other_rates;
    s.purchases_by_rate = compras.national.by_rate;
    s.purchases_other_rates = compras.national.other_rates;
    // Bases at rate 0 join the untaxed purchases, as they bring no credit either.
    s.purchases_untaxed = compras.national.Untaxed() + compras.imports.Untaxed() +
                          compras.national.zero_rated + compras.imports.zero_rated;
    s.credit = compras.Tax();
    s.surplus_before = surplus_before;
    // One signed result feeds both figures below, so at most one of them is above 0. A debit of
    // 400.00 against a credit of 500.00 and a surplus of 50.00 gives -150.00: nothing due, and
    // 150.00 carried to the next month.
    const Hundredths net = s.debit - s.credit - s.surplus_before;
    s.due = std::max<Hundredths>(net, 0);
    s.surplus_after = std::max<Hundredths>(-net, 0);
    s.withheld = ventas.withheld;
    s.withheld_before = withheld_before;
    // Credit notes subtract from what was withheld, so the sum can fall below 0; it then counts as
    // nothing available and adds nothing to the payment.
    const Hundredths available = std::max<Hundredths>(s.withheld + s.withheld_before, 0);
    // Capped at what is due, which keeps the payment from going negative; the remainder passes to
    // the next month.
    s.withheld_used = std::min(available, s.due);
    s.withheld_after = available - s.withheld_used;
    s.to_pay = s.due - s.withheld_used;
    return s;
}

// Lists the return in the order it is worked out: debits, credits, then the settlement. Apart from
// the credits' grand total the figures are taken as they are, so a change in the calculation
// belongs in SummarizeReturn.
std::vector<SummaryLine> ReturnSummaryLines(const ReturnSummary& s) {
    std::vector<SummaryLine> out;
    std::string section = "Débitos fiscales";
    for (std::size_t i = 0; i < kBookRates.size(); ++i)
        out.push_back({section, "Ventas internas gravadas " + RateWords(i), s.sales_by_rate[i].base,
                       s.sales_by_rate[i].tax});
    if (s.sales_other_rates.base != 0 || s.sales_other_rates.tax != 0)
        out.push_back({section, "Ventas internas gravadas por otras alícuotas", s.sales_other_rates.base,
                       s.sales_other_rates.tax});
    out.push_back({section, "Ventas de exportación", s.exports, std::nullopt});
    out.push_back({section, "Ventas internas exentas", s.sales_exento, std::nullopt});
    out.push_back({section, "Ventas internas exoneradas", s.sales_exonerado, std::nullopt});
    out.push_back({section, "Ventas internas no sujetas", s.sales_no_sujeto, std::nullopt});
    out.push_back({section, "Total débitos fiscales", std::nullopt, s.debit});
    section = "Créditos fiscales";
    for (std::size_t i = 0; i < kBookRates.size(); ++i)
        out.push_back({section, "Importaciones gravadas " + RateWords(i), s.imports_by_rate[i].base,
                       s.imports_by_rate[i].tax});
    if (s.imports_other_rates.base != 0 || s.imports_other_rates.tax != 0)
        out.push_back({section, "Importaciones gravadas por otras alícuotas", s.imports_other_rates.base,
                       s.imports_other_rates.tax});
    for (std::size_t i = 0; i < kBookRates.size(); ++i)
        out.push_back({section, "Compras internas gravadas " + RateWords(i), s.purchases_by_rate[i].base,
                       s.purchases_by_rate[i].tax});
    if (s.purchases_other_rates.base != 0 || s.purchases_other_rates.tax != 0)
        out.push_back({section, "Compras internas gravadas por otras alícuotas", s.purchases_other_rates.base,
                       s.purchases_other_rates.tax});
    out.push_back({section, "Compras exentas, exoneradas, no sujetas y sin derecho a crédito",
                   s.purchases_untaxed, std::nullopt});
    out.push_back({section, "Total créditos fiscales del mes", std::nullopt, s.credit});
    out.push_back({section, "Excedente de crédito fiscal del mes anterior", std::nullopt, s.surplus_before});
    // Carries the surplus brought in, so that the debit total less this one is the net behind the
    // two settlement rows that follow.
    out.push_back({section, "Total créditos fiscales", std::nullopt, s.credit + s.surplus_before});
    section = "Autoliquidación";
    out.push_back({section, "Total cuota tributaria del período", std::nullopt, s.due});
    out.push_back(
        {section, "Excedente de crédito fiscal para el mes siguiente", std::nullopt, s.surplus_after});
    out.push_back({section, "Retenciones de IVA soportadas en el período", std::nullopt, s.withheld});
    out.push_back(
        {section, "Retenciones acumuladas de períodos anteriores", std::nullopt, s.withheld_before});
    out.push_back({section, "Retenciones descontadas en esta declaración", std::nullopt, s.withheld_used});
    out.push_back({section, "Retenciones por descontar en el mes siguiente", std::nullopt, s.withheld_after});
    out.push_back({section, "Total a pagar", std::nullopt, s.to_pay});
    return out;
}

// Writes three columns per row. Headings follow changes of section, so the lines of a section must
// stand together or its heading would be repeated.
std::string SummaryText(const std::vector<SummaryLine>& lines) {
    std::string out;
    // Points into the caller's lines, which outlive the loop; null means no section has been
    // opened, so the first one gets no blank line before it.
    const std::string* section = nullptr;
    for (const SummaryLine& line : lines) {
        if (!section || *section != line.section) {
            if (section) out += '\n';
            out += line.section + "\tBase o monto\tImpuesto\n";
            section = &line.section;
        }
        out += line.name;
        out += '\t';
        if (line.amount) out += FormatVenezuelan(*line.amount);
        // Both TABs are written even when an amount is missing, which keeps the tax in the third
        // column.
        out += '\t';
        if (line.tax) out += FormatVenezuelan(*line.tax);
        out += '\n';
    }
    return out;
}
