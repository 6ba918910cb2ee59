#include "retenciones/RelationCommand.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/Version.h"

const char* const kRelationCommandHelp =
    "morvak-retenciones (Morvak Anexo) " MORVAK_VERSION
    "\n"
    "\n"
    "Uso: morvak-retenciones (--rif RIF | --empresa CODIGO [--config ARCHIVO])\n"
    "                        [--mes MM] [--ano AAAA] [--revisar | --estricto] [--corregir]\n"
    "                        [-o ARCHIVO] [--formato FORMATO] [--hoja NOMBRE] [ENTRADA]\n"
    "     morvak-retenciones [...] --comprobantes CARPETA [--por-retencion]\n"
    "                        [--anular-anteriores] ENTRADA...\n"
    "     morvak-retenciones [...] --arcv CARPETA ENTRADA...\n"
    "\n"
    "Genera el archivo XML \"Relación Retenciones ISLR\" para el SENIAT a partir de una tabla:\n"
    "filas separadas por tabuladores, tal como se copian de una hoja de cálculo, un libro,\n"
    "un archivo CSV o una relación XML ya hecha. La primera fila tiene los nombres de los\n"
    "elementos XML y cada fila siguiente es una retención.\n"
    "\n"
    "  --rif RIF      RIF del agente de retención.\n"
    "  --empresa CODIGO\n"
    "                 toma el RIF de la primera empresa configurada con ese código exacto.\n"
    "  --config ARCHIVO\n"
    "                 archivo de configuración de las empresas; por omisión, el de Morvak_Anexo:\n"
    "                 Morvak_Anexo.ini junto al programa o, si en la carpeta del programa no se\n"
    "                 puede escribir, en ~/.config/Morvak/Anexo/ (en Windows, en\n"
    "                 %LOCALAPPDATA%\\Morvak\\Anexo\\).\n"
    "  --mes MM       mes del período, de 1 a 12 (con o sin cero a la izquierda);\n"
    "                 por omisión, el mes anterior al actual.\n"
    "  --ano AAAA     año del período, de cuatro cifras; por omisión, el del mes anterior\n"
    "                 al actual.\n"
    "  -o ARCHIVO     archivo XML a escribir; si ya existe, se reemplaza completo.\n"
    "                 Sin -o, el XML se escribe en la salida estándar.\n"
    "  --formato FORMATO\n"
    "                 cómo leer ENTRADA cuando su extensión no lo dice, o la entrada estándar:\n"
    "                 xlsx (también .xlsm), ods, csv, tsv (texto tabulado) o xml.\n"
    "  --hoja NOMBRE  hoja del libro que se lee; por omisión, la primera.\n"
    "  ENTRADA        archivo con las filas; sin él, o con \"-\", se lee la entrada estándar.\n"
    "                 Se lee según su extensión: .xlsx, .xlsm y .ods (libros), .csv (separado\n"
    "                 por \";\", \",\" o tabuladores, según la primera fila), .xml (relación de\n"
    "                 retenciones) y .txt o .tsv (texto tabulado, como al pegar); cualquier\n"
    "                 otro archivo, como texto tabulado. Los textos pueden ser Unicode (UTF-16\n"
    "                 con marca), UTF-8 o de Windows (página de códigos 1252).\n"
    "                 Una relación .xml trae su RIF y su período: sin --rif ni --empresa se\n"
    "                 usa su RifAgente, y sin --mes o --ano, su Periodo tal como está.\n"
    "  --revisar      solo revisa las filas, sin escribir ningún XML.\n"
    "  --estricto     si la revisión encuentra algún error, no escribe nada.\n"
    "  --corregir     aplica antes de escribir las correcciones que conservan el valor\n"
    "                 (1.234,50 -> 1234.50, 2 -> 002, 00-001234 -> 001234...) y las informa.\n"
    "  --comprobantes CARPETA\n"
    "                 hace en CARPETA los comprobantes de retención en PDF del mes: uno por\n"
    "                 beneficiario con todas sus retenciones (COMPROBANTE_AAAAMM_NÚMERO_RIF.pdf)\n"
    "                 y uno con todos para imprimir (COMPROBANTES_AAAAMM_RIF.pdf). Sin -o no\n"
    "                 escribe el XML. Admite varias ENTRADAS (por ejemplo, relaciones .xml de\n"
    "                 varios meses). Los nombres y direcciones de los beneficiarios salen de las\n"
    "                 columnas NombreRetenido y DireccionRetenido, o de los ya conocidos en\n"
    "                 Morvak_Anexo_Beneficiarios.csv; los números, del registro\n"
    "                 Morvak_Anexo_Comprobantes.csv (ambos junto al archivo de configuración).\n"
    "                 Los datos del agente salen de la empresa configurada con ese RIF.\n"
    "  --por-retencion\n"
    "                 con --comprobantes, un comprobante por cada retención.\n"
    "  --anular-anteriores\n"
    "                 con --comprobantes, si las retenciones ya tienen comprobantes del mes\n"
    "                 hechos de la otra manera (uno por beneficiario o uno por retención),\n"
    "                 los anula en el registro y hace los nuevos, cada uno diciendo a cuál\n"
    "                 sustituye. Sin esta opción se conservan: el mes se hace otra vez como\n"
    "                 se hicieron, con sus mismos números, y una línea de aviso lo dice.\n"
    "  --arcv CARPETA hace en CARPETA el comprobante anual AR-CV de cada beneficiario\n"
    "                 (ARCV_AAAA_RIF.pdf) a partir de las relaciones del año dadas como ENTRADAS;\n"
    "                 avisa de los meses que faltan.\n"
    "  -h, --help     muestra esta ayuda.\n"
    "  --version      muestra la versión del programa.\n"
    "\n"
    "Antes de escribir se revisa lo que el portal del SENIAT rechazaría (errores) y lo que\n"
    "probablemente está mal (avisos): cada hallazgo va a la salida de errores en una línea,\n"
    "seguido de un resumen con los totales. Sin --estricto el archivo se escribe igual.\n"
    "\n"
    "Con --comprobantes o --arcv no se hace nada si la revisión halla errores, ni si falta\n"
    "el nombre de algún beneficiario (se listan sus RIF).\n"
    "\n"
    "Estado de salida: 0 si el archivo se generó (o, con --revisar, si no hay errores),\n"
    "3 si la revisión halló errores con --revisar, --estricto, --comprobantes o --arcv,\n"
    "2 si la orden está mal escrita, 1 ante cualquier otro error (también si faltan\n"
    "nombres de beneficiarios).\n";

namespace {

// The value of a value-taking option, from "--x=VALUE" or the next argument.
std::string TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                      std::optional<std::string_view> inline_value) {
    if (inline_value) return std::string(*inline_value);
    if (i + 1 >= args.size()) throw UsageError("Falta el valor de la opción " + std::string(name) + ".");
    return args[++i];
}

bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Periodo is the year's text followed by the month's: "5" or "13" would make a period SENIAT
// cannot read, so only a real month is taken, always written with two digits.
std::string CheckedMonth(std::string_view text) {
    const bool digits = (text.size() == 1 || text.size() == 2) && AllDigits(text);
    const int month = digits ? std::stoi(std::string(text)) : 0;
    if (month < 1 || month > 12) {
        throw UsageError(
            "La opción --mes admite un mes del 1 al 12, con o sin cero a la izquierda "
            "(5 o 05); se recibió \"" +
            std::string(text) + "\".");
    }
    return {static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10)};
}

std::string CheckedYear(std::string_view text) {
    if (text.size() != 4 || !AllDigits(text)) {
        throw UsageError("La opción --ano admite un año de cuatro cifras (por ejemplo 2026); se recibió \"" +
                         std::string(text) + "\".");
    }
    return std::string(text);
}

}  // namespace

RelationCommand ParseRelationCommand(const std::vector<std::string>& args, int today_year, int today_month,
                                     int today_day) {
    RelationCommand command;
    std::optional<std::string> rif, company, config, month, year, output, input, format, sheet, certificates,
        annual;
    std::vector<std::string> inputs;
    auto set_once = [](std::optional<std::string>& slot, std::string value, std::string_view name) {
        if (slot) throw UsageError("La opción " + std::string(name) + " aparece más de una vez.");
        slot = std::move(value);
    };
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (options_ended || arg == "-" || !arg.starts_with("-")) {
            if (!input) input = std::string(arg);
            inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            command.help = true;
            return command;
        }
        if (arg == "--version") {
            command.version = true;
            return command;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inline_value;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inline_value = arg.substr(eq + 1);
            }
        }
        if (name == "--rif") {
            set_once(rif, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--empresa") {
            set_once(company, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--config") {
            set_once(config, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--mes") {
            set_once(month, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--ano") {
            set_once(year, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--revisar" || name == "--estricto" || name == "--corregir") {
            if (inline_value) throw UsageError("La opción " + std::string(name) + " no lleva valor.");
            bool& flag = name == "--revisar"    ? command.review_only
                         : name == "--estricto" ? command.strict
                                                : command.correct;
            if (flag) throw UsageError("La opción " + std::string(name) + " aparece más de una vez.");
            flag = true;
        } else if (name == "-o") {
            set_once(output, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--formato") {
            set_once(format, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--hoja") {
            set_once(sheet, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--comprobantes") {
            set_once(certificates, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--arcv") {
            set_once(annual, TakeValue(args, i, name, inline_value), name);
        } else if (name == "--por-retencion") {
            if (inline_value) throw UsageError("La opción --por-retencion no lleva valor.");
            if (command.per_withholding)
                throw UsageError("La opción --por-retencion aparece más de una vez.");
            command.per_withholding = true;
        } else if (name == "--anular-anteriores") {
            if (inline_value) throw UsageError("La opción --anular-anteriores no lleva valor.");
            if (command.annul_earlier)
                throw UsageError("La opción --anular-anteriores aparece más de una vez.");
            command.annul_earlier = true;
        } else {
            throw UsageError("Opción desconocida: " + std::string(arg) +
                             ". Use --help para ver las opciones.");
        }
    }
    if (rif && company) throw UsageError("Indique --rif o --empresa, no ambos.");
    if (certificates && annual) throw UsageError("Indique --comprobantes o --arcv, no ambos.");
    if (inputs.size() > 1 && !certificates && !annual)
        throw UsageError("Sobra el argumento \"" + inputs[1] +
                         "\": solo se admite una entrada, salvo con --comprobantes o --arcv.");
    if ((certificates && certificates->empty()) || (annual && annual->empty()))
        throw UsageError("El nombre de la carpeta de " +
                         std::string(certificates ? "--comprobantes" : "--arcv") + " está vacío.");
    if (command.per_withholding && !certificates)
        throw UsageError("La opción --por-retencion solo tiene sentido con --comprobantes.");
    if (command.annul_earlier && !certificates)
        throw UsageError("La opción --anular-anteriores solo tiene sentido con --comprobantes.");
    if ((certificates || annual) && command.review_only)
        throw UsageError("Con --revisar no se hace nada: quite --revisar o " +
                         std::string(certificates ? "--comprobantes." : "--arcv."));
    if (annual && output) throw UsageError("Con --arcv no se escribe ningún XML: quite -o.");
    if (certificates && output && inputs.size() > 1)
        throw UsageError("Con varias entradas no se escribe ningún XML: quite -o.");
    if (annual && inputs.empty())
        throw UsageError("Indique las relaciones del año (ENTRADA...): --arcv no lee la entrada estándar.");
    // A relation file names its own agent and period; the options, when given, take their place.
    const std::string_view input_name = input ? std::string_view(*input) : std::string_view("-");
    const bool relation_input = IsRelationInput(input_name, format ? std::string_view(*format) : "");
    if (relation_input && !rif && !company) command.rif_from_input = true;
    // Several inputs: each must bring its own RIF when none is given.
    bool all_relations = relation_input;
    for (const std::string& each : inputs)
        all_relations = all_relations && IsRelationInput(each, format.value_or(""));
    if (!rif && !company && !all_relations)
        throw UsageError(
            "Falta --rif o --empresa: indique el RIF del agente de retención o el código de "
            "su empresa.");
    if (config && !company && !certificates && !annual)
        throw UsageError("La opción --config solo tiene sentido con --empresa, --comprobantes o --arcv.");
    if (config && config->empty()) throw UsageError("El nombre del archivo de --config está vacío.");
    if (output && output->empty()) throw UsageError("El nombre del archivo de -o está vacío.");
    if (output && command.review_only)
        throw UsageError("Con --revisar no se escribe ningún archivo: quite -o.");
    if (rif) command.rif = *rif;
    command.company = company;
    if (config) command.config = *config;
    command.period = ProposePeriod(today_year, today_month, today_day);
    if (month) command.period.month = CheckedMonth(*month);
    command.period_from_input = {relation_input && !year, relation_input && !month};
    if (year) command.period.year = CheckedYear(*year);
    if (input) command.input = *input;
    if (output) command.output = *output;
    if (format) {
        static const std::vector<std::string_view> kFormats = {"xlsx", "xlsm", "ods", "csv",
                                                               "tsv",  "txt",  "xml"};
        if (std::find(kFormats.begin(), kFormats.end(), *format) == kFormats.end()) {
            throw UsageError("La opción --formato admite xlsx, ods, csv, tsv o xml; se recibió \"" + *format +
                             "\".");
        }
        command.format = *format;
    }
    if (sheet && sheet->empty()) throw UsageError("El nombre de la hoja de --hoja está vacío.");
    if (sheet) command.sheet = *sheet;
    if (!inputs.empty()) command.inputs = inputs;
    if (certificates) command.certificates = *certificates;
    if (annual) command.annual = *annual;
    return command;
}

bool IsRelationInput(std::string_view input, std::string_view format) {
    if (!format.empty()) return format == "xml";
    return input.size() > 4 && std::equal(input.end() - 4, input.end(), ".xml", [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}
