#include "comprobantes/CertificateSettings.h"

#include "common/UserError.h"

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

CertificateSettings ReadCertificateSettings(const SettingsList& list) {
    CertificateSettings out;
    UtTable rows;
    for (int row = 0;; ++row) {
        const std::string value = ValueOf(list, Key(row, "valor"));
        if (value.empty()) break;
        const std::string from = ValueOf(list, Key(row, "desde"));
        const auto day = ParseDayMonthYear(from);
        if (!day)
            throw UserError("La fecha de la unidad tributaria " + Key(row, "desde") +
                            " no es una fecha dd/mm/aaaa: «" + from + "».");
        const auto cents = ParseHundredths(value);
        if (!cents || *cents == 0)
            throw UserError("El valor de la unidad tributaria " + Key(row, "valor") + " no es un monto: «" +
                            value + "».");
        rows.push_back({*day, *cents, ValueOf(list, Key(row, "gaceta"))});
    }
    if (!rows.empty()) out.ut = rows;
    if (ValueOf(list, std::string(kGeneralPrefix) + "_sustraendo") == "mensual")
        out.mode = SustraendoMode::kPerMonth;
    return out;
}
