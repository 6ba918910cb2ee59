/*
 * Turns the arguments of morvak-libros into a LibroCommand, or throws UsageError with a Spanish
 * message at the first mistake. A single pass over the arguments collects the raw text of the
 * options and the inputs; only then are the rules between options checked, which differ between
 * the summary of two books and the work on one. Month, year, format and amounts are validated last
 * and copied into the command, whose defaults stand for what was not given. Asking for help or the
 * version ends the parse at once.
 */
#include "libros/LibroCommand.h"

#include <algorithm>
#include <string_view>

#include "common/UserError.h"
#include "common/Version.h"

// The limits told here (months 1 to 12, a four-digit year, which options go together) are enforced
// separately in ParseLibroCommand, so a change to one needs the other. MORVAK_VERSION is joined by
// literal concatenation and must therefore expand to a string literal.
const char* const kLibroCommandHelp =
    "morvak-libros (Morvak Anexo) " MORVAK_VERSION
    "\n"
    "\n"
    "Uso: morvak-libros (--compras | --ventas) (--rif RIF | --empresa CODIGO [--config ARCHIVO])\n"
    "                   [--mes MM] [--ano AAAA] [--revisar | --estricto] [--corregir]\n"
    "                   [--retenciones TXT]... [-o LIBRO.xlsx] [--pdf LIBRO.pdf]\n"
    "                   [--formato FORMATO] [--hoja NOMBRE] [ENTRADA]\n"
    "     morvak-libros --resumen (--rif RIF | --empresa CODIGO [--config ARCHIVO])\n"
    "                   [--mes MM] [--ano AAAA] [--excedente MONTO]\n"
    "                   [--retenciones-anteriores MONTO] COMPRAS VENTAS\n"
    "\n"
    "Revisa el Libro de Compras o el Libro de Ventas del mes a partir de una tabla (filas\n"
    "separadas por tabuladores, como se copian de una hoja de cálculo, un libro o un CSV) y\n"
    "lo escribe como libro de cálculo (.xlsx) o como libro impreso (.pdf), con el resumen del\n"
    "mes al final. La primera fila nombra las columnas, en cualquier orden; la página «Formato\n"
    "SENIAT» de la ventana «Libros de IVA» y el manual (man morvak-libros) las describen.\n"
    "Un documento con varias alícuotas lleva una fila por alícuota.\n"
    "\n"
    "  --compras      el Libro de Compras.\n"
    "  --ventas       el Libro de Ventas.\n"
    "  --rif RIF      RIF de la empresa.\n"
    "  --empresa CODIGO\n"
    "                 toma el RIF (y el nombre) de la primera empresa configurada con ese código.\n"
    "  --config ARCHIVO\n"
    "                 archivo de configuración de las empresas; por omisión, el de Morvak_Anexo.\n"
    "  --mes MM       mes del libro, de 1 a 12 (con o sin cero a la izquierda).\n"
    "  --ano AAAA     año del libro, de cuatro cifras. Sin --mes ni --ano, el mes anterior.\n"
    "  --retenciones TXT\n"
    "                 con --compras, el TXT de retenciones de IVA de una quincena del mes (se\n"
    "                 da una vez por quincena): llena IvaRetenido, NumeroComprobante y, si el\n"
    "                 registro de comprobantes lo conoce, FechaComprobante de cada compra por el\n"
    "                 RIF del proveedor, el tipo, el número del documento y la alícuota. Nombra las\n"
    "                 líneas del TXT sin compra en el libro y las compras sin retención en ninguna\n"
    "                 quincena; no cambia ningún valor escrito en la tabla (avisa si difiere).\n"
    "  -o LIBRO.xlsx  escribe el libro de cálculo; si ya existe, se reemplaza completo.\n"
    "  --pdf LIBRO.pdf\n"
    "                 escribe el libro impreso.\n"
    "                 Sin -o ni --pdf, el resumen del libro va a la salida estándar.\n"
    "  --formato FORMATO\n"
    "                 cómo leer ENTRADA cuando su extensión no lo dice, o la entrada estándar:\n"
    "                 xlsx (también .xlsm), ods, csv o tsv (texto tabulado).\n"
    "  --hoja NOMBRE  hoja del libro que se lee; por omisión, la primera.\n"
    "  ENTRADA        archivo con las filas; sin él, o con \"-\", se lee la entrada estándar.\n"
    "  --revisar      solo revisa las filas, sin escribir ningún archivo.\n"
    "  --estricto     si la revisión encuentra algún error, no escribe nada.\n"
    "  --corregir     aplica antes de escribir las correcciones que conservan el valor\n"
    "                 (1.234,50 -> 1234.50, 1 -> 01, J-12345678-9 -> J123456789...) y las informa.\n"
    "  --resumen      escribe en la salida estándar el resumen para la declaración del mes a\n"
    "                 partir del Libro de Compras (COMPRAS) y del de Ventas (VENTAS): débitos,\n"
    "                 créditos, excedente, retenciones y el impuesto a pagar, cada cifra con su\n"
    "                 concepto.\n"
    "  --excedente MONTO\n"
    "                 con --resumen, el excedente de crédito fiscal del mes anterior.\n"
    "  --retenciones-anteriores MONTO\n"
    "                 con --resumen, las retenciones de IVA soportadas en meses anteriores que\n"
    "                 quedan por descontar.\n"
    "  -h, --help     muestra esta ayuda.\n"
    "  --version      muestra la versión del programa.\n"
    "\n"
    "Antes de escribir se revisa el libro: cada hallazgo va a la salida de errores en una\n"
    "línea, seguido de los totales. Sin --estricto el libro se escribe igual.\n"
    "\n"
    "Estado de salida: 0 si el libro se generó (o, con --revisar, si no hay errores),\n"
    "3 si la revisión halló errores con --revisar o --estricto, 2 si la orden está mal\n"
    "escrita, 1 ante cualquier otro error.\n";

namespace {

// The test for empty text is needed because std::all_of holds for an empty range, and std::stoi
// would then throw on "".
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Tries the text as it stands, then the form CorrectedAmount proposes for it; the option is
// refused only when neither parses. The message quotes the text as typed, not the corrected one.
Hundredths CheckedAmount(std::string_view name, const std::string& text) {
    std::optional<Hundredths> v = ParseHundredths(text);
    if (!v)
        if (const auto fixed = CorrectedAmount(text)) v = ParseHundredths(*fixed);
    if (!v)
        throw UsageError("La opción " + std::string(name) +
                         " admite un monto positivo, como 1234.50 o 1.234,50; se recibió \"" + text + "\".");
    return *v;
}

}  // namespace

// Option values wait in optionals until the end, so that an option given with an empty value can
// be told from one not given. The fields of LibroCommand that are plain strings could not show
// that difference.
LibroCommand ParseLibroCommand(const std::vector<std::string>& args, const CalendarDate& today) {
    LibroCommand command;
    std::optional<std::string> rif, company, config, month, year, output, pdf, format, sheet, surplus,
        withheld_before;
    std::optional<BookKind> kind;
    std::vector<std::string> inputs;
    // A slot counts as used even when its value is empty, so "--rif= --rif=J123456789" is refused
    // as a repetition.
    const auto set_once = [](std::optional<std::string>& slot, std::string value, std::string_view name) {
        if (slot) throw UsageError("La opción " + std::string(name) + " aparece más de una vez.");
        slot = std::move(value);
    };
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" is an input, not an option, and so is an argument that is empty. After "--"
        // even a name starting with a dash goes to the inputs.
        if (options_ended || arg == "-" || !arg.starts_with("-")) {
            inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // Returns before the checks below, so "--help" works without --rif or --empresa. A mistake
        // in an argument to its left has already thrown by then.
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
        // Only long options take "=value": "-o=x" stays whole and ends as an unknown option. The
        // split is at the first "=", so "--config=a=b" gives the value "a=b".
        if (arg.starts_with("--"))
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inline_value = arg.substr(eq + 1);
            }
        // Takes the text after "=", or else the next argument, whatever it begins with: in "--hoja
        // -x" the sheet is "-x". It advances the loop's index so that the value is not read again
        // as an argument, and must therefore be called once per option.
        const auto value = [&]() -> std::string {
            if (inline_value) return std::string(*inline_value);
            if (i + 1 >= args.size())
                throw UsageError("Falta el valor de la opción " + std::string(name) + ".");
            return args[++i];
        };
        // The field itself remembers that the option was seen, which works because these fields
        // start as false.
        const auto flag = [&](bool& slot) {
            if (inline_value) throw UsageError("La opción " + std::string(name) + " no lleva valor.");
            if (slot) throw UsageError("La opción " + std::string(name) + " aparece más de una vez.");
            slot = true;
        };
        if (name == "--rif") {
            set_once(rif, value(), name);
        } else if (name == "--empresa") {
            set_once(company, value(), name);
        } else if (name == "--config") {
            set_once(config, value(), name);
        } else if (name == "--mes") {
            set_once(month, value(), name);
        } else if (name == "--ano") {
            set_once(year, value(), name);
        } else if (name == "--compras" || name == "--ventas") {
            if (inline_value) throw UsageError("La opción " + std::string(name) + " no lleva valor.");
            // Both options share one optional, so "--compras --ventas" and "--compras --compras"
            // are refused alike.
            if (kind) throw UsageError("Indique --compras o --ventas una sola vez.");
            kind = name == "--compras" ? BookKind::kCompras : BookKind::kVentas;
        } else if (name == "--revisar") {
            flag(command.review_only);
        } else if (name == "--estricto") {
            flag(command.strict);
        } else if (name == "--corregir") {
            flag(command.correct);
        } else if (name == "--resumen") {
            flag(command.summary);
        } else if (name == "-o") {
            set_once(output, value(), name);
        } else if (name == "--pdf") {
            set_once(pdf, value(), name);
        } else if (name == "--formato") {
            set_once(format, value(), name);
        } else if (name == "--hoja") {
            set_once(sheet, value(), name);
        } else if (name == "--retenciones") {
            // This option may be repeated, so it bypasses set_once; the limit of two is checked
            // after the loop, and the order given is kept.
            command.withholdings.push_back(value());
            if (command.withholdings.back().empty())
                throw UsageError("El nombre del archivo de --retenciones está vacío.");
        } else if (name == "--excedente") {
            set_once(surplus, value(), name);
        } else if (name == "--retenciones-anteriores") {
            set_once(withheld_before, value(), name);
        } else {
            throw UsageError("Opción desconocida: " + std::string(arg) +
                             ". Use --help para ver las opciones.");
        }
    }
    // From here on the checks compare options with each other. They wait for the end of the loop
    // because options may come in any order. After these two, exactly one of rif and company is
    // set.
    if (rif && company) throw UsageError("Indique --rif o --empresa, no ambos.");
    if (!rif && !company)
        throw UsageError("Falta --rif o --empresa: indique el RIF de la empresa o su código.");
    if (config && !company) throw UsageError("La opción --config solo tiene sentido con --empresa.");
    if (config && config->empty()) throw UsageError("El nombre del archivo de --config está vacío.");
    // The two modes accept nearly opposite sets of options: the summary wants no book kind and two
    // inputs, while a single book needs its kind and takes at most one input.
    if (command.summary) {
        if (kind)
            throw UsageError(
                "Con --resumen se dan los dos libros, COMPRAS y VENTAS: quite --compras o --ventas.");
        // Only the position tells the books apart: inputs[0] is the purchase book and inputs[1]
        // the sales book.
        if (inputs.size() != 2)
            throw UsageError(
                "Con --resumen indique los dos libros del mes: primero el de compras, luego el de ventas.");
        if (output || pdf || !command.withholdings.empty() || command.review_only || command.strict ||
            command.correct)
            throw UsageError(
                "Con --resumen solo se escribe el resumen para la declaración: quite -o, --pdf, "
                "--retenciones, "
                "--revisar, --estricto y --corregir.");
    } else {
        if (!kind) throw UsageError("Indique qué libro es: --compras o --ventas.");
        // When both amounts were given, the message names --excedente alone; the other is reported
        // on the next run.
        if (surplus || withheld_before)
            throw UsageError(std::string(surplus ? "--excedente" : "--retenciones-anteriores") +
                             " es del resumen para la declaración: úselo con --resumen.");
        if (inputs.size() > 1)
            throw UsageError("Sobra el argumento \"" + inputs[1] + "\": solo se admite una entrada.");
        // kind has a value here, since its absence threw at the start of this branch.
        if (!command.withholdings.empty() && kind != BookKind::kCompras)
            throw UsageError(
                "--retenciones llena las retenciones del Libro de Compras: úselo con --compras.");
        if (command.withholdings.size() > 2)
            throw UsageError("--retenciones se da a lo sumo dos veces: una por quincena del mes.");
        if (command.review_only && (output || pdf))
            throw UsageError("Con --revisar no se escribe ningún archivo: quite " +
                             std::string(output ? "-o." : "--pdf."));
    }
    // An empty name must be refused here, because once copied into the command it would look the
    // same as no -o or --pdf at all.
    if ((output && output->empty()) || (pdf && pdf->empty()))
        throw UsageError("El nombre del archivo de " +
                         std::string(output && output->empty() ? "-o" : "--pdf") + " está vacío.");
    if (month) {
        // Zero stands for text that is not a number and falls to the range check below: "05" gives
        // 5, while "5a", "005" and "" give 0. Limiting the length before std::stoi also keeps it
        // from overflowing.
        const int m = AllDigits(*month) && month->size() <= 2 ? std::stoi(*month) : 0;
        if (m < 1 || m > 12)
            throw UsageError(
                "La opción --mes admite un mes del 1 al 12, con o sin cero a la izquierda (5 o 05); se "
                "recibió \"" +
                *month + "\".");
    }
    if (year && (year->size() != 4 || !AllDigits(*year)))
        throw UsageError("La opción --ano admite un año de cuatro cifras (por ejemplo 2026); se recibió \"" +
                         *year + "\".");
    // The proposed period comes first and each option then replaces its own half, so with --mes
    // alone the year remains that of the proposed period.
    command.period = ProposePeriod(today.year, today.month, today.day);
    // Going through the number normalises the text to two digits: "5" and "05" both become "05",
    // and "12" stays "12".
    if (month) command.period.month = (std::stoi(*month) < 10 ? "0" : "") + std::to_string(std::stoi(*month));
    if (year) command.period.year = *year;
    if (format) {
        // The comparison is exact, so "XLSX" is refused. The value is passed on as typed, which
        // means that whoever reads command.format must handle "xlsm" and "txt" too.
        static const std::vector<std::string_view> kFormats = {"xlsx", "xlsm", "ods", "csv", "tsv", "txt"};
        if (std::find(kFormats.begin(), kFormats.end(), *format) == kFormats.end())
            throw UsageError("La opción --formato admite xlsx, ods, csv o tsv; se recibió \"" + *format +
                             "\".");
        command.format = *format;
    }
    // As with the file names, an empty sheet name could not be told later from the option's
    // absence.
    if (sheet && sheet->empty()) throw UsageError("El nombre de la hoja de --hoja está vacío.");
    if (rif) command.rif = *rif;
    // Stays an optional, unlike rif: a value here means that the RIF has to be looked up by the
    // company's code, and command.rif is then empty.
    command.company = company;
    if (config) command.config = *config;
    // With --resumen no kind can have been given, so kCompras is only a filler there; check
    // command.summary before relying on this field.
    command.kind = kind.value_or(BookKind::kCompras);
    if (output) command.output = *output;
    if (pdf) command.pdf = *pdf;
    if (sheet) command.sheet = *sheet;
    // Without the option the amount keeps its default of 0, so an omitted surplus and one of zero
    // are the same to the caller.
    if (surplus) command.surplus = CheckedAmount("--excedente", *surplus);
    if (withheld_before)
        command.withheld_before = CheckedAmount("--retenciones-anteriores", *withheld_before);
    // Assigned only when something was given; otherwise the default of a single "-", standard
    // input, remains.
    if (!inputs.empty()) command.inputs = inputs;
    return command;
}
