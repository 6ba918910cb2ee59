#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/IvaTxtLines.h"
#include "libros/LibroColumns.h"
#include "libros/LibroReview.h"
#include "tabla/WithholdingsTable.h"

// The purchase book joined with the month's fortnight TXT files already declared: each purchase found
// by its supplier's RIF, type, document number and rate gets its IVA withheld, its certificate's
// number and, where the certificates' log knows it, the certificate's date.

struct FortnightFile {
    std::string source;  // as messages name it: "\"/ruta/RETENCIONES_IVA_..._Q1.TXT\""
    std::vector<IvaTxtLine> lines;
};

struct WithholdingsJoin {
    // Empty cells the files fill, with the header cells of the columns added at the book's right.
    std::vector<WithholdingsTable::CellEdit> fills;
    int new_columns = 0;  // IvaRetenido, NumeroComprobante, FechaComprobante the book lacked
    // Cells the user typed that a file contradicts: written only when the user says so.
    struct Conflict {
        int row;  // table row
        LibroColumn column;
        std::string typed, from_file;
        int col;  // where it is written
    };
    std::vector<Conflict> conflicts;
    // TXT lines with no purchase in the book.
    struct Extra {
        std::string source;
        IvaTxtLine line;
    };
    std::vector<Extra> extra;
    // Table rows of national purchases with tax that neither fortnight withheld.
    std::vector<int> missing;
    int found = 0;  // book lines found in a file
};

// certificate_date gives a certificate number's date (dd/mm/aaaa) from the certificates' log, or
// nothing. Throws UserError when a file is another company's or of another month than the book.
WithholdingsJoin JoinWithholdings(
    const WithholdingsTable& book, const LibroTexts& texts, const std::vector<FortnightFile>& files,
    const std::function<std::optional<std::string>(std::string_view number)>& certificate_date = {});

// Writes the fills and, when replace_typed, the conflicts' values; adds the missing columns first.
// Returns how many cells got a value. Throws UserError, changing nothing, past the table's limits.
std::size_t ApplyWithholdingsJoin(const WithholdingsJoin& join, WithholdingsTable& book, bool replace_typed);
