#pragma once

#include <string>
#include <vector>

#include "tabla/DeclarationCommand.h"

// The command line of morvak-retenciones: the options every declaration's program takes
// (DeclarationCommand), and the papers of ISLR: the year's statements and a certificate per withholding.
struct RelationCommand : DeclarationCommand {
    // --comprobantes CARPETA (DeclarationCommand::certificates): the month's withholding certificates
    // into that folder (no XML unless -o).
    // --arcv CARPETA: the year's statements (AR-CV) from the inputs, the year's relations.
    std::string annual;
    bool per_withholding = false;  // --por-retencion: one certificate per withholding
    // --anular-anteriores: withholdings already on certificates made in the other grouping annul those
    // and are made anew; without it, they are kept and the period is made again their way.
    bool annul_earlier = false;
    // DeclarationCommand::inputs holds more than one only with --comprobantes or --arcv.
};

// args excludes the program's name. `today` supplies the default period (the month before it).
// Accepts "--opcion VALOR" and "--opcion=VALOR"; "--" ends the options. Throws UsageError.
RelationCommand ParseRelationCommand(const std::vector<std::string>& args, int today_year, int today_month,
                                     int today_day);

// The Spanish text of --help.
extern const char* const kRelationCommandHelp;
