#pragma once

#include <cstddef>

// What the readers take at most. A spreadsheet's own limits, so that no real workbook meets them,
// and sizes that keep a hostile file (a few KB that inflate to gigabytes, a cell address a
// million rows down) to seconds and well under 1 GB, refused with a message of its own.

// Rows and columns of a sheet (1,048,576 and XFD).
inline constexpr long kMaxSheetRows = 1048576;
inline constexpr long kMaxSheetCols = 16384;
// Cells of the table read from a sheet, the empty ones at the left of a cell included: about 50 times
// the largest real month, and some 400 MB at most.
inline constexpr std::size_t kMaxSheetCells = 50'000'000;
// Characters of one cell, as a spreadsheet's cell holds; also one line of a CSV file.
inline constexpr std::size_t kMaxCellBytes = 32767 * 4;  // 32,767 characters of up to 4 bytes
inline constexpr std::size_t kMaxCellChars = 32767;
// Bytes of one part of a workbook once inflated: several times the largest real month.
inline constexpr std::size_t kMaxPartBytes = std::size_t{512} << 20;
// An .ods file's content, which liborcus holds whole with its own structures, several times its
// size: kept to what keeps that under 1 GB.
inline constexpr std::size_t kMaxOdsContentBytes = std::size_t{128} << 20;
// Elements inside one another in a part of a workbook; a sheet needs six.
inline constexpr int kMaxXmlDepth = 64;
