#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "importar/OpenFile.h"
#include "importar/ZipParts.h"

// What a workbook's package says before liborcus reads it: which parts this program streams itself,
// which liborcus would skip without a word, and what the streamed sheets need beforehand.

struct SheetPart {
    std::string sheet;  // the sheet's name
    ZipPart part;
};

struct SheetSize {
    std::size_t rows = 0, cols = 0, xml_bytes = 0;
};

struct PackageScan {
    // An .xlsx file's sheets by name, each with its part, when the workbook is laid out as this
    // reader expects; nothing leaves the sheets to liborcus.
    std::optional<std::vector<SheetPart>> sheets;
    // The package holds parts liborcus would skip (absolute part names, or inline texts in sheets
    // liborcus reads): refused rather than read with cells missing.
    bool unreadable = false;
    // An .ods saved with a password.
    bool encrypted = false;
    // The styles part's text, for Styles::Preload, and the largest sheet's size, for Sheet::Expect.
    std::string styles;
    SheetSize largest;
};

// Looks through a workbook's package (its bytes start as a zip archive's do).
PackageScan ScanPackage(std::string_view bytes, FileFormat format);

// The message for a workbook written in a way this program cannot read.
std::string CannotReadMessage(const std::string& file);
