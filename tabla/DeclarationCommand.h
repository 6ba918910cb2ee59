#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/UserError.h"  // UsageError: a mistake in the options, status 2
#include "fiscal/Period.h"

// The command line every declaration's program takes, read once: --rif, --empresa, --config, --mes,
// --ano, --revisar, --estricto, --corregir, -o, --formato, --hoja, --comprobantes, ENTRADA, --help and
// --version. Each program adds its own options (OwnOption) and checks (morvak-retenciones's in
// retenciones/RelationCommand.h, morvak-iva's in iva/IvaCommand.h); the program itself (tools/)
// only does the reading and writing around them, so everything a user can get wrong here is tested
// without running it.

// An option of one program, read among the common ones and, like them, given at most once.
struct OwnOption {
    std::string_view name;                        // "--quincena"
    std::optional<std::string>* value = nullptr;  // where a value-taking option's value goes
    bool* flag = nullptr;                         // where a flag goes
    // Not empty: the option is another program's, refused with this text as soon as it is read.
    std::string_view refused = {};
};

// The options as given, before any check: a value or nothing for each.
struct DeclarationOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> rif, company, config, month, year, output, input, format, sheet, certificates;
    bool review_only = false;
    bool strict = false;
    bool correct = false;
    std::vector<std::string> inputs;  // every argument that is no option, in order
};

// args excludes the program's name. Accepts "--opcion VALOR" and "--opcion=VALOR"; "--" ends the
// options; -h, --help and --version end the reading there. Throws UsageError for an option unknown,
// repeated, without its value or with a value it does not take.
DeclarationOptions ReadDeclarationOptions(const std::vector<std::string>& args,
                                          std::span<const OwnOption> own);

// What the common checks take from the program where programs differ.
struct CommandShape {
    // Several inputs are taken (the papers of several months); otherwise the second is refused, naming
    // the options under which the program takes them (several_inputs_with), if it has any.
    bool several_inputs = false;
    std::string_view several_inputs_with;
    // --config is read besides --empresa when papers are made: with --comprobantes, or when papers is
    // set (another option of the program's that makes them); config_with names them all for the message.
    bool papers = false;
    std::string_view config_with = "--empresa o --comprobantes";
};

// The options every declaration takes, checked.
struct DeclarationCommand {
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
    // --comprobantes CARPETA: the period's withholding certificates into that folder.
    std::string certificates;
    // Every input, the first being `input`; more than one only where the program takes several. Each
    // relation file among them brings its own RIF and period, as `input` does.
    std::vector<std::string> inputs = {"-"};
};

// Checks what every program checks alike and fills the command; proposed is the period taken where
// --mes or --ano is not given. Throws UsageError.
DeclarationCommand CheckedDeclarationCommand(const DeclarationOptions& options, const CommandShape& shape,
                                             const Period& proposed);

// Whether an input is read as a relation file: its extension is .xml (any case), or --formato xml.
bool IsRelationInput(std::string_view input, std::string_view format);
