#pragma once

#include <string>
#include <string_view>

#include "libros/LibroColumns.h"

// The page "Formato SENIAT" of each book: what its sheet's columns hold, with an example the review
// passes, for the window and the guide.
std::string LibroSampleText(BookKind kind);
// The example alone: its header and rows, TAB between cells, as a spreadsheet pastes them.
std::string_view LibroSampleSheet(BookKind kind);
