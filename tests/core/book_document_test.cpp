/*
 * Checks that a book's lines, added as headings, rows of typed cells or subtotals, come back by
 * row number with the same kind and cells. It also checks the limits: a row must have one cell per
 * column, and a number cell must fit in 64 signed bits. The columns are set before any line is
 * added, because they give each line its width.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "libros/BookDocument.h"

namespace {

// Lines are kept in one array: each line must come back with its own cells, whatever its kind.
TEST(BookDocument, LinesComeBackWithTheirCellsAndKinds) {
    BookDocument book;
    book.columns = {
        {"Fecha", {}, BookColumnKind::kDate, 10},
        {"Proveedor", {}, BookColumnKind::kText, 30},
        {"Base imponible", {"Compras nacionales", "Alícuota general 16 %"}, BookColumnKind::kAmount, 14}};
    book.AddHeading("Compras nacionales");
    book.AddRow({BookCell::Date({2026, 11, 30}), BookCell::Text("Distribuidora Los Andes, C.A."),
                 BookCell::Number(123456789)});
    book.AddRow({BookCell::Date({1999, 1, 2}), BookCell{}, BookCell::Number(-5)}, BookRowKind::kSubtotal);

    ASSERT_EQ(book.RowCount(), 3u);
    EXPECT_EQ(book.RowKind(0), BookRowKind::kHeading);
    EXPECT_EQ(book.Row(0)[0].text(), "Compras nacionales");
    // A heading puts its text in the first cell, and the remaining cells of its line are blank.
    EXPECT_EQ(book.Row(0)[2].holds(), BookCell::Holds::kBlank);

    EXPECT_EQ(book.RowKind(1), BookRowKind::kLine);
    EXPECT_EQ(book.Row(1)[0].date(), (CalendarDate{2026, 11, 30}));
    EXPECT_EQ(book.Row(1)[1].text(), "Distribuidora Los Andes, C.A.");
    EXPECT_EQ(book.Row(1)[2].number(), 123456789);

    EXPECT_EQ(book.RowKind(2), BookRowKind::kSubtotal);
    EXPECT_EQ(book.Row(2)[0].date(), (CalendarDate{1999, 1, 2}));
    EXPECT_EQ(book.Row(2)[1].holds(), BookCell::Holds::kBlank);
    EXPECT_EQ(book.Row(2)[2].number(), -5);
}

TEST(BookDocument, RefusesWhatItCannotHold) {
    BookDocument book;
    book.columns = {{"A", {}, BookColumnKind::kText, 1}, {"B", {}, BookColumnKind::kAmount, 1}};
    EXPECT_THROW(book.AddRow({BookCell::Text("x")}), std::invalid_argument);
    // The refused row leaves nothing behind, which matters because all lines share one array.
    EXPECT_EQ(book.RowCount(), 0u);

    const Hundredths largest = INT64_MAX;
    EXPECT_EQ(BookCell::Number(largest).number(), largest);
    // The lowest value is one further from zero than the highest. The sums here are done in
    // Hundredths, which must be wider than 64 bits for the two values beyond the limits to be
    // formed at all.
    EXPECT_EQ(BookCell::Number(-largest - 1).number(), -largest - 1);
    EXPECT_THROW(BookCell::Number(largest + 1), std::out_of_range);
    EXPECT_THROW(BookCell::Number(-largest - 2), std::out_of_range);
}

}  // namespace
