#include "comprobantes/Certificates.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>

#include "common/LibreriaGeneral.h"
#include "common/UserError.h"
#include "comprobantes/SemicolonCsv.h"
#include "fiscal/Dates.h"
#include "fiscal/Rif.h"

namespace {

int RequiredColumn(const WithholdingsTable& table, std::string_view name) {
    const int c = ColumnNamed(table, name);
    if (c < 0) throw UserError("Falta la columna " + std::string(name) + " para los comprobantes.");
    return c;
}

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

std::vector<Withholding> ReadWithholdings(const WithholdingsTable& table) {
    const int rif = RequiredColumn(table, "RifRetenido");
    const int invoice = RequiredColumn(table, "NumeroFactura");
    const int control = RequiredColumn(table, "NumeroControl");
    const int date = RequiredColumn(table, "FechaOperacion");
    const int code = RequiredColumn(table, "CodigoConcepto");
    const int base = RequiredColumn(table, "MontoOperacion");
    const int rate = RequiredColumn(table, "PorcentajeRetencion");
    std::vector<Withholding> out;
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
        if (code_text.size() != 3 ||
            !std::all_of(code_text.begin(), code_text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            Unreadable(row, "CodigoConcepto", code_text);
        w.code = std::stoi(code_text);
        const auto amount = ParseHundredths(table.Cell(base, row));
        if (!amount) Unreadable(row, "MontoOperacion", table.Cell(base, row));
        w.base = *amount;
        const auto percent = ParseHundredths(table.Cell(rate, row));
        if (!percent || *percent > 10000) Unreadable(row, "PorcentajeRetencion", table.Cell(rate, row));
        w.rate = *percent;
        out.push_back(std::move(w));
    }
    return out;
}

void ApplySustraendo(std::vector<Withholding>& withholdings, const UtTable& ut, SustraendoMode mode) {
    std::vector<SustraendoPayment> payments;
    payments.reserve(withholdings.size());
    for (Withholding& w : withholdings) {
        w.tax = PercentOf(w.base, w.rate);
        w.ut.reset();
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
    std::snprintf(month, sizeof month, "%02d", seen->second % 100);
    return std::pair{std::to_string(seen->first), std::string(month)};
}

std::string Certificate::Invoices() const {
    std::string out;
    for (const Withholding& w : lines) {
        if (!out.empty()) out.push_back(' ');
        out += w.invoice;
    }
    return out;
}

std::string Certificate::FileName() const {
    return "COMPROBANTE_" + period + "_" + number + "_" + beneficiary.rif + ".pdf";
}

std::vector<Certificate> GroupCertificates(const std::vector<Withholding>& withholdings, const Party& agent,
                                           const Beneficiaries& known, const std::string& period,
                                           const std::string& issued, Grouping grouping) {
    std::vector<Certificate> out;
    std::unordered_map<std::string, std::size_t> of_beneficiary;
    for (const Withholding& w : withholdings) {
        std::size_t at = out.size();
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
    const bool iva = e.tax == kTaxIva;
    const bool period = iva ? e.period.size() == 8 && IsYearMonth(std::string_view(e.period).substr(0, 6)) &&
                                  e.period[6] == 'Q' && (e.period[7] == '1' || e.period[7] == '2')
                            : IsYearMonth(e.period);
    if (!period)
        return "el período «" + e.period + "» no es " + (iva ? "AAAAMMQ1 ni AAAAMMQ2" : "un mes AAAAMM");
    if (e.number.size() != 14 || !Digits(e.number) || !IsYearMonth(std::string_view(e.number).substr(0, 6)) ||
        e.number.substr(6) == "00000000")
        return "el número «" + e.number + "» no es un mes AAAAMM y 8 cifras";
    if (e.number.compare(0, 6, e.period, 0, 6) != 0)
        return "el número " + e.number + " no es del período " + e.period;
    return std::nullopt;
}

}  // namespace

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
        if (i == 0 && (r == kLogHeader || r == header_with_tax)) continue;
        // Lines of both shapes may meet in one file: an older version may have added eight-field lines
        // after the header was widened.
        const bool with_tax =
            r.size() == kLogHeader.size() + 1 && (r.back() == kTaxIslr || r.back() == kTaxIva);
        if (r.size() != kLogHeader.size() && !with_tax)
            refuse(lines[i], "la línea no se entiende (tiene " + std::to_string(r.size()) +
                                 " campos; se esperan 8, o 9 terminando en ISLR o IVA)");
        LogEntry e{PlainRif(r[0]), r[1],           r[2],
                   r[3],           PlainRif(r[4]), r[5],
                   r[6],           r[7],           with_tax ? r[8] : std::string(kTaxIslr)};
        if (const auto fault = LineFault(e)) refuse(lines[i], *fault);
        const auto [it, fresh] = given.try_emplace(e.agent_rif + '\n' + e.tax + '\n' + e.number,
                                                   Given{lines[i], e.beneficiary_rif, e.period});
        if (!fresh && (it->second.beneficiary != e.beneficiary_rif || it->second.period != e.period))
            refuse(lines[i], "el número " + e.number + " ya se dio en la línea " +
                                 std::to_string(it->second.line) + " a " +
                                 PrintedRif(it->second.beneficiary) + " (" + it->second.period +
                                 "), y aquí a " + PrintedRif(e.beneficiary_rif) + " (" + e.period + ")");
        log.entries_.push_back(std::move(e));
    }
    return log;
}

void CertificateLog::Append(const std::vector<LogEntry>& entries) {
    entries_.insert(entries_.end(), entries.begin(), entries.end());
}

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

std::vector<Numbering> CertificateLog::Number(std::vector<Certificate>& certificates, Grouping grouping) {
    std::vector<Numbering> out;
    if (certificates.empty()) return out;
    const std::string agent = certificates.front().agent.rif;
    const std::string period = certificates.front().period;
    // The latest line of each number this company and period has, and the number each key holds.
    std::map<std::string, const LogEntry*> latest;
    // The numbers each key was given, in order: two withholdings of one invoice hold two numbers, and
    // the k-th certificate of a key in this batch takes the key's k-th number.
    std::map<std::string, std::vector<std::string>> numbers_of;
    long long last = 0;
    auto key_of = [grouping](const std::string& rif, const std::string& invoices) {
        return grouping == Grouping::kPerBeneficiary ? rif : rif + '\n' + invoices;
    };
    for (const LogEntry& e : entries_) {
        if (e.agent_rif != agent || e.period != period || e.tax != kTaxIslr) continue;
        const bool seen = latest.count(e.number) > 0;
        latest[e.number] = &e;
        if (!seen) numbers_of[key_of(e.beneficiary_rif, e.invoices)].push_back(e.number);
        last = std::max(last, std::stoll(e.number.substr(6)));
    }
    std::vector<LogEntry> added;
    std::map<std::string, std::size_t> used;  // of each key, how many numbers this batch took
    for (Certificate& c : certificates) {
        const std::string invoices = c.Invoices();
        const std::string withheld = FormatVenezuelan(c.withheld);
        const std::string key = key_of(c.beneficiary.rif, invoices);
        const std::size_t k = used[key]++;
        const auto known = numbers_of.find(key);
        Numbering what = Numbering::kNew;
        if (known != numbers_of.end() && k < known->second.size()) {
            c.number = known->second[k];
            const LogEntry& before = *latest[c.number];
            what = before.invoices == invoices && before.withheld == withheld ? Numbering::kSame
                                                                              : Numbering::kChanged;
        } else {
            if (last >= kLastCertificateSequence)
                throw UserError("La numeración de comprobantes de ISLR de " + PrintedRif(agent) + " en " +
                                period + " llegó a " + std::to_string(kLastCertificateSequence) +
                                ", lo más que caben en 8 cifras: no se numeró nada.");
            char digits[24];
            std::snprintf(digits, sizeof digits, "%08lld", ++last);
            c.number = period + digits;
        }
        out.push_back(what);
        if (what != Numbering::kSame)
            added.push_back(
                {agent, c.number, c.issued, period, c.beneficiary.rif, invoices, withheld, c.FileName()});
    }
    entries_.insert(entries_.end(), added.begin(), added.end());
    return out;
}
