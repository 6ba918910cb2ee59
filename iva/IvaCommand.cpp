/*
 * Holds the help text of the IVA command line and turns its arguments into an IvaCommand. The
 * options shared with other declarations are read and checked by common functions; what is added
 * here is the fortnight, the grouping and annulling options, and the refusal of input or options
 * that belong to ISLR. The checks run from the general to the particular, and the fortnight is
 * built last, from values they have already accepted.
 */
#include "iva/IvaCommand.h"

#include <optional>
#include <string>

#include "common/Version.h"

// One literal joined from its pieces, so MORVAK_VERSION must itself be a string literal. The text
// contains percent signs (%LOCALAPPDATA%), so it must be printed as plain text and not used as a
// printf format. The column names and the list of those that may be missing repeat kNames and
// IsOptionalColumn in iva/IvaColumns.cpp; a change there has to be made here too.
const char* const kIvaCommandHelp =
    "morvak-iva (Morvak Anexo) " MORVAK_VERSION
    "\n"
    "\n"
    "Uso: morvak-iva (--rif RIF | --empresa CODIGO [--config ARCHIVO])\n"
    "                [--mes MM] [--ano AAAA] [--quincena 1|2] [--revisar | --estricto]\n"
    "                [--corregir] [--comprobantes CARPETA [--por-documento]\n"
    "                [--anular-anteriores]]\n"
    "                [-o ARCHIVO] [--formato FORMATO] [--hoja NOMBRE] [ENTRADA]\n"
    "\n"
    "Genera el archivo TXT de retenciones de IVA de una quincena para el portal del SENIAT\n"
    "a partir de una tabla: filas separadas por tabuladores, tal como se copian de una hoja\n"
    "de cálculo, un libro o un archivo CSV. La primera fila nombra las columnas, en cualquier\n"
    "orden: FechaDocumento, TipoDocumento (01 factura, 02 nota de débito, 03 nota de crédito),\n"
    "RifProveedor, NombreProveedor, NumeroDocumento, NumeroControl, MontoTotal, BaseImponible,\n"
    "MontoExento, Alicuota, PorcentajeRetencion (75 o 100), IvaRetenido, DocumentoAfectado,\n"
    "NumeroComprobante y NumeroExpediente. NombreProveedor, IvaRetenido (se calcula),\n"
    "DocumentoAfectado (solo para notas), NumeroComprobante y NumeroExpediente (0) pueden\n"
    "faltar. Cada fila es una línea del archivo: un documento con varias alícuotas lleva\n"
    "una fila por alícuota. Sin filas de datos se escribe la línea \"sin retenciones\".\n"
    "\n"
    "  --rif RIF      RIF del agente de retención.\n"
    "  --empresa CODIGO\n"
    "                 toma el RIF de la primera empresa configurada con ese código exacto.\n"
    "  --config ARCHIVO\n"
    "                 archivo de configuración de las empresas; por omisión, el de Morvak_Anexo:\n"
    "                 Morvak_Anexo.ini junto al programa o, si en la carpeta del programa no se\n"
    "                 puede escribir, en ~/.config/Morvak/Anexo/ (en Windows, en\n"
    "                 %LOCALAPPDATA%\\Morvak\\Anexo\\).\n"
    "  --mes MM       mes del período, de 1 a 12 (con o sin cero a la izquierda).\n"
    "  --ano AAAA     año del período, de cuatro cifras.\n"
    "  --quincena 1|2 1: días 1 al 15; 2: del 16 al fin de mes. Sin --mes, --ano ni\n"
    "                 --quincena se declara la última quincena terminada; con --mes o --ano\n"
    "                 hay que indicar también --quincena.\n"
    "  -o ARCHIVO     archivo TXT a escribir; si ya existe, se reemplaza completo.\n"
    "                 Sin -o, el TXT se escribe en la salida estándar.\n"
    "  --formato FORMATO\n"
    "                 cómo leer ENTRADA cuando su extensión no lo dice, o la entrada estándar:\n"
    "                 xlsx (también .xlsm), ods, csv o tsv (texto tabulado).\n"
    "  --hoja NOMBRE  hoja del libro que se lee; por omisión, la primera.\n"
    "  ENTRADA        archivo con las filas; sin él, o con \"-\", se lee la entrada estándar.\n"
    "                 Se lee según su extensión: .xlsx, .xlsm y .ods (libros), .csv y .txt o\n"
    "                 .tsv (texto tabulado, como al pegar). Los textos pueden ser Unicode\n"
    "                 (UTF-16 con marca), UTF-8 o de Windows (página de códigos 1252).\n"
    "  --revisar      solo revisa las filas, sin escribir ningún archivo.\n"
    "  --estricto     si la revisión encuentra algún error, no escribe nada.\n"
    "  --corregir     aplica antes de escribir las correcciones que conservan el valor\n"
    "                 (1.234,50 -> 1234.50, 1 -> 01, J-12345678-9 -> J123456789, el IVA\n"
    "                 retenido calculado...) y las informa.\n"
    "  --comprobantes CARPETA\n"
    "                 hace en esa carpeta los comprobantes de retención de IVA de la quincena en\n"
    "                 PDF, uno por proveedor, y uno con todos para imprimir; numera las filas\n"
    "                 sin NumeroComprobante y, con -o, escribe el TXT con esos números. Sin -o\n"
    "                 no se escribe el TXT.\n"
    "  --por-documento\n"
    "                 con --comprobantes, un comprobante por documento en vez de uno por\n"
    "                 proveedor.\n"
    "  --anular-anteriores\n"
    "                 con --comprobantes, si los documentos ya tienen comprobantes de la\n"
    "                 quincena hechos de la otra manera (uno por proveedor o uno por\n"
    "                 documento), los anula en el registro y hace los nuevos, cada uno\n"
    "                 diciendo a cuál sustituye. Sin esta opción se conservan: la quincena\n"
    "                 se hace otra vez como se hizo, con sus mismos números, y una línea de\n"
    "                 aviso lo dice.\n"
    "  -h, --help     muestra esta ayuda.\n"
    "  --version      muestra la versión del programa.\n"
    "\n"
    "Cada fila lleva su NumeroComprobante: 14 cifras, el período AAAAMM y 8 de la secuencia\n"
    "de comprobantes de IVA de la empresa; las líneas de un proveedor pueden compartirlo.\n"
    "Las filas sin él lo reciben al hacer los comprobantes (--comprobantes), de la secuencia\n"
    "que lleva Morvak_Anexo_Comprobantes.csv junto al archivo de configuración: la misma\n"
    "quincena hecha otra vez da a cada proveedor el mismo número, y un número no se repite.\n"
    "Sin --comprobantes, una fila sin número detiene la escritura del TXT. Los nombres de\n"
    "los proveedores vienen de la columna NombreProveedor o de Morvak_Anexo_Beneficiarios.csv;\n"
    "si falta alguno, no se hace nada y se nombran sus RIF.\n"
    "\n"
    "Antes de escribir se revisa lo que el portal del SENIAT rechazaría (errores) y lo que\n"
    "probablemente está mal (avisos): cada hallazgo va a la salida de errores en una línea,\n"
    "seguido de un resumen con los totales. Sin --estricto el archivo se escribe igual.\n"
    "\n"
    "Estado de salida: 0 si el archivo se generó (o, con --revisar, si no hay errores),\n"
    "3 si la revisión halló errores con --revisar o --estricto (con --comprobantes, siempre:\n"
    "no se hace ningún comprobante), 2 si la orden está mal escrita, 1 ante cualquier otro\n"
    "error.\n";

IvaCommand ParseIvaCommand(const std::vector<std::string>& args, const CalendarDate& today) {
    IvaCommand command;
    // Kept as an optional so that an option not given differs from one given with an empty value:
    // the first takes the proposed half, the second is refused below.
    std::optional<std::string> half;
    // Each entry says what happens when its option is met: value receives the text that follows,
    // flag is switched on, and refused is the message for an option that is not accepted here. The
    // entries point at half and command, so both must be declared before the table and stay in
    // place while the arguments are read.
    const OwnOption own[] = {
        {.name = "--quincena", .value = &half},
        {.name = "--por-documento", .flag = &command.per_document},
        {.name = "--anular-anteriores", .flag = &command.annul_earlier},
        // ISLR's papers, named where a user of both programs looks for them.
        {.name = "--arcv", .refused = "--arcv es de las retenciones de ISLR (morvak-retenciones)."},
        {.name = "--por-retencion",
         .refused = "--por-retencion es de las retenciones de ISLR (morvak-retenciones): para IVA use "
                    "--por-documento."},
    };
    const DeclarationOptions options = ReadDeclarationOptions(args, own);
    // The proposal depends on the date passed in and not on the clock, so the same arguments and
    // date give the same fortnight.
    const Fortnight proposed = ProposeFortnight(today);
    // Periodo is year and month run together, so from its fifth character on it is the month:
    // "202611" gives "11". The month and year of the proposal are passed as text, the form the
    // common period uses.
    command.common = CheckedDeclarationCommand(
        options, {}, Period{proposed.Periodo().substr(4), std::to_string(proposed.year)});
    // Help and version return before the checks below, so they work beside options that would
    // otherwise be refused. The fortnight is not filled in on this path.
    if (command.common.help || command.common.version) return command;
    // Covers both ways an ISLR relation can be asked for: by its format, or by wanting the RIF
    // taken from the input.
    if (command.common.format == "xml" || command.common.rif_from_input)
        throw UsageError(
            "Una relación XML de ISLR no sirve de entrada para las retenciones de IVA: use una "
            "hoja de cálculo, un CSV o texto tabulado.");
    // An empty certificates folder means --comprobantes was not given, and without certificates
    // there is nothing to group or annul; the same test serves the next option.
    if (command.per_document && command.common.certificates.empty())
        throw UsageError("La opción --por-documento solo tiene sentido con --comprobantes.");
    if (command.annul_earlier && command.common.certificates.empty())
        throw UsageError("La opción --anular-anteriores solo tiene sentido con --comprobantes.");
    // Compared as whole text, so "01" or "2 " is refused. This check also guarantees that the
    // single character converted at the end is 1 or 2.
    if (half && *half != "1" && *half != "2")
        throw UsageError(
            "La opción --quincena admite 1 (días 1 al 15) o 2 (del 16 al fin de mes); se recibió \"" + *half +
            "\".");
    // Without this rule, a month chosen by the user would be joined to the half proposed from
    // today's date: on 20 November the first half is proposed, and --mes 9 alone would silently
    // become 1 to 15 September. The reverse is allowed: --quincena by itself needs no month or
    // year.
    if ((options.month || options.year) && !half)
        throw UsageError("Con --mes o --ano indique también --quincena (1 o 2).");
    // The conversions rely on the common check for numeric text in year and month; stoi would
    // throw on anything else. The digit becomes a number by subtracting '0', so '2' gives 2. With
    // no --quincena, the check above ensures that month and year were not given either, so the
    // proposed half goes with the proposed period.
    command.fortnight = {std::stoi(command.common.period.year), std::stoi(command.common.period.month),
                         half ? (*half)[0] - '0' : proposed.half};
    return command;
}
