#include "comprobantes/CertificateSettings.h"

#include "common/UserError.h"
#include "configurar/GeneralSettings.h"

namespace {

std::string ValueOf(const SettingsList& list, const std::string& key) {
    const std::string line = list.FindSettingLine(key);
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

}  // namespace

CertificateSettings ReadCertificateSettings(const SettingsList& list) {
    CertificateSettings out;
    UtTable rows;
    for (int row = 0;; ++row) {
        const std::string value = ValueOf(list, UtRowKey(row, "valor"));
        if (value.empty()) break;
        const std::string from = ValueOf(list, UtRowKey(row, "desde"));
        const auto day = ParseDayMonthYear(from);
        if (!day)
            throw UserError("La fecha de la unidad tributaria " + UtRowKey(row, "desde") +
                            " no es una fecha dd/mm/aaaa: «" + from + "».");
        const auto cents = ParseHundredths(value);
        if (!cents || *cents == 0)
            throw UserError("El valor de la unidad tributaria " + UtRowKey(row, "valor") +
                            " no es un monto: «" + value + "».");
        rows.push_back({*day, *cents, ValueOf(list, UtRowKey(row, "gaceta"))});
    }
    if (!rows.empty()) out.ut = rows;
    if (ValueOf(list, SustraendoKey()) == kSustraendoPerMonth) out.mode = SustraendoMode::kPerMonth;
    return out;
}
