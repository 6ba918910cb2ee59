/*
 * Carries withholdings from the checked table to numbered certificates and keeps the log that the
 * numbers come from. ReadWithholdings parses the rows, ApplySustraendo fills in their amounts, and
 * GroupCertificates then copies those amounts into certificates and totals them, so the calls must
 * run in that order. CertificateLog::Number compares the certificates with the log's entries,
 * reuses or assigns numbers and appends the resulting lines. Parse and Bytes convert the log from
 * and to its semicolon text. Bad input is reported by throwing UserError.
 */
#include "comprobantes/Certificates.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "common/LibreriaGeneral.h"
#include "common/UserError.h"
#include "comprobantes/SemicolonCsv.h"
#include "fiscal/Dates.h"
#include "fiscal/Rif.h"

namespace {

// Turns the negative index of an absent column into an error, so the callers can use the result as
// an index without testing it.
int RequiredColumn(const WithholdingsTable& table, std::string_view name) {
    const int c = ColumnNamed(table, name);
    if (c < 0) throw UserError("Falta la columna " + std::string(name) + " para los comprobantes.");
    return c;
}

// Rows count from 0 with the header at 0, so adding 1 gives the row as a spreadsheet shows it:
// table row 1 is reported as "Fila 2".
[[noreturn]] void Unreadable(int row, std::string_view column, std::string_view text) {
    throw UserError("Fila " + std::to_string(row + 1) + ", columna " + std::string(column) + ": «" +
                    std::string(text) + "» no se puede leer para el comprobante. Revise la tabla antes.");
}

std::string Cell(const WithholdingsTable& table, int col, int row) {
    std::string_view text = table.Cell(col, row);
    TrimBlanks(text);
    return std::string(text);
}

}  // namespace

// Finds all the columns before reading a row, so a missing column is reported even when the table
// has no data. The first unreadable cell throws, and no partial list is returned. The tax,
// sustraendo and withheld amounts are left for ApplySustraendo.
std::vector<Withholding> ReadWithholdings(const WithholdingsTable& table) {
    const int rif = RequiredColumn(table, "RifRetenido");
    const int invoice = RequiredColumn(table, "NumeroFactura");
    const int control = RequiredColumn(table, "NumeroControl");
    const int date = RequiredColumn(table, "FechaOperacion");
    const int code = RequiredColumn(table, "CodigoConcepto");
    const int base = RequiredColumn(table, "MontoOperacion");
    const int rate = RequiredColumn(table, "PorcentajeRetencion");
    std::vector<Withholding> out;
    // An empty table would give -1, which as a size_t is enormous and would make reserve throw;
    // max turns it into 0.
    out.reserve(static_cast<std::size_t>(std::max(0, table.RowCount() - 1)));
    for (int row = 1; row < table.RowCount(); ++row) {
        Withholding w;
        w.row = row;
        w.beneficiary = PlainRif(table.Cell(rif, row));
        if (w.beneficiary.empty()) Unreadable(row, "RifRetenido", table.Cell(rif, row));
        w.invoice = Cell(table, invoice, row);
        w.control = Cell(table, control, row);
        w.date = Cell(table, date, row);
        if (!ParseDayMonthYear(w.date)) Unreadable(row, "FechaOperacion", w.date);
        const std::string code_text = Cell(table, code, row);
        // Exactly three digits are required, which also means stoi below can neither fail nor
        // overflow: "002" becomes 2, while "2" is refused.
        if (code_text.size() != 3 ||
            !std::all_of(code_text.begin(), code_text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            Unreadable(row, "CodigoConcepto", code_text);
        w.code = std::stoi(code_text);
        const auto amount = ParseHundredths(table.Cell(base, row));
        if (!amount) Unreadable(row, "MontoOperacion", table.Cell(base, row));
        w.base = *amount;
        const auto percent = ParseHundredths(table.Cell(rate, row));
        // Rates are held in hundredths of a percent, so 3 % is 300 and the limit of 10000 is 100
        // %.
        if (!percent || *percent > 10000) Unreadable(row, "PorcentajeRetencion", table.Cell(rate, row));
        w.rate = *percent;
        out.push_back(std::move(w));
    }
    return out;
}

// Works in two passes because the sustraendo depends on the mode and, when monthly, on the other
// payments of the same beneficiary, code and month. The first pass computes each tax and finds its
// UT; the second takes the applied amounts, matched to the withholdings by index, and subtracts
// them.
void ApplySustraendo(std::vector<Withholding>& withholdings, const UtTable& ut, SustraendoMode mode) {
    std::vector<SustraendoPayment> payments;
    payments.reserve(withholdings.size());
    for (Withholding& w : withholdings) {
        w.tax = PercentOf(w.base, w.rate);
        w.ut.reset();
        // Only a line whose code carries a sustraendo and whose rate is above zero needs a UT. The
        // others pass 0 as the UT value, so a table with no UT for their dates does not stop them.
        if (CarriesSustraendo(w.code) && w.rate > 0) {
            const auto day = ParseDayMonthYear(w.date);
            w.ut = day ? UtOn(ut, *day) : std::nullopt;
            if (!w.ut)
                throw UserError("No hay unidad tributaria vigente el " + w.date + " (fila " +
                                std::to_string(w.row + 1) + "): agréguela en la configuración.");
        }
        payments.push_back({w.beneficiary, w.code, w.rate, w.tax, w.ut ? w.ut->value : 0});
    }
    const std::vector<Hundredths> applied = AppliedSustraendos(payments, mode);
    for (std::size_t i = 0; i < withholdings.size(); ++i) {
        withholdings[i].sustraendo = applied[i];
        withholdings[i].withheld = withholdings[i].tax - applied[i];
    }
}

Hundredths TotalWithheld(const std::vector<Withholding>& withholdings) {
    Hundredths total = 0;
    for (const Withholding& w : withholdings) total += w.withheld;
    return total;
}

// Gives the year and month as text, such as "2025" and "06", only when every data row has a real
// date in one same month. A missing column, a table with no data rows, a bad date or a second
// month gives nullopt.
std::optional<std::pair<std::string, std::string>> PeriodOfRows(const WithholdingsTable& table) {
    const int date = ColumnNamed(table, "FechaOperacion");
    if (date < 0 || table.RowCount() < 2) return std::nullopt;
    std::optional<std::pair<int, int>> seen;
    for (int row = 1; row < table.RowCount(); ++row) {
        const auto day = ReadSheetDate(table.Cell(date, row));
        if (!day || !day->real) return std::nullopt;
        if (seen && *seen != std::pair{day->year, day->month}) return std::nullopt;
        seen = {day->year, day->month};
    }
    char month[8];
    // The remainder keeps the text to a few characters whatever the int holds, so it fits in the
    // buffer; months 1 to 9 get their leading zero.
    std::snprintf(month, sizeof month, "%02d", seen->second % 100);
    return std::pair{std::to_string(seen->first), std::string(month)};
}

// Joins the invoice numbers with single blanks in line order. This text is what the log stores and
// what Match compares, so changing the separator or the order would make an unchanged certificate
// look changed.
std::string Certificate::Invoices() const {
    std::string out;
    for (const Withholding& w : lines) {
        if (!out.empty()) out.push_back(' ');
        out += w.invoice;
    }
    return out;
}

// Contains the certificate's number, so it is complete only after numbering; Number calls it once
// the number is set.
std::string Certificate::FileName() const {
    return "COMPROBANTE_" + period + "_" + number + "_" + beneficiary.rif + ".pdf";
}

// Certificates come out in the order in which their first withholding appears. A beneficiary not
// found in known keeps the RIF and is left without name or address. Numbers stay unset here.
std::vector<Certificate> GroupCertificates(const std::vector<Withholding>& withholdings, const Party& agent,
                                           const Beneficiaries& known, const std::string& period,
                                           const std::string& issued, Grouping grouping) {
    std::vector<Certificate> out;
    std::unordered_map<std::string, std::size_t> of_beneficiary;
    for (const Withholding& w : withholdings) {
        std::size_t at = out.size();
        // An index equal to out.size() means a new certificate. Per beneficiary, emplace keeps the
        // index stored first, so rows of A, B, A go to 0, 1, 0; in the other grouping each row
        // keeps the new index.
        if (grouping == Grouping::kPerBeneficiary) {
            const auto [it, fresh] = of_beneficiary.emplace(w.beneficiary, out.size());
            at = it->second;
        }
        if (at == out.size()) {
            Certificate c;
            c.issued = issued;
            c.period = period;
            c.agent = agent;
            c.beneficiary.rif = w.beneficiary;
            if (const Beneficiary* b = known.Find(w.beneficiary)) {
                c.beneficiary.name = b->name;
                c.beneficiary.address = b->address;
            }
            out.push_back(std::move(c));
        }
        // Taken after the push_back above, which may move the vector's elements and would leave an
        // earlier reference dangling.
        Certificate& c = out[at];
        c.lines.push_back(w);
        c.base += w.base;
        c.tax += w.tax;
        c.sustraendo += w.sustraendo;
        c.withheld += w.withheld;
    }
    return out;
}

// ---- The log --------------------------------------------------------------------------------------

namespace {

// The order of these names is the order of fields that Parse reads and Bytes writes, so the three
// must change together. Parse recognises a header only by an exact match.
const std::vector<std::string> kLogHeader = {"RIF agente",   "Número",   "Fecha",          "Período",
                                             "RIF retenido", "Facturas", "Total retenido", "Archivo"};
constexpr std::string_view kTaxColumn = "Impuesto";

}  // namespace

namespace {

bool Digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// AAAAMM with a month from 01 to 12.
bool IsYearMonth(std::string_view text) {
    return text.size() == 6 && Digits(text) && text.substr(4) >= "01" && text.substr(4) <= "12";
}

// What is wrong with one line's fields, or nothing.
std::optional<std::string> LineFault(const LogEntry& e) {
    if (!IsRifText(e.agent_rif)) return "el RIF del agente «" + e.agent_rif + "» no es un RIF";
    if (!IsRifText(e.beneficiary_rif)) return "el RIF retenido «" + e.beneficiary_rif + "» no es un RIF";
    // The IVA period is a half month, such as 202506Q1 or 202506Q2; for any other tax it is the
    // plain month, 202506.
    const bool iva = e.tax == kTaxIva;
    const bool period = iva ? e.period.size() == 8 && IsYearMonth(std::string_view(e.period).substr(0, 6)) &&
                                  e.period[6] == 'Q' && (e.period[7] == '1' || e.period[7] == '2')
                            : IsYearMonth(e.period);
    if (!period)
        return "el período «" + e.period + "» no es " + (iva ? "AAAAMMQ1 ni AAAAMMQ2" : "un mes AAAAMM");
    // A number is the month followed by an eight-digit sequence that starts at 1: 20250600000012
    // is the twelfth of June 2025. These checks also assure the six characters compared next.
    if (e.number.size() != 14 || !Digits(e.number) || !IsYearMonth(std::string_view(e.number).substr(0, 6)) ||
        e.number.substr(6) == "00000000")
        return "el número «" + e.number + "» no es un mes AAAAMM y 8 cifras";
    if (e.number.compare(0, 6, e.period, 0, 6) != 0)
        return "el número " + e.number + " no es del período " + e.period;
    return std::nullopt;
}

}  // namespace

// Reads the whole log or throws at the first line that breaks a rule, naming the file and line.
// Refusing everything is deliberate: skipping a bad line could hide a number already given, and
// Number would then give it again.
CertificateLog CertificateLog::Parse(std::string_view bytes, std::string_view source) {
    const std::string file =
        "El archivo de comprobantes" + (source.empty() ? std::string() : " \"" + std::string(source) + "\"");
    auto refuse = [&](int line, const std::string& what) {
        throw UserError(file + ", línea " + std::to_string(line) + ": " + what +
                        ": no se numera nada para no repetir números. Corríjalo o restáurelo de una copia.");
    };
    CertificateLog log;
    std::vector<int> lines;
    const auto records = ParseSemicolonCsv(bytes, "de comprobantes", &lines);
    std::vector<std::string> header_with_tax = kLogHeader;
    header_with_tax.emplace_back(kTaxColumn);
    // Of each number of a company's sequence: its first line, the beneficiary and the period.
    struct Given {
        int line;
        std::string beneficiary, period;
    };
    std::map<std::string, Given> given;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        // The header is optional and is skipped only as the first record; without one, the first
        // record is read as an entry.
        if (i == 0 && (r == kLogHeader || r == header_with_tax)) continue;
        // Lines of both shapes may meet in one file: an older version may have added eight-field lines
        // after the header was widened.
        const bool with_tax =
            r.size() == kLogHeader.size() + 1 && (r.back() == kTaxIslr || r.back() == kTaxIva);
        if (r.size() != kLogHeader.size() && !with_tax)
            refuse(lines[i], "la línea no se entiende (tiene " + std::to_string(r.size()) +
                                 " campos; se esperan 8, o 9 terminando en ISLR o IVA)");
        // RIFs are reduced to their plain form before they are checked and used in keys. A line
        // with eight fields has no tax of its own and counts as ISLR.
        LogEntry e{PlainRif(r[0]), r[1],           r[2],
                   r[3],           PlainRif(r[4]), r[5],
                   r[6],           r[7],           with_tax ? r[8] : std::string(kTaxIslr)};
        if (const auto fault = LineFault(e)) refuse(lines[i], *fault);
        // Each agent and tax has its own sequence, so the same number may occur once under ISLR
        // and again under IVA. The first line of a number is the one kept, and later lines are
        // held against it.
        const auto [it, fresh] = given.try_emplace(e.agent_rif + '\n' + e.tax + '\n' + e.number,
                                                   Given{lines[i], e.beneficiary_rif, e.period});
        if (fresh && e.Annuls()) refuse(lines[i], "anula el número " + e.number + ", que no se dio antes");
        // Repeating a number is normal for a reissue or an annulment, provided the beneficiary and
        // period stay the same; a difference in either means one number was given to two
        // certificates.
        if (!fresh && (it->second.beneficiary != e.beneficiary_rif || it->second.period != e.period))
            refuse(lines[i], "el número " + e.number + " ya se dio en la línea " +
                                 std::to_string(it->second.line) + " a " +
                                 PrintedRif(it->second.beneficiary) + " (" + it->second.period +
                                 "), y aquí a " + PrintedRif(e.beneficiary_rif) + " (" + e.period + ")");
        log.entries_.push_back(std::move(e));
    }
    return log;
}

// New lines go at the end because position carries meaning: Match takes a number's last line
// before any annulment as its current state.
void CertificateLog::Append(const std::vector<LogEntry>& entries) {
    entries_.insert(entries_.end(), entries.begin(), entries.end());
}

// The tax column appears only if some entry is not ISLR; then every line gets it, ISLR ones
// included. Parse accepts both shapes.
std::string CertificateLog::Bytes() const {
    const bool with_tax =
        std::any_of(entries_.begin(), entries_.end(), [](const LogEntry& e) { return e.tax != kTaxIslr; });
    std::vector<std::string> header = kLogHeader;
    if (with_tax) header.emplace_back(kTaxColumn);
    std::string out(kUtf8Bom);
    out += SemicolonCsvLine(header);
    for (const LogEntry& e : entries_) {
        std::vector<std::string> fields = {e.agent_rif,       e.number,   e.date,     e.period,
                                           e.beneficiary_rif, e.invoices, e.withheld, e.file};
        if (with_tax) fields.push_back(e.tax);
        out += SemicolonCsvLine(fields);
    }
    return out;
}

namespace {

// Whether a document of a paper is among a log line's documents, each separated by a blank.
bool HoldsDocument(std::string_view documents, std::string_view paper_documents) {
    std::size_t at = 0;
    while (at <= paper_documents.size()) {
        std::size_t end = paper_documents.find(' ', at);
        // The last document has no blank after it; using the text's size as its end lets the loop
        // finish after it.
        if (end == std::string_view::npos) end = paper_documents.size();
        const std::string_view one = paper_documents.substr(at, end - at);
        // Empty pieces, from doubled blanks or a paper with no documents, are skipped and match
        // nothing.
        if (!one.empty())
            for (std::size_t found = documents.find(one); found != std::string_view::npos;
                 found = documents.find(one, found + 1)) {
                // Only whole documents count. Looking for "12" in "312 12", the hit at position 1
                // follows a '3' and is rejected, and the search goes on to the one at 4.
                const bool starts = found == 0 || documents[found - 1] == ' ';
                const bool ends =
                    found + one.size() == documents.size() || documents[found + one.size()] == ' ';
                if (starts && ends) return true;
            }
        at = end + 1;
    }
    return false;
}

}  // namespace

// An annulment is an ordinary log line whose file field starts with the marker that AddLines
// writes, followed by the numbers that replace it.
bool LogEntry::Annuls() const { return file.starts_with(kAnnulledFile); }

std::string EarlierList(const std::vector<EarlierCertificate>& earlier, std::size_t named) {
    std::string out;
    for (std::size_t i = 0; i < earlier.size() && i < named; ++i)
        out += (i == 0 ? "" : ", ") + std::string("N° ") + earlier[i].number + " de " +
               PrintedRif(earlier[i].party);
    // With five certificates and named at 3, three are written out and the text ends in " y 2
    // más".
    if (earlier.size() > named) out += " y " + std::to_string(earlier.size() - named) + " más";
    return out;
}

std::string EarlierText(const std::vector<EarlierCertificate>& earlier, std::string_view made_as) {
    if (earlier.size() == 1)
        return "Estas retenciones ya están en el comprobante " + EarlierList(earlier) + ", hecho " +
               std::string(made_as);
    return "Estas retenciones ya están en " + std::to_string(earlier.size()) + " comprobantes hechos " +
           std::string(made_as) + " (" + EarlierList(earlier) + ")";
}

// Works in three steps without changing the log. It first folds the period's lines into one state
// per number, then looks for the number each paper should keep, and last lists the live numbers
// that no paper took but whose documents appear in the papers. A paper left with an empty number
// is new, and the caller must number it. The result's vectors run parallel to papers, except
// earlier and earlier_papers, which run parallel to each other.
PaperNumbers CertificateLog::Match(std::string_view agent, std::string_view tax, std::string_view period,
                                   const std::vector<PaperToNumber>& papers, bool per_document) const {
    // Of each number of the period: its first line's date, its latest line, how many issues, whether
    // annulled.
    struct Number {
        std::string first_date;
        const LogEntry* latest = nullptr;
        int issues = 0;
        bool annulled = false;
    };
    std::map<std::string, Number> of_number;
    std::vector<std::string> order;  // the numbers as they first appear
    for (const LogEntry& e : entries_) {
        if (e.agent_rif != agent || e.tax != tax || e.period != period) continue;
        auto [it, fresh] = of_number.try_emplace(e.number);
        Number& n = it->second;
        if (fresh) {
            n.first_date = e.date;
            order.push_back(e.number);
        }
        if (n.annulled) continue;  // an annulled number stays annulled
        if (e.Annuls()) {
            n.annulled = true;
        } else {
            // Points into entries_, which stays valid because nothing here modifies the log.
            n.latest = &e;
            ++n.issues;
        }
    }
    std::vector<std::string> live;
    for (const std::string& number : order)
        if (!of_number[number].annulled && of_number[number].latest) live.push_back(number);

    PaperNumbers out;
    out.numbers.resize(papers.size());
    out.what.resize(papers.size(), Numbering::kNew);
    out.first_issued.resize(papers.size());
    std::set<std::string> taken;  // a number a paper carries is never another's
    // Given numbers are reserved before the search starts, so an earlier paper in the list cannot
    // claim one that a later paper already carries.
    for (const PaperToNumber& p : papers)
        if (!p.given.empty()) taken.insert(p.given);
    for (std::size_t i = 0; i < papers.size(); ++i) {
        const PaperToNumber& p = papers[i];
        std::string number = p.given;
        if (number.empty()) {
            std::vector<std::string> found, of_party;
            for (const std::string& n : live) {
                const LogEntry& latest = *of_number[n].latest;
                if (taken.count(n) || latest.beneficiary_rif != p.party) continue;
                of_party.push_back(n);
                if (per_document ? latest.invoices == p.documents
                                 : HoldsDocument(latest.invoices, p.documents))
                    found.push_back(n);
            }
            // Per document, several certificates may list identical documents; the first is used,
            // and since it becomes taken, the next identical paper gets the following one. Per
            // beneficiary, a match counts only if it is the sole one: with two candidates the
            // paper stays new, and those still untaken at the end are reported as earlier.
            if (per_document ? !found.empty() : found.size() == 1)
                number = found.front();
            else if (!per_document && found.empty() && of_party.size() == 1)
                number = of_party.front();  // its only certificate, whose documents all changed
        }
        if (number.empty()) continue;
        taken.insert(number);
        out.numbers[i] = number;
        const auto known = of_number.find(number);
        if (known == of_number.end() || !known->second.latest) continue;
        const LogEntry& before = *known->second.latest;
        // The amounts are compared as text, so the caller must format them just as the log does:
        // "1234,50" and "1.234,50" would count as a change.
        out.what[i] = before.invoices == p.documents && before.withheld == p.withheld ? Numbering::kSame
                                                                                      : Numbering::kChanged;
        // An unchanged certificate issued only once gets no date, so making it again prints no
        // reissue note; a changed or already reissued one carries the date of its first line.
        if (out.what[i] == Numbering::kChanged || known->second.issues > 1)
            out.first_issued[i] = known->second.first_date;
    }
    for (const std::string& n : live) {
        if (taken.count(n)) continue;
        const LogEntry& latest = *of_number[n].latest;
        std::vector<std::size_t> holders;
        for (std::size_t i = 0; i < papers.size(); ++i) {
            const PaperToNumber& p = papers[i];
            if (p.party != latest.beneficiary_rif || !HoldsDocument(latest.invoices, p.documents)) continue;
            // Another certificate of a key made one per document is the key's, not the other grouping's.
            if (per_document && p.given.empty() && latest.invoices == p.documents) continue;
            holders.push_back(i);
        }
        if (holders.empty()) continue;
        // Joins the date of the number's first issue with the documents and amount of its latest
        // one.
        out.earlier.push_back({n, of_number[n].first_date, latest.beneficiary_rif, latest.invoices,
                               latest.withheld, latest.period});
        // Added only with at least one holder, which AddLines relies on when it takes the first.
        out.earlier_papers.push_back(std::move(holders));
    }
    return out;
}

void CertificateLog::AddLines(const PaperNumbers& matched, const std::vector<LogEntry>& issued, bool annul) {
    std::vector<LogEntry> added;
    // An unchanged certificate adds no line, so making the same papers again leaves the log as it
    // was.
    for (std::size_t i = 0; i < issued.size(); ++i)
        if (matched.what[i] != Numbering::kSame) added.push_back(issued[i]);
    if (annul)
        for (std::size_t k = 0; k < matched.earlier.size(); ++k) {
            const EarlierCertificate& e = matched.earlier[k];
            std::string by;
            for (const std::size_t i : matched.earlier_papers[k]) {
                const std::string& number = issued[i].number;
                // A number shared by several papers is listed once; as numbers have 14 digits and
                // a blank between them, the text search cannot match across two.
                if (by.find(number) == std::string::npos) by += (by.empty() ? "" : " ") + number;
            }
            const LogEntry& any = issued[matched.earlier_papers[k].front()];
            // The agent, date and tax come from a replacing certificate, but the period,
            // beneficiary, documents and amount are the annulled one's own. Parse requires the
            // beneficiary and period to agree with the number's first line.
            added.push_back({any.agent_rif, e.number, any.date, e.period, e.party, e.documents, e.withheld,
                             std::string(kAnnulledFile) + by, any.tax});
        }
    entries_.insert(entries_.end(), added.begin(), added.end());
}

// Expects certificates of a single agent and period, both taken from the first one. If earlier
// certificates hold the same withholdings and annul is false, the certificates come back numbered
// but the log is untouched; a caller can then ask and call again with annul, which starts from the
// same last sequence.
std::vector<Numbering> CertificateLog::Number(std::vector<Certificate>& certificates, Grouping grouping,
                                              bool annul, std::vector<EarlierCertificate>* earlier) {
    std::vector<Numbering> out;
    if (earlier) earlier->clear();
    if (certificates.empty()) return out;
    const std::string agent = certificates.front().agent.rif;
    const std::string period = certificates.front().period;
    long long last = 0;
    // Annulled numbers count too, so a sequence once used is not given again. From 20250600000012
    // this takes 12.
    for (const LogEntry& e : entries_)
        if (e.agent_rif == agent && e.period == period && e.tax == kTaxIslr)
            last = std::max(last, std::stoll(e.number.substr(6)));
    std::vector<PaperToNumber> papers;
    for (const Certificate& c : certificates)
        papers.push_back({c.beneficiary.rif, c.Invoices(), FormatVenezuelan(c.withheld), {}});
    PaperNumbers matched = Match(agent, kTaxIslr, period, papers, grouping == Grouping::kPerWithholding);
    const std::size_t fresh =
        static_cast<std::size_t>(std::count(matched.numbers.begin(), matched.numbers.end(), std::string()));
    // Tested for the whole batch before any certificate receives a number, so a full sequence does
    // not leave half of them numbered.
    if (fresh > 0 && last + static_cast<long long>(fresh) > kLastCertificateSequence)
        throw UserError("La numeración de comprobantes de ISLR de " + PrintedRif(agent) + " en " + period +
                        " llegó a " + std::to_string(kLastCertificateSequence) +
                        ", lo más que caben en 8 cifras: no se numeró nada.");
    std::vector<LogEntry> issued;
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        Certificate& c = certificates[i];
        if (matched.numbers[i].empty()) {
            char digits[24];
            // Zero-padded to eight digits: after 12 in period 202506, the next number is
            // 20250600000013.
            std::snprintf(digits, sizeof digits, "%08lld", ++last);
            matched.numbers[i] = period + digits;
        }
        c.number = matched.numbers[i];
        c.first_issued = matched.first_issued[i];
        // Emptied on each call, so that numbering the same certificates again does not repeat what
        // they replace.
        c.replaces.clear();
        issued.push_back({agent, c.number, c.issued, period, c.beneficiary.rif, papers[i].documents,
                          papers[i].withheld, c.FileName()});
    }
    if (earlier) *earlier = matched.earlier;
    if (!matched.earlier.empty() && !annul) return matched.what;
    // One earlier certificate may be replaced by several new ones, and one new certificate may
    // replace several; each pairing is noted on the new certificate for its printed text.
    if (annul)
        for (std::size_t k = 0; k < matched.earlier.size(); ++k)
            for (const std::size_t i : matched.earlier_papers[k])
                certificates[i].replaces.push_back({matched.earlier[k].number, matched.earlier[k].issued});
    AddLines(matched, issued, annul);
    return matched.what;
}
