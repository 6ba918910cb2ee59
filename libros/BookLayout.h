#pragma once

#include <string>

#include "libros/BookDocument.h"
#include "libros/LibroReview.h"
#include "tabla/WithholdingsTable.h"

// A reviewed book as it is printed and saved (BookDocument, which the workbook and the PDF draw):
// the lines in date order, purchases in two parts (national, imports) and sales in three (to
// taxpayers, to non-taxpayers, exports), each with its subtotal; the taxed amounts in a base and a
// tax column per rate; credit notes with their amounts negative; a document of several rates with
// its total and repeated untaxed amounts on its first line only, so that every column adds up to the
// figures of LibroTotals, which give the totals line and the summary at the end.
// company_name is the company's name as the settings hold it.
BookDocument LayoutBook(const WithholdingsTable& table, const LibroReview& review,
                        const std::string& company_name);

// "LIBRO_COMPRAS_J123456789_202611.xlsx" without its extension: the name proposed for the files.
std::string BookFileStem(const LibroTexts& texts);
