#pragma once

// liborcus's import interfaces, which the workbook reader's classes implement, under a short name.
// Included only by the files of importar/ that speak to liborcus.
#include <orcus/spreadsheet/import_interface.hpp>

namespace ss = orcus::spreadsheet;
