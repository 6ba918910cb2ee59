#pragma once

#include <string>

#include "common/ByteSink.h"
#include "libros/BookDocument.h"

// The book printed: letter pages turned on their side. On every page the title, the company, its RIF,
// the period and "Folio n de m", and over the lines the column headers under their group headers;
// lines that do not fit go on to the next page. The totals follow the last line, then the summary
// and the signature line, on further pages when the last one is full. Amounts right-aligned as
// 1.234,56; a text wider than its column is cut short with "…" (the workbook keeps it whole), an
// amount wider than its column drawn smaller, never cut. Pages are drawn a part at a time and joined
// as they come (pdf/PdfJoin.h), so a book of any length takes the memory of one part.
void WriteBookPdf(const BookDocument& book, ByteSink& sink);

// The same into a file, as WriteFileAtomically writes (files/AtomicFile.h): nothing at path until
// the whole PDF is there, the old file whole on any failure. Throws UserError naming the file.
void WriteBookPdf(const BookDocument& book, const std::string& path);
