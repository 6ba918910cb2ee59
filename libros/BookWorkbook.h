#pragma once

#include <string>

#include "libros/BookDocument.h"

// The book as a workbook (.xlsx) of one sheet: the company, its RIF and the period above, the column
// headers under their group headers (frozen, and repeated on every printed page), the lines, the
// totals, the summary and the signature below. Amounts, rates and counts are numbers with a number
// format (#,##0.00: "1.234,56" where the reader's language is Spanish), dates are dates shown
// dd/mm/yyyy, so that the spreadsheet adds, sorts and filters them. Set to print on letter paper,
// landscape, fitted to the page's width, "Folio n" at the foot.
//
// Written as WriteFileAtomically writes (files/AtomicFile.h): nothing at path until the whole
// workbook is there, the old file whole on any failure. Throws UserError naming the file.
void WriteBookWorkbook(const BookDocument& book, const std::string& path);

// The workbook's bytes alone, made in a scratch file and read back; path only names the book in
// messages.
std::string BookWorkbookBytes(const BookDocument& book, const std::string& path);

// Both files of a book, the workbook made on a second thread while the PDF is drawn and written (the
// two libraries share nothing), then the workbook written: on two cores the time of the longer one.
// Each file is written as WriteFileAtomically writes; when one fails, UserError names it, and the PDF
// may be in place with the workbook not.
void WriteBookFiles(const BookDocument& book, const std::string& workbook_path, const std::string& pdf_path);
