/*
 * Turns the command line of morvak-retenciones into a RelationCommand and holds its help text.
 * Parsing goes in three steps: ReadDeclarationOptions reads the arguments, together with the three
 * options that belong to this program; the combinations involving those options are checked here;
 * and CheckedDeclarationCommand builds the part shared with other declarations. The order matters,
 * because the shared part is told through CommandShape what --comprobantes and --arcv allow.
 */
#include "retenciones/RelationCommand.h"

#include <optional>
#include <string>

#include "common/Version.h"

// One literal joined from adjacent pieces, so MORVAK_VERSION must itself be a string literal. The
// text contains a percent sign (%LOCALAPPDATA%), so it has to be printed as plain data and never
// used as a printf format. An option added or changed in the parser needs its lines here too, both
// in the usage summary and in the list.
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

RelationCommand ParseRelationCommand(const std::vector<std::string>& args, int today_year, int today_month,
                                     int today_day) {
    // Being optional keeps "not given" apart from "given with an empty value", which the checks
    // below treat differently.
    std::optional<std::string> annual;
    bool per_withholding = false;
    bool annul_earlier = false;
    // Options with a value are bound through .value and plain switches through .flag. The entries
    // point at the locals above, which therefore have to be declared first and stay alive while
    // the arguments are read.
    const OwnOption own[] = {{.name = "--arcv", .value = &annual},
                             {.name = "--por-retencion", .flag = &per_withholding},
                             {.name = "--anular-anteriores", .flag = &annul_earlier}};
    const DeclarationOptions options = ReadDeclarationOptions(args, own);
    RelationCommand command;
    // Asking for help or the version skips these checks, so --help together with --por-retencion
    // is not refused here.
    if (!options.help && !options.version) {
        const std::optional<std::string>& certificates = options.certificates;
        // Checked first, so from here on at most one of the two folders is set and the later
        // checks can look at each alone.
        if (certificates && annual) throw UsageError("Indique --comprobantes o --arcv, no ambos.");
        // An empty folder has to be refused because RelationCommand::annual uses the empty string
        // to mean that --arcv was not given.
        if (annual && annual->empty()) throw UsageError("El nombre de la carpeta de --arcv está vacío.");
        // This switch and the next change how certificates are made, so without --comprobantes
        // they are reported as mistakes and not silently ignored.
        if (per_withholding && !certificates)
            throw UsageError("La opción --por-retencion solo tiene sentido con --comprobantes.");
        if (annul_earlier && !certificates)
            throw UsageError("La opción --anular-anteriores solo tiene sentido con --comprobantes.");
        // A review alone writes nothing, which contradicts asking for the year's statements.
        if (annual && options.review_only)
            throw UsageError("Con --revisar no se hace nada: quite --revisar o --arcv.");
        if (annual && options.output) throw UsageError("Con --arcv no se escribe ningún XML: quite -o.");
        // One input can give both its certificates and its XML, so -o is accepted then. With two
        // or more inputs there is no single relation to write, and the command is refused.
        if (certificates && options.output && options.inputs.size() > 1)
            throw UsageError("Con varias entradas no se escribe ningún XML: quite -o.");
        // The other modes may fall back on standard input when no file is named, but the year's
        // statements need their relations named.
        if (annual && options.inputs.empty())
            throw UsageError(
                "Indique las relaciones del año (ENTRADA...): --arcv no lee la entrada estándar.");
    }
    // Tells the shared checks what this program allows. Several inputs are accepted with either
    // folder option, while papers is set by --arcv alone, since the certificates folder is already
    // among the shared options. The two Spanish texts name the options concerned and should be
    // kept in step with the conditions they describe.
    const CommandShape shape{.several_inputs = options.certificates || annual,
                             .several_inputs_with = "--comprobantes o --arcv",
                             .papers = annual.has_value(),
                             .config_with = "--empresa, --comprobantes o --arcv"};
    // The cast assigns just the DeclarationCommand part of command, leaving the fields that
    // RelationCommand adds at their defaults until the lines below fill them. This also runs for
    // --help and --version. The proposed period comes from the date passed in, not from the clock,
    // so a given command line and date lead to the same period.
    static_cast<DeclarationCommand&>(command) =
        CheckedDeclarationCommand(options, shape, ProposePeriod(today_year, today_month, today_day));
    // An absent --arcv becomes the empty string. Outside help and version the checks above have
    // refused an empty name, so a caller can test annual.empty() to see whether statements were
    // asked for.
    command.annual = annual.value_or("");
    command.per_withholding = per_withholding;
    command.annul_earlier = annul_earlier;
    return command;
}
