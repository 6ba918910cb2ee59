#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "fiscal/Decimal.h"
#include "fiscal/Period.h"
#include "libros/LibroColumns.h"

// The command line of morvak-libros, parsed: the options every program of ours takes, read the same
// way (--rif, --empresa, --config, --mes, --ano, --revisar, --estricto, --corregir, --formato, --hoja,
// -o), plus the book and what it is joined with. Throws UsageError for a mistake.
struct LibroCommand {
    bool help = false;
    bool version = false;
    std::string rif;
    std::optional<std::string> company;
    std::string config;
    Period period;                       // --mes and --ano; by default the month before today
    BookKind kind = BookKind::kCompras;  // --compras or --ventas
    bool review_only = false;
    bool strict = false;
    bool correct = false;
    std::string format;
    std::string sheet;
    std::vector<std::string> withholdings;  // --retenciones TXT, once per fortnight file
    std::string output;                     // -o LIBRO.xlsx
    std::string pdf;                        // --pdf LIBRO.pdf
    bool summary = false;                   // --resumen: the return's summary from both books
    Hundredths surplus = 0;                 // --excedente: last month's credit surplus
    Hundredths withheld_before = 0;         // --retenciones-anteriores: withholdings still to deduct
    // The rows' file ("-": standard input); with --resumen, the purchase book's then the sales book's.
    std::vector<std::string> inputs = {"-"};
};

// args excludes the program's name; today gives the default month.
LibroCommand ParseLibroCommand(const std::vector<std::string>& args, const CalendarDate& today);

// The Spanish text of --help.
extern const char* const kLibroCommandHelp;
