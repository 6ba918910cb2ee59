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
    "  -h, --help     muestra esta ayuda.\n"
    "  --version      muestra la versión del programa.\n"
    "\n"
    "Antes de escribir se revisa lo que el portal del SENIAT rechazaría (errores) y lo que\n"
    "probablemente está mal (avisos): cada hallazgo va a la salida de errores en una línea,\n"
    "seguido de un resumen con los totales. Sin --estricto el archivo se escribe igual.\n"
    "\n"
    "Estado de salida: 0 si el archivo se generó (o, con --revisar, si no hay errores),\n"
    "3 si la revisión halló errores con --revisar o --estricto, 2 si la orden está mal\n"
    "escrita, 1 ante cualquier otro error.\n";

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
    std::optional<std::string> rif, company, config, month, year, output, input, format, sheet;
    auto set_once = [](std::optional<std::string>& slot, std::string value, std::string_view name) {
        if (slot) throw UsageError("La opción " + std::string(name) + " aparece más de una vez.");
        slot = std::move(value);
    };
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (options_ended || arg == "-" || !arg.starts_with("-")) {
            if (input)
                throw UsageError("Sobra el argumento \"" + std::string(arg) +
                                 "\": solo se admite una entrada.");
            input = std::string(arg);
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
        } else {
            throw UsageError("Opción desconocida: " + std::string(arg) +
                             ". Use --help para ver las opciones.");
        }
    }
    if (rif && company) throw UsageError("Indique --rif o --empresa, no ambos.");
    // A relation file names its own agent and period; the options, when given, take their place.
    const std::string_view input_name = input ? std::string_view(*input) : std::string_view("-");
    const bool relation_input =
        (format && *format == "xml") ||
        (!format && input_name.size() > 4 &&
         std::equal(input_name.end() - 4, input_name.end(), ".xml", [](char a, char b) {
             return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         }));
    if (relation_input && !rif && !company) command.rif_from_input = true;
    if (!rif && !company && !relation_input)
        throw UsageError(
            "Falta --rif o --empresa: indique el RIF del agente de retención o el código de "
            "su empresa.");
    if (config && !company) throw UsageError("La opción --config solo tiene sentido con --empresa.");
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
    return command;
}
