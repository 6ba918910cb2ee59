#pragma once

#include <string>
#include <vector>

#include "fiscal/Fortnight.h"
#include "tabla/DeclarationCommand.h"

// The command line of morvak-iva, parsed: the options every declaration's program takes, plus the
// fortnight and the certificates' grouping. Throws UsageError for a mistake.
struct IvaCommand {
    DeclarationCommand common;  // --rif, --empresa, --config, --mes, --ano, --revisar, --estricto,
                                // --corregir, -o, --formato, --hoja, ENTRADA, --help, --version,
                                // --comprobantes
    Fortnight fortnight;        // --quincena with --mes and --ano; by default the last one ended
    // --anular-anteriores: documents already on certificates made the other way annul those and are
    // made anew; without it, they are kept and the fortnight is made again their way.
    bool annul_earlier = false;
    bool per_document = false;  // --por-documento: one certificate per document, not per supplier
};

// args excludes the program's name; today gives the default fortnight.
IvaCommand ParseIvaCommand(const std::vector<std::string>& args, const CalendarDate& today);

// The Spanish text of --help.
extern const char* const kIvaCommandHelp;
