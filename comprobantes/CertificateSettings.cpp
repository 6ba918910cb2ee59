#include "comprobantes/CertificateSettings.h"

#include <map>
#include <set>
#include <tuple>

#include "common/UserError.h"
#include "configurar/GeneralSettings.h"

namespace {

std::string Key(int row, const char* field) {
    return std::string(kGeneralPrefix) + "_ut" + ZeroPad3(row) + "_" + field;
}

std::string ValueOf(const SettingsList& list, const std::string& key) {
    const std::string line = list.FindSettingLine(key);
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

}  // namespace

std::vector<int> UtRowIndices(const SettingsList& list) {
    const std::string prefix = std::string(kGeneralPrefix) + "_ut";
    constexpr std::string_view kValue = "_valor";
    std::set<int> indices;
    for (std::size_t i = 0; i < list.LineCount(); ++i) {
        const std::string_view line = list.Line(i);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq + 1 == line.size()) continue;
        const std::string_view key = line.substr(0, eq);
        if (key.size() <= prefix.size() + kValue.size() ||
            !FoldsEqual(key.substr(0, prefix.size()), prefix) ||
            !FoldsEqual(key.substr(key.size() - kValue.size()), kValue))
            continue;
        const std::string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - kValue.size());
        if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
        indices.insert(std::stoi(std::string(digits)));
    }
    return {indices.begin(), indices.end()};
}

CertificateSettings ReadCertificateSettings(const SettingsList& list) {
    CertificateSettings out;
    UtTable rows;
    std::map<std::tuple<int, int, int>, int> row_of_day;
    // A gap in the numbering (a row removed by hand) hides none of the rows after it.
    for (const int row : UtRowIndices(list)) {
        const std::string value = ValueOf(list, Key(row, "valor"));
        const std::string from = ValueOf(list, Key(row, "desde"));
        const auto day = ParseDayMonthYear(from);
        if (!day)
            throw UserError("La fecha de la unidad tributaria " + Key(row, "desde") +
                            " no es una fecha dd/mm/aaaa: «" + from + "».");
        const auto cents = ParseHundredths(value);
        if (!cents || *cents == 0)
            throw UserError("El valor de la unidad tributaria " + Key(row, "valor") + " no es un monto: «" +
                            value + "».");
        if (*cents > kMaxUtValue)
            throw UserError("El valor de la unidad tributaria " + Key(row, "valor") + ", «" + value +
                            "», pasa de " + FormatVenezuelan(kMaxUtValue) +
                            " bolívares: corríjalo en la configuración.");
        const auto [it, fresh] = row_of_day.try_emplace({day->year, day->month, day->day}, row);
        if (!fresh)
            throw UserError("Dos valores de la unidad tributaria rigen desde el mismo día, " + from + ": " +
                            Key(it->second, "desde") + " y " + Key(row, "desde") +
                            ". Deje uno solo en la configuración.");
        rows.push_back({*day, *cents, ValueOf(list, Key(row, "gaceta"))});
    }
    if (!rows.empty()) out.ut = rows;
    const std::string key = std::string(kGeneralPrefix) + "_sustraendo";
    const std::string mode = ValueOf(list, key);
    if (mode == kSustraendoPerMonth)
        out.mode = SustraendoMode::kPerMonth;
    else if (!mode.empty() && mode != kSustraendoPerPayment)
        throw UserError("El archivo de configuración dice «" + list.FindSettingLine(key) +
                        "»: el sustraendo se toma «pago» (de cada pago) o «mensual» (una vez al mes). "
                        "Elíjalo en la configuración.");
    return out;
}
