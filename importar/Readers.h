#pragma once

#include <string>
#include <string_view>

#include "importar/OpenFile.h"

// One reader per kind of file; OpenFile.cpp picks among them. Each fills an OpenedFile or throws
// UserError.
OpenedFile ReadCsv(std::string bytes, std::string_view name, WithholdingsTable::Limits limits);
OpenedFile ReadRelation(std::string_view bytes, std::string_view name, WithholdingsTable::Limits limits);
OpenedFile ReadWorkbook(std::string bytes, FileFormat format, std::string_view sheet, std::string_view name,
                        WithholdingsTable::Limits limits);
