#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "importar/ZipParts.h"

// What an .xlsx package holds, found through its relationships as the format defines them: the
// workbook part named by the package, its sheets in order, each with its part, and the parts of the
// shared texts and the styles. Part names may be relative to the part that names them or absolute
// ("/xl/worksheets/sheet1.xml", as several libraries write them).

struct SheetPart {
    std::string sheet;            // the sheet's name
    std::optional<ZipPart> part;  // nothing when the package lacks it
};

struct PackageScan {
    std::vector<SheetPart> sheets;
    std::optional<ZipPart> shared_strings;
    std::optional<ZipPart> styles;
    bool date1904 = false;  // day numbers count from 1904-01-01 (workbookPr date1904)
};

// Throws UserError when a part it needs is damaged or declares a document type.
PackageScan ScanPackage(std::string_view archive, const std::vector<ZipPart>& parts, const std::string& file);

// A small part's text (a workbook, a relationships or a styles part), refused like a large one when
// it declares a document type (entities) or cannot be inflated. what names it in messages.
std::string ReadSmallPart(std::string_view archive, const ZipPart& part, const std::string& file,
                          std::string_view what);

// An .ods saved with a password keeps its parts encrypted; its manifest says so.
bool IsEncryptedOds(std::string_view bytes);
