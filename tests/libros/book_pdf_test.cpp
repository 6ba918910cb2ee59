/*
 * Writes books to PDF in a temporary folder and checks them by the text extracted from the result.
 * Pages makes the round trip and splits the text by page, Has looks for a fragment in one page,
 * and LongBook stretches SmallBook until its lines or its summary run over several pages. The last
 * test looks at the folder instead, to see what a failed write leaves behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/AtomicFile.h"
#include "libros/BookPdf.h"
#include "tests/InjectedFaults.h"
#include "tests/TempFolderTest.h"
#include "tests/comprobantes/PdfText.h"
#include "tests/libros/SmallBook.h"

namespace {

class BookPdfTest : public TempFolderTest {
  protected:
    // The text of each page, as pdftotext -layout lays it out.
    std::vector<std::string> Pages(const BookDocument& book) {
        // Both the book and the file handed to PdfText lie in the test's own folder. Writing to a
        // fixed name means a second call in one test would replace the first book.
        const std::string path = Path("libro.pdf");
        WriteBookPdf(book, path);
        const std::string text = PdfText(ReadFile(path), Path("leido.pdf"), true);
        std::vector<std::string> pages;
        std::size_t start = 0;
        // A form feed ends each page, so a page is the text between the previous feed and this
        // one, and whatever follows the last feed is dropped. Text without any feed gives no
        // pages, which the callers' checks on the page count catch before they index.
        for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
            pages.push_back(text.substr(start, feed - start));
        return pages;
    }
};

// Compares bytes, so accented fragments match only in the same UTF-8 form, and a fragment the
// layout breaks over two lines or spreads with extra blanks is not found.
bool Has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

// SmallBook with `lines` more lines, numbered, and a summary of `summary_lines` lines.
BookDocument LongBook(int lines, int summary_lines = 3) {
    // The new lines follow SmallBook's own rows, after its subtotal, and their numbers start again
    // at 1. The totals stay as SmallBook typed them, so they do not add up to the longer book.
    BookDocument book = SmallBook();
    for (int i = 1; i <= lines; ++i) {
        std::vector<BookCell> row(book.columns.size());
        row[0] = BookCell::Number(i);
        row[3] = BookCell::Text("Proveedor número " + std::to_string(i));
        row[5] = BookCell::Number(i * 100 + 1);
        book.AddRow(std::move(row));
    }
    // Counting starts at the lines already there, so the default of 3 adds nothing, and 90 adds
    // "Concepto 3" to "Concepto 89".
    for (int i = static_cast<int>(book.summary[0].lines.size()); i < summary_lines; ++i)
        book.summary[0].lines.push_back({"Concepto " + std::to_string(i), {i, std::nullopt}});
    return book;
}

TEST_F(BookPdfTest, OnePageReadsAsTheBook) {
    const std::vector<std::string> pages = Pages(SmallBook());
    // An ASSERT, because pages[0] below must exist.
    ASSERT_EQ(pages.size(), 1u);
    const std::string& page = pages[0];
    for (const std::string expected :
         {"Libro de Compras", "Folio 1 de 1", "Inversiones Ñandú Caracas, C.A.", "RIF: J-12345678-9",
          "Período: Noviembre 2026", "Compras nacionales", "Importaciones", "Reducida 8 %", "% ret.",
          // a line: number, date, RIF, name, invoice, total, base, credit ... rate
          "1 03/11/2026", "J-30123456-7", "Distribuidora Los Andes, C.A.", "00012345", "1.160,00", "1.000,00",
          "160,00", "75,00",
          // the long name cut short, the wide amount whole
          "José Pérez (víveres y suministros de oficin…", "1.234.567,89", "1.143.118,42", "91.449,47",
          "Subtotal importaciones", "Totales", "1.236.307,89", "Resumen del período", "Base imponible",
          "Crédito fiscal", "Compras exentas", "91.689,47",
          "Firma del contribuyente o de su representante legal"})
        EXPECT_TRUE(Has(page, expected)) << expected;
    // Right-aligned: the amounts of one column end where the column ends (counted in characters).
    const auto end_of = [&](const std::string& text) {
        // Takes the first place the text appears on the page and measures from the start of that
        // line; on the page's first line rfind gives npos, and npos + 1 wraps to 0.
        const std::size_t end = page.find(text) + text.size();
        std::size_t characters = 0;
        // UTF-8 continuation bytes (10xxxxxx) are not counted, so a character of several bytes
        // counts once. The line of José Pérez needs this: é, é and í add one byte each and the
        // ellipsis two, which would put its amount 5 places further right than the others.
        for (std::size_t i = page.rfind('\n', end) + 1; i < end; ++i)
            if ((static_cast<unsigned char>(page[i]) & 0xC0) != 0x80) ++characters;
        return characters;
    };
    // The three amounts come from a plain line, the line with the widest amount and the totals
    // row, all in the column "Total".
    EXPECT_EQ(end_of("1.160,00"), end_of("1.234.567,89"));
    EXPECT_EQ(end_of("1.160,00"), end_of("1.236.307,89"));
}

// Thousands of lines span two parts joined into one file: every page has the page's header and its
// folio out of the whole, every line comes once and in order, the totals and summary end the book.
TEST_F(BookPdfTest, LinesGoOnFromPageToPageWithEveryPageHeaded) {
    const int lines = 5200;
    const std::vector<std::string> pages = Pages(LongBook(lines));
    ASSERT_GT(pages.size(), 100u);
    // The whole in each folio must equal the number of pages really found, so folios counted
    // separately for each part would fail.
    const std::string of = " de " + std::to_string(pages.size());
    std::string all;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::string& page = pages[p];
        // "Compras nacionales" and "Crédito" show that the column headers repeat: on the pages
        // between the first and the last, the added lines hold neither.
        for (const std::string& expected :
             std::vector<std::string>{"Libro de Compras", "Inversiones Ñandú Caracas, C.A.",
                                      "RIF: J-12345678-9", "Período: Noviembre 2026", "Proveedor", "Crédito",
                                      "Compras nacionales", "Folio " + std::to_string(p + 1) + of})
            EXPECT_TRUE(Has(page, expected)) << "página " << p + 1 << ": " << expected;
        all += page;
    }
    // The search resumes after the previous match, so a line that is missing or out of order stops
    // the test at its number.
    std::size_t at = 0;
    for (int i = 1; i <= lines; ++i) {
        // The blank at the end keeps "número 1" from matching "número 10".
        const std::string line = "Proveedor número " + std::to_string(i) + " ";
        const std::size_t found = all.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + line.size();
    }
    EXPECT_FALSE(Has(all, "Proveedor número " + std::to_string(lines + 1)));
    EXPECT_TRUE(Has(pages.back(), "Totales"));
    EXPECT_TRUE(Has(pages.back(), "Firma del contribuyente"));
}

// A summary longer than the room left goes on to pages of its own, headed but without the columns.
TEST_F(BookPdfTest, ALongSummaryGoesOnToItsOwnPages) {
    // Few enough purchase lines to leave room for the summary on the first page, and enough
    // summary lines to need at least two more.
    const std::vector<std::string> pages = Pages(LongBook(30, 90));
    ASSERT_GE(pages.size(), 3u);
    // The first added line being here shows that the summary starts right below the totals rather
    // than on a fresh page.
    EXPECT_TRUE(Has(pages[0], "Concepto 3"));
    EXPECT_TRUE(Has(pages.back(), "Concepto 89"));
    EXPECT_TRUE(
        Has(pages.back(), "Folio " + std::to_string(pages.size()) + " de " + std::to_string(pages.size())));
    EXPECT_TRUE(Has(pages.back(), "RIF: J-12345678-9"));
    // "Proveedor" is both a column header and part of each added purchase line, so its absence
    // rules out both on the last page.
    EXPECT_FALSE(Has(pages.back(), "Proveedor"));
    EXPECT_TRUE(Has(pages.back(), "Firma del contribuyente"));
}

TEST_F(BookPdfTest, AMonthWithoutLinesStillGivesItsBook) {
    BookDocument book = SmallBook();
    BookDocument empty;
    empty.title = "Libro de Ventas";
    empty.companyName = book.companyName;
    empty.companyRif = book.companyRif;
    empty.periodInWords = "Diciembre 2026";
    // Columns and totals are copied together so that each total keeps its column. No rows are
    // added, and the totals row must still be printed.
    empty.columns = book.columns;
    empty.totals = book.totals;
    empty.summary = book.summary;
    const std::vector<std::string> pages = Pages(empty);
    ASSERT_EQ(pages.size(), 1u);
    for (const std::string expected : {"Libro de Ventas", "Folio 1 de 1", "Período: Diciembre 2026",
                                       "Proveedor", "Totales", "Resumen del período"})
        EXPECT_TRUE(Has(pages[0], expected)) << expected;
}

TEST_F(BookPdfTest, AFailureLeavesTheOldFile) {
    const std::string path = Path("libro.pdf");
    WriteFile(path, "el libro de ayer");
    {
        // Only the rename is replaced, so the new book is written in full and fails at the last
        // step, when it would take the old one's place. The inner block ends the fault before the
        // files are read again.
        ScopedFileSystemCalls faults(With([](FileSystemCalls& calls) { calls.rename = RenameFails; }));
        EXPECT_TRUE(ThrowsUserError([&] { WriteBookPdf(SmallBook(), path); }, {FullPath(path)}));
    }
    EXPECT_EQ(ReadFile(path), "el libro de ayer");
    // The old book is the only name left, so the failed write also removed its temporary file.
    EXPECT_EQ(Names(), std::vector<std::string>{"libro.pdf"});
}

}  // namespace
