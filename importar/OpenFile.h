#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabla/WithholdingsTable.h"

// Opening a file of withholdings: a workbook (.xlsx, .xlsm, .ods), a CSV file, rows of text as the
// paste reads them (.txt, .tsv), or a relation file written earlier (.xml). Every failure throws
// UserError with a Spanish message naming the file's problem and, where there is one, its place.

// The most bytes an input is read to, whatever it is (a file, a device such as /dev/zero, a pipe):
// several times the largest real month, and a peak well under 1 GB once read into a table.
inline constexpr std::size_t kMaxInputBytes = std::size_t{512} << 20;

enum class FileFormat { Xlsx, Ods, Csv, Text, Relation };

// The format a file's name implies by its extension (any letter case), or nothing.
std::optional<FileFormat> FormatOfPath(std::string_view path);
// The format of a --formato value: "xlsx" (also for .xlsm), "ods", "csv", "tsv" (also "txt"), "xml".
std::optional<FileFormat> FormatOfName(std::string_view name);

struct OpenedFile {
    WithholdingsTable table;
    // A workbook's sheet names in their order, and the one read; empty for other formats.
    std::vector<std::string> sheets;
    std::string sheet;
    // A relation file's root attributes, as written (absent ones read empty).
    bool relation = false;
    std::string rif_agente;
    std::string periodo;
};

// Reads a file's bytes in the given format. sheet picks a workbook's sheet by its exact name; empty
// means the first. name is how messages call the file (its path, or "la entrada estándar").
OpenedFile ReadWithholdings(std::string bytes, FileFormat format, std::string_view sheet,
                            std::string_view name, WithholdingsTable::Limits limits = {});

// Splits a relation file's period "AAAAMM" (or "AAAAM") into year and month; nothing when it has
// another form.
struct YearMonth {
    std::string year;
    std::string month;
};
std::optional<YearMonth> SplitPeriodo(std::string_view periodo);
