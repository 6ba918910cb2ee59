/*
 * Turns the rows of an IVA withholdings sheet into numbered certificates and carries the numbers
 * back to the sheet. ReadIvaLines parses the rows, GroupIvaCertificates gathers them and sums each
 * certificate, NumberIvaCertificates settles the numbers against the company's log, and
 * NumbersByRow with FillCertificateNumbers returns them to the cells. The table row kept in each
 * line ties the last steps to the first, so the table's rows must not move in between. Input that
 * cannot be used stops the work with a UserError.
 */
#include "iva/IvaCertificates.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "common/LibreriaGeneral.h"
#include "common/UserError.h"
#include "fiscal/Rif.h"
#include "iva/IvaColumns.h"
#include "iva/IvaFile.h"

namespace {

// Rows are counted from 0 in the table and from 1 in the message, so index 1, the first data row,
// is named "Fila 2". Being noreturn lets the amount reader below end in this call without a return
// value.
[[noreturn]] void Unreadable(int row, IvaColumn column, std::string_view text) {
    throw UserError("Fila " + std::to_string(row + 1) + ", columna " + std::string(IvaColumnName(column)) +
                    ": «" + std::string(text) +
                    "» no se puede leer para el comprobante. Revise la tabla antes.");
}

// Cuts off the six digits of the period: "20261100000042" gives 42. Any text of another shape
// gives 0, which never raises a maximum.
long long SequenceOf(const std::string& number) {
    return IsCertificateNumber(number) ? std::stoll(number.substr(6)) : 0;
}

// The certificate's totals. A document of several rates may carry on each line its own total or the
// whole document's (the review takes both): the whole's total, and an exempt amount the lines repeat,
// count once.
void SumUp(IvaCertificate& c) {
    // What the lines of one document add up to, and whether all of them repeat the first line's
    // total and exempt amount.
    struct Document {
        Hundredths taxed = 0, exempt_sum = 0;
        bool same_total = true, same_exempt = true;
        const IvaLine* first = nullptr;
        int lines = 0;
    };
    // The type is part of the key, so an invoice and a credit note with the same number are summed
    // apart, each with its own sign.
    std::map<std::pair<std::string, std::string>, Document> documents;
    for (const IvaLine& l : c.lines) {
        Document& d = documents[{l.type, l.document}];
        if (!d.first) d.first = &l;
        d.taxed += l.base + l.tax;
        d.exempt_sum += l.exempt;
        d.same_total = d.same_total && l.total == d.first->total;
        d.same_exempt = d.same_exempt && l.exempt == d.first->exempt;
        ++d.lines;
    }
    auto distance = [](Hundredths a, Hundredths b) { return a > b ? a - b : b - a; };
    for (const auto& [key, d] : documents) {
        const IvaLine& first = *d.first;
        // An exempt amount equal on every line is taken as one amount repeated; unequal ones are
        // added. 10,00 on both of two lines is 10,00, while 10,00 and 5,00 make 15,00.
        const Hundredths exempt = d.same_exempt ? first.exempt : d.exempt_sum;
        const Hundredths whole = d.taxed + exempt;
        // The total belongs to the line alone when it matches that line's own base, tax and exempt
        // amount; one hundredth of difference is allowed for rounding.
        const bool own_line = distance(first.total, first.base + first.tax + first.exempt) <= 1;
        // Bases of 100,00 at 16 % and 50,00 at 8 % with 170,00 on both lines: the first line alone
        // makes 116,00, the two together 116,00 + 54,00 = 170,00, so 170,00 counts once and not as
        // 340,00. The tolerance grows by one hundredth per line, as each line's tax is rounded
        // separately.
        const bool as_whole =
            d.lines > 1 && d.same_total && !own_line && distance(first.total, whole) <= d.lines;
        const Hundredths sign = first.IsCreditNote() ? -1 : 1;
        Hundredths total = 0;
        for (const IvaLine& l : c.lines)
            if (l.type == key.first && l.document == key.second) total += l.total;
        c.whole_totals = c.whole_totals || as_whole;
        c.total += sign * (as_whole ? first.total : total);
        c.exempt += sign * (as_whole ? exempt : d.exempt_sum);
    }
    // Base, tax and withheld amount belong to each line even when the total is repeated, so they
    // are added line by line.
    for (const IvaLine& l : c.lines) {
        const Hundredths sign = l.IsCreditNote() ? -1 : 1;
        c.base += sign * l.base;
        c.tax += sign * l.tax;
        c.withheld += sign * l.withheld;
    }
}

}  // namespace

std::vector<IvaLine> ReadIvaLines(const WithholdingsTable& table) {
    ValidateIvaTable(table);
    const IvaColumns columns = MatchIvaColumns(table);
    // An absent column reads as empty text, so a missing optional column and an empty cell take
    // the same path below.
    auto cell = [&](IvaColumn c, int row) {
        return columns.Has(c) ? table.Cell(columns[c], row) : std::string_view();
    };
    // Empty text becomes zero only where the caller allows it, which is for MontoExento; in the
    // other amounts it is reported as unreadable.
    auto amount = [&](IvaColumn c, int row, bool empty_is_zero) -> Hundredths {
        const std::string_view text = cell(c, row);
        if (const auto value = ParseHundredths(text)) return *value;
        if (empty_is_zero && FieldText(text).empty()) return 0;
        Unreadable(row, c, text);
    };
    std::vector<IvaLine> out;
    // A table without rows would give -1, which the cast would turn into an enormous size; max
    // holds it at 0.
    out.reserve(static_cast<std::size_t>(std::max(0, table.RowCount() - 1)));
    for (int row = 1; row < table.RowCount(); ++row) {
        IvaLine l;
        l.row = row;
        const std::string_view date = cell(IvaColumn::kFechaDocumento, row);
        const auto iso = FileDate(date);
        if (!iso) Unreadable(row, IvaColumn::kFechaDocumento, date);
        // Rearranges the date by position: 2026-11-05 becomes 05/11/2026.
        l.date = iso->substr(8, 2) + "/" + iso->substr(5, 2) + "/" + iso->substr(0, 4);
        l.type = FieldText(cell(IvaColumn::kTipoDocumento, row));
        if (l.type != "01" && l.type != "02" && l.type != "03")
            Unreadable(row, IvaColumn::kTipoDocumento, cell(IvaColumn::kTipoDocumento, row));
        l.supplier = PlainRif(FieldText(cell(IvaColumn::kRifProveedor, row)));
        if (l.supplier.empty())
            Unreadable(row, IvaColumn::kRifProveedor, cell(IvaColumn::kRifProveedor, row));
        l.document = FieldText(cell(IvaColumn::kNumeroDocumento, row));
        l.control = FieldText(cell(IvaColumn::kNumeroControl, row));
        l.affected = FieldText(cell(IvaColumn::kDocumentoAfectado, row));
        // A "0" stands for no affected document, so it is stored like an empty cell.
        if (l.affected == "0") l.affected.clear();
        l.given = FieldText(cell(IvaColumn::kNumeroComprobante, row));
        l.total = amount(IvaColumn::kMontoTotal, row, false);
        l.base = amount(IvaColumn::kBaseImponible, row, false);
        l.exempt = amount(IvaColumn::kMontoExento, row, true);
        l.rate = amount(IvaColumn::kAlicuota, row, false);
        l.percent = amount(IvaColumn::kPorcentajeRetencion, row, false);
        l.tax = TaxOf(l.base, l.rate);
        // As the file writes it: the sheet's figure when it has one, else the computed one.
        l.withheld = FieldText(cell(IvaColumn::kIvaRetenido, row)).empty()
                         ? WithheldOf(l.base, l.rate, l.percent)
                         : amount(IvaColumn::kIvaRetenido, row, false);
        out.push_back(std::move(l));
    }
    return out;
}

// Numbers keep the order of their first line: 101, 102, 101 gives "101 102". The same text goes to
// the log's matching and into its new line, so order and separator matter beyond display.
std::string IvaCertificate::Documents() const {
    std::string out;
    std::set<std::string> seen;
    for (const IvaLine& l : lines) {
        if (!seen.insert(l.document).second) continue;
        if (!out.empty()) out.push_back(' ');
        out += l.document;
    }
    return out;
}

std::string IvaCertificate::FileName() const {
    return "COMPROBANTE_IVA_" + IvaLogPeriod(fortnight) + "_" + number + "_" + supplier.rif + ".pdf";
}

std::string IvaLogPeriod(const Fortnight& fortnight) {
    return fortnight.Periodo() + "Q" + std::to_string(fortnight.half);
}

std::vector<IvaCertificate> GroupIvaCertificates(const std::vector<IvaLine>& lines, const Party& agent,
                                                 const Beneficiaries& known, const Fortnight& fortnight,
                                                 const std::string& issued, CertificateGrouping grouping) {
    std::vector<IvaCertificate> out;
    // Holds positions in out and not pointers, because out may move its elements as it grows.
    std::unordered_map<std::string, std::size_t> of_key;
    for (const IvaLine& l : lines) {
        // A number the sheet gives is one certificate. Two suppliers under one number stay two
        // certificates, which the numbering then refuses, rather than one supplier's lines on another's.
        std::string key = (l.given.empty() ? "\n" : "#" + l.given + "\n") + l.supplier;
        // Splitting per document touches only rows without a number; rows that share a given
        // number and supplier stay together.
        if (l.given.empty() && grouping == CertificateGrouping::kPerDocument)
            key += '\t' + l.type + '\t' + l.document;
        // The position stored is the one the new certificate takes when it is pushed just below.
        const auto [it, fresh] = of_key.try_emplace(std::move(key), out.size());
        if (fresh) {
            IvaCertificate c;
            c.number = l.given;
            c.issued = issued;
            c.fortnight = fortnight;
            c.agent = agent;
            c.supplier.rif = l.supplier;
            // A supplier that is not found keeps an empty name and address; no error is raised
            // here.
            if (const Beneficiary* b = known.Find(l.supplier)) {
                c.supplier.name = b->name;
                c.supplier.address = b->address;
            }
            out.push_back(std::move(c));
        }
        out[it->second].lines.push_back(l);
    }
    // SumUp adds onto the certificate's sums, so it runs once for each, after all its lines are
    // in.
    for (IvaCertificate& c : out) SumUp(c);
    return out;
}

std::vector<Numbering> NumberIvaCertificates(CertificateLog& log, std::vector<IvaCertificate>& certificates,
                                             CertificateGrouping grouping, bool annul,
                                             std::vector<EarlierCertificate>* earlier) {
    if (earlier) earlier->clear();
    if (certificates.empty()) return {};
    // Agent and fortnight are read from the first certificate and used for all, so one call must
    // hold a single company and fortnight.
    const std::string agent = certificates.front().agent.rif;
    const Fortnight fortnight = certificates.front().fortnight;
    const std::string period = IvaLogPeriod(fortnight);
    // The numbers the sheet brings: each is one certificate, and none is handed out again here.
    std::map<std::string, std::string> given;  // number to its supplier
    long long last = 0;
    for (const IvaCertificate& c : certificates) {
        if (c.number.empty()) continue;
        // Grouping already joins rows with the same number and supplier, so a number met twice
        // here means two suppliers.
        const auto [it, fresh] = given.try_emplace(c.number, c.supplier.rif);
        if (!fresh)
            throw UserError("El número de comprobante " + c.number +
                            " está en la hoja con dos proveedores, " + PrintedRif(it->second) + " y " +
                            PrintedRif(c.supplier.rif) + ": cada comprobante es de un solo proveedor.");
        last = std::max(last, SequenceOf(c.number));
    }
    // Over the company's whole IVA sequence, which goes on across periods: the first line of each
    // number, and the numbers annulled.
    std::map<std::string, const LogEntry*> first;
    std::map<std::string, std::string> annulled;  // number to its annulling line's Archivo
    for (const LogEntry& e : log.Entries()) {
        if (e.agent_rif != agent || e.tax != kTaxIva) continue;
        // Annulled numbers raise the maximum too, so they are not handed out again. Only the last
        // 8 digits are compared, whatever the period.
        last = std::max(last, SequenceOf(e.number));
        // These pointers lead into the log's entries, so they are used before AddLines extends the
        // log.
        first.try_emplace(e.number, &e);
        if (e.Annuls()) annulled.try_emplace(e.number, e.file);
    }
    for (const auto& [number, supplier] : given) {
        const auto known = first.find(number);
        if (known == first.end()) continue;
        const LogEntry& before = *known->second;
        // The same supplier and period pass, which lets a sheet already filled with its numbers be
        // run again.
        if (before.beneficiary_rif != supplier || before.period != period)
            throw UserError("El número de comprobante " + number + " de la hoja ya se dio a " +
                            PrintedRif(before.beneficiary_rif) + " en el período " + before.period + " (" +
                            before.file + "): un número no se repite.");
        if (const auto gone = annulled.find(number); gone != annulled.end())
            throw UserError("El número de comprobante " + number +
                            " de la hoja está anulado en el registro (" + gone->second +
                            "): quítelo de la hoja para que sus filas reciban el vigente.");
    }
    // Papers, certificates and the matched numbers share one index; the loops below depend on that
    // order.
    std::vector<PaperToNumber> papers;
    for (const IvaCertificate& c : certificates)
        papers.push_back({c.supplier.rif, c.Documents(), FormatVenezuelan(c.withheld), c.number});
    PaperNumbers matched =
        log.Match(agent, kTaxIva, period, papers, grouping == CertificateGrouping::kPerDocument);
    const std::size_t fresh =
        static_cast<std::size_t>(std::count(matched.numbers.begin(), matched.numbers.end(), std::string()));
    // Checked for the whole batch before any number is assigned: with last at 99999998 and two
    // papers to number, the second would need a ninth digit.
    if (fresh > 0 && last + static_cast<long long>(fresh) > kLastCertificateSequence)
        throw UserError("La numeración de comprobantes de IVA de " + PrintedRif(agent) + " llegó a " +
                        std::to_string(kLastCertificateSequence) +
                        ", lo más que caben en 8 cifras: no se numeró nada.");
    std::vector<LogEntry> issued;
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        IvaCertificate& c = certificates[i];
        // An empty match means the paper has no number yet and takes the next of the sequence, in
        // certificate order.
        if (matched.numbers[i].empty()) matched.numbers[i] = CertificateNumber(fortnight, ++last);
        c.number = matched.numbers[i];
        c.first_issued = matched.first_issued[i];
        c.replaces.clear();
        // FileName contains the number, so the entry is built after c.number is set.
        issued.push_back({agent, c.number, c.issued, period, c.supplier.rif, papers[i].documents,
                          papers[i].withheld, c.FileName(), std::string(kTaxIva)});
    }
    if (earlier) *earlier = matched.earlier;
    // Here the certificates already carry numbers in memory but AddLines has not run; the caller
    // learns of the earlier certificates through the earlier parameter.
    if (!matched.earlier.empty() && !annul) return matched.what;
    if (annul)
        for (std::size_t k = 0; k < matched.earlier.size(); ++k)
            for (const std::size_t i : matched.earlier_papers[k])
                certificates[i].replaces.push_back({matched.earlier[k].number, matched.earlier[k].issued});
    log.AddLines(matched, issued, annul);
    return matched.what;
}

std::vector<std::string> NumbersByRow(const std::vector<IvaCertificate>& certificates, int row_count) {
    // Rows that no certificate holds, the header among them, keep an empty string, which
    // FillCertificateNumbers skips.
    std::vector<std::string> out(static_cast<std::size_t>(std::max(0, row_count)));
    for (const IvaCertificate& c : certificates)
        for (const IvaLine& l : c.lines)
            if (l.row >= 0 && l.row < row_count) out[static_cast<std::size_t>(l.row)] = c.number;
    return out;
}

int FillCertificateNumbers(WithholdingsTable& table, const std::vector<std::string>& by_row) {
    const IvaColumns columns = MatchIvaColumns(table);
    int col = columns[IvaColumn::kNumeroComprobante];
    std::vector<WithholdingsTable::CellEdit> edits;
    if (col < 0) {
        col = table.ColCount();
        edits.push_back({col, 0, std::string(IvaColumnName(IvaColumn::kNumeroComprobante))});
    }
    for (int row = 1; row < table.RowCount() && static_cast<std::size_t>(row) < by_row.size(); ++row) {
        const std::string& number = by_row[static_cast<std::size_t>(row)];
        if (!number.empty() && FieldText(table.Cell(col, row)).empty()) edits.push_back({col, row, number});
    }
    // A new column puts its header among the edits, so a lone edit then means no number to write,
    // and the table is left without the column.
    if (edits.size() == (columns.Has(IvaColumn::kNumeroComprobante) ? 0u : 1u)) return 0;
    if (col >= table.ColCount()) table.SetColCount(col + 1);
    table.ReplaceCells(edits);
    // The header is not a filled cell: three numbers in a new column are four edits and return 3.
    // The columns were matched before the change, so Has still tells whether the column is new.
    return static_cast<int>(edits.size()) - (columns.Has(IvaColumn::kNumeroComprobante) ? 0 : 1);
}
