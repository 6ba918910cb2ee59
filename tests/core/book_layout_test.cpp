/*
 * Lays out purchase and sales books from pasted fixtures and checks that the printed figures agree
 * with one another and with the review. Each fixture is pasted into a table, the table is reviewed
 * for one company and month, and the book is laid out from both. Helpers then find columns by
 * header, gather the headings and add up every amount column, so the tests do not depend on column
 * positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libros/BookLayout.h"
#include "libros/LibroReview.h"
#include "tests/TestFiles.h"

namespace {

// Keeps the table and the review beside the book, so that a test can compare the book's totals
// with the review's sums.
struct Laid {
    WithholdingsTable table;
    LibroReview review;
    BookDocument book;
};

// The order is fixed: the review reads the pasted table, and the layout takes both.
Laid Lay(const char* fixture, BookKind kind) {
    Laid laid;
    laid.table.PasteText(ReadFixture(fixture));
    laid.review = ReviewLibro(laid.table, {kind, "J308554839", "2026", "11"});
    laid.book = LayoutBook(laid.table, laid.review, "Comercial Morvak, C.A.");
    return laid;
}

// Finds the first column with this header. When a group is given it must equal the innermost one,
// the last in the column's list, which tells apart equal headers under different rates. If none
// matches, the test is marked as failed but goes on with column 0, so later failures may only
// follow from that one.
int Column(const BookDocument& book, const std::string& header, const std::string& group = {}) {
    for (std::size_t i = 0; i < book.columns.size(); ++i)
        if (book.columns[i].header == header &&
            (group.empty() || (!book.columns[i].groups.empty() && book.columns[i].groups.back() == group)))
            return static_cast<int>(i);
    ADD_FAILURE() << "no column " << header;
    return 0;
}

std::vector<std::string> Headings(const BookDocument& book) {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < book.RowCount(); ++r)
        if (book.RowKind(r) == BookRowKind::kHeading) out.push_back(book.Row(r)[0].text());
    return out;
}

// Every amount column's lines add up to its totals cell, and each part's lines to its subtotal: the
// printed book agrees with itself and with the totals every other place shows.
void ExpectColumnsAddUp(const BookDocument& book) {
    for (std::size_t c = 0; c < book.columns.size(); ++c) {
        if (book.columns[c].kind != BookColumnKind::kAmount) continue;
        // The first sum runs through the whole book, and the second starts again at each heading.
        Hundredths all = 0, part = 0;
        for (std::size_t r = 0; r < book.RowCount(); ++r) {
            const BookCell& cell = book.Row(r)[c];
            if (book.RowKind(r) == BookRowKind::kHeading) part = 0;
            // Subtotal lines are left out of both sums, otherwise their amounts would count twice.
            if (book.RowKind(r) == BookRowKind::kLine && cell.holds() == BookCell::Holds::kNumber) {
                all += cell.number();
                part += cell.number();
            }
            // The column of withheld IVA is not compared at subtotals, but its total at the end of
            // the book is still checked.
            if (book.RowKind(r) == BookRowKind::kSubtotal && book.columns[c].header != "IVA retenido") {
                EXPECT_EQ(cell.number(), part) << book.columns[c].header << " row " << r;
            }
        }
        EXPECT_EQ(book.totals[c].number(), all) << book.columns[c].header;
    }
}

TEST(BookLayout, PurchasesInTwoPartsAddingUpToTheTotals) {
    const Laid laid = Lay("libro_compras_202611.txt", BookKind::kCompras);
    const BookDocument& book = laid.book;
    EXPECT_EQ(book.title, "Libro de Compras");
    EXPECT_EQ(book.companyRif, "J-30855483-9");
    EXPECT_EQ(book.periodInWords, "Noviembre 2026");
    EXPECT_EQ(Headings(book), (std::vector<std::string>{"Compras nacionales", "Importaciones"}));
    EXPECT_EQ(book.RowCount(), 11u + 2 + 2);  // the lines, two headings, two subtotals
    ExpectColumnsAddUp(book);
    const int total = Column(book, "Total con IVA");
    EXPECT_EQ(book.totals[static_cast<std::size_t>(total)].number(), laid.review.Sums().Total());
    const int credit16 = Column(book, "Crédito fiscal", "Alícuota 16 %");
    // Amounts are in hundredths: 328 + 800 = 1128, times 100, is 112800, that is 1.128,00.
    EXPECT_EQ(book.totals[static_cast<std::size_t>(credit16)].number(), Hundredths{328 + 800} * 100);
    // The document of two rates: its total on its first line only; the credit note negative.
    const int document = Column(book, "N.º documento");
    // Gathers one entry for each line of document B-77, with an empty one where the total is
    // blank. Its two lines must give 1640 and then nothing, or the column would count the document
    // twice.
    std::vector<std::string> totals_of_b77;
    for (std::size_t r = 0; r < book.RowCount(); ++r) {
        const auto row = book.Row(r);
        if (row[static_cast<std::size_t>(document)].text() == "B-77")
            totals_of_b77.push_back(row[static_cast<std::size_t>(total)].holds() == BookCell::Holds::kNumber
                                        ? FormatPlain(row[static_cast<std::size_t>(total)].number())
                                        : "");
        if (row[static_cast<std::size_t>(document)].text() == "NC-5") {
            EXPECT_EQ(row[static_cast<std::size_t>(total)].number(), Hundredths{-11600});
        }
    }
    EXPECT_EQ(totals_of_b77, (std::vector<std::string>{"1640", ""}));
    // The summary closes the book with the totals' own figures.
    ASSERT_FALSE(book.summary.empty());
    EXPECT_EQ(book.summary.front().title, "Compras nacionales");
    EXPECT_EQ(book.summary.back().lines.front().label, "Total de compras y crédito fiscal");
    // The second amount of the closing line is the tax, and it must equal the review's own sum.
    EXPECT_EQ(book.summary.back().lines.front().amounts[1], laid.review.Sums().Tax());
}

TEST(BookLayout, SalesInThreePartsInDateOrder) {
    const Laid laid = Lay("libro_ventas_202611.txt", BookKind::kVentas);
    const BookDocument& book = laid.book;
    EXPECT_EQ(Headings(book), (std::vector<std::string>{"Ventas a contribuyentes",
                                                        "Ventas a no contribuyentes", "Exportaciones"}));
    ExpectColumnsAddUp(book);
    const int zero = Column(book, "Exportación 0 %");
    EXPECT_EQ(book.totals[static_cast<std::size_t>(zero)].number(), Hundredths{800000});
    // Line numbers run through the parts; dates never go back within one.
    const int date = Column(book, "Fecha");
    int last = 0;
    for (std::size_t r = 0; r < book.RowCount(); ++r) {
        // Each part starts its own run of dates, so the comparison begins again at every heading.
        if (book.RowKind(r) == BookRowKind::kHeading) last = 0;
        if (book.RowKind(r) != BookRowKind::kLine) continue;
        const CalendarDate d = book.Row(r)[static_cast<std::size_t>(date)].date();
        // Year, month and day become one number that sorts as the date does: 30 November 2026
        // gives 20261130. Equal days pass, as several documents can share one.
        const int key = (d.year * 100 + d.month) * 100 + d.day;
        EXPECT_GE(key, last);
        last = key;
    }
}

TEST(BookLayout, AMonthWithoutRecordsIsAnEmptyBookWithItsSummary) {
    const WithholdingsTable empty;
    const LibroReview review = ReviewLibro(empty, {BookKind::kVentas, "J308554839", "2026", "11"});
    const BookDocument book = LayoutBook(empty, review, "Comercial Morvak, C.A.");
    EXPECT_EQ(book.RowCount(), 0u);
    // Even without lines there is one total per column, so code that walks columns and totals
    // together needs no special case.
    EXPECT_EQ(book.totals.size(), book.columns.size());
    EXPECT_FALSE(book.summary.empty());
    EXPECT_EQ(BookFileStem(review.Texts()), "LIBRO_VENTAS_J308554839_202611");
}

}  // namespace
