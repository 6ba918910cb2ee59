#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tabla/Declaration.h"
#include "tabla/DeclarationCommand.h"
#include "tabla/WithholdingsTable.h"
#include "tools/CommandSupport.h"

// The run every declaration's program makes over its command: the input read, the review (with
// --corregir's corrections, --revisar and --estricto), its lines and the status line on standard
// error, the file written to -o or standard output. Each program gives its declaration and what it
// adds (DeclarationProgram); its main is RunDeclaration over its own parsed options.

// One input read into a table, with the declaration's texts: the options', or an input's own.
struct LoadedInput {
    WithholdingsTable table;
    DeclarationTexts texts;
    std::string name;  // as messages show it
};

struct DeclarationProgram {
    std::string_view name;  // "morvak-iva", as every line on standard error begins
    const Declaration& declaration;
    std::string_view help;     // --help's text
    std::string_view version;  // --version's line
    // The input named on the command line, with its texts (the company's RIF read from the settings).
    std::function<LoadedInput(const std::string& input)> load = {};
    // The settings of the declaration's figures (the status line's); nothing: the defaults, unread.
    std::function<DeclarationSettings()> settings = {};
    // The period's papers, made instead of the review when asked for (a status), else nothing.
    std::function<std::optional<int>(LoadedInput& loaded)> papers_instead = {};
    // --comprobantes, once the review found no error: its status.
    std::function<int(LoadedInput& loaded, FindingsReport& report)> papers_after_review = {};
    // Checked before the file is written, beyond the declaration's validation.
    std::function<void(const WithholdingsTable& table)> before_write = {};
    // With no option that lets the review decide what is written, the review runs beside the write on
    // a second thread and its lines come after it; the write checks the cells itself. Otherwise the
    // file's validation comes before the review: nothing is reported of a file that cannot be written.
    bool review_beside_write = false;
};

// The program's run; its status (3: the review found errors with --revisar or --estricto).
int RunDeclaration(const DeclarationProgram& program, const DeclarationCommand& command);

// The declaration's file, to -o's file (atomically) or to standard output.
void WriteDeclaration(const DeclarationCommand& command, const std::function<void(ByteSink&)>& write);
