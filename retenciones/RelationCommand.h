#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "fiscal/Period.h"

// The command line of morvak-retenciones, parsed. The program itself (tools/) only does the reading
// and writing around it, so everything a user can get wrong here is tested without running it.

struct RelationCommand {
    bool help = false;
    bool version = false;
    std::string rif;  // given with --rif, or found through --empresa
    // --empresa: the code of a company in the settings file. An empty code is still a code, so
    // "given" is the optional's own state, never the text's emptiness.
    std::optional<std::string> company;
    std::string config;        // --config: that settings file; empty means the one beside the program
    Period period;             // --mes checked and written with two digits, --ano four digits
    std::string input = "-";   // "-" is standard input
    std::string output;        // empty: standard output
    bool review_only = false;  // --revisar: review, write nothing
    bool strict = false;       // --estricto: write nothing when the review finds an error
    bool correct = false;      // --corregir: write the review's corrections into the table first
    std::string format;        // --formato: "xlsx", "xlsm", "ods", "csv", "tsv", "txt" or "xml"; empty: by
                               // the input's extension
    std::string sheet;         // --hoja: a workbook's sheet; empty: the first
    // A relation file as input (.xml, or --formato xml) brings its RifAgente, used without --rif or
    // --empresa, and its Periodo's year and month, each used unless --ano or --mes is given.
    bool rif_from_input = false;
    struct {
        bool year = false;
        bool month = false;
    } period_from_input;
    // --comprobantes CARPETA: the month's withholding certificates into that folder (no XML unless -o).
    std::string certificates;
    // --arcv CARPETA: the year's statements (AR-CV) from the inputs, the year's relations.
    std::string annual;
    bool per_withholding = false;  // --por-retencion: one certificate per withholding
    // --anular-anteriores: withholdings already on certificates made in the other grouping annul those
    // and are made anew; without it, they are kept and the period is made again their way.
    bool annul_earlier = false;
    // Every input, the first being `input`; more than one only with --comprobantes or --arcv. Each
    // relation file among them brings its own RIF and period, as `input` does.
    std::vector<std::string> inputs = {"-"};
};

// Whether an input is read as a relation file: its extension is .xml (any case), or --formato xml.
bool IsRelationInput(std::string_view input, std::string_view format);

// args excludes the program's name. `today` supplies the default period (the month before it).
// Accepts "--opcion VALOR" and "--opcion=VALOR"; "--" ends the options. Throws UsageError.
RelationCommand ParseRelationCommand(const std::vector<std::string>& args, int today_year, int today_month,
                                     int today_day);

// The Spanish text of --help.
extern const char* const kRelationCommandHelp;
