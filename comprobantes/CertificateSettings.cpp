/*
 * Builds the UT table and the sustraendo mode from the settings file's text lines. Every UT row is
 * read, parsed and checked before it joins the table, and the mode is settled last. The first
 * entry that fails throws UserError, so a caller gets either a complete CertificateSettings or
 * nothing.
 */
#include "comprobantes/CertificateSettings.h"

#include <map>
#include <tuple>

#include "common/UserError.h"
#include "configurar/GeneralSettings.h"

namespace {

// Splits at the first '=', so a value may hold further '=' signs. A line without '=' and a line
// with nothing after it both give an empty string, which callers cannot tell apart.
std::string ValueOf(const SettingsList& list, const std::string& key) {
    const std::string line = list.FindSettingLine(key);
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

}  // namespace

CertificateSettings ReadCertificateSettings(const SettingsList& list) {
    CertificateSettings out;
    UtTable rows;
    // Keyed by calendar day and holding the row index, so that a second row of one day is refused
    // with both keys named.
    std::map<std::tuple<int, int, int>, int> row_of_day;
    // A gap in the numbering (a row removed by hand) hides none of the rows after it.
    for (const int row : UtRowIndices(list)) {
        const std::string value = ValueOf(list, UtRowKey(row, "valor"));
        const std::string from = ValueOf(list, UtRowKey(row, "desde"));
        const auto day = ParseDayMonthYear(from);
        if (!day)
            throw UserError("La fecha de la unidad tributaria " + UtRowKey(row, "desde") +
                            " no es una fecha dd/mm/aaaa: «" + from + "».");
        const auto cents = ParseHundredths(value);
        if (!cents || *cents == 0)
            throw UserError("El valor de la unidad tributaria " + UtRowKey(row, "valor") +
                            " no es un monto: «" + value + "».");
        if (*cents > kMaxUtValue)
            throw UserError("El valor de la unidad tributaria " + UtRowKey(row, "valor") + ", «" + value +
                            "», pasa de " + FormatVenezuelan(kMaxUtValue) +
                            " bolívares: corríjalo en la configuración.");
        const auto [it, fresh] = row_of_day.try_emplace({day->year, day->month, day->day}, row);
        if (!fresh)
            throw UserError("Dos valores de la unidad tributaria rigen desde el mismo día, " + from + ": " +
                            UtRowKey(it->second, "desde") + " y " + UtRowKey(row, "desde") +
                            ". Deje uno solo en la configuración.");
        rows.push_back({*day, *cents, ValueOf(list, UtRowKey(row, "gaceta"))});
    }
    // Rows from the file replace the default table whole and are not merged with it.
    if (!rows.empty()) out.ut = rows;
    const std::string key = SustraendoKey();
    const std::string mode = ValueOf(list, key);
    // An empty mode falls through both branches and keeps the per-payment default; other unknown
    // words are refused.
    if (mode == kSustraendoPerMonth)
        out.mode = SustraendoMode::kPerMonth;
    else if (!mode.empty() && mode != kSustraendoPerPayment)
        throw UserError("El archivo de configuración dice «" + list.FindSettingLine(key) +
                        "»: el sustraendo se toma «pago» (de cada pago) o «mensual» (una vez al mes). "
                        "Elíjalo en la configuración.");
    return out;
}
