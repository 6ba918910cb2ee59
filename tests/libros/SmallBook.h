/*
 * Builds one fixed book in memory, which the PDF and workbook tests write to disk and compare with
 * literal text. Amounts and rates are whole numbers of hundredths, so 116000 comes out as 1.160,00
 * in the PDF and 1160 in the workbook, while the line numbers in the first column are plain. Each
 * row of cells, and the totals, holds thirteen cells in the order of the columns. The tests repeat
 * these values and the rows' positions, so a change here has to be carried into them.
 */
#pragma once

#include "libros/BookDocument.h"

// A purchase book of a few lines with every kind of column and line: group headers two levels deep,
// a heading, lines with blanks, a subtotal, the totals, a summary with a blank amount and a result.
inline BookDocument SmallBook() {
    BookDocument book;
    book.title = "Libro de Compras";
    book.companyName = "Inversiones Ñandú Caracas, C.A.";
    book.companyRif = "J-12345678-9";
    book.periodInWords = "Noviembre 2026";
    book.period = "202611";
    const auto text = BookColumnKind::kText, amount = BookColumnKind::kAmount;
    // Neighbouring columns that repeat a group name share one header: "Compras nacionales" covers
    // four columns and "Importaciones" two. "General 16 %" stands under both, so it must come out
    // twice, not as one wide group.
    book.columns = {
        {"Nº", {}, BookColumnKind::kWhole, 4},
        {"Fecha", {}, BookColumnKind::kDate, 10},
        {"RIF", {}, text, 12},
        {"Proveedor", {}, text, 28},
        {"Factura", {}, text, 10},
        {"Total", {}, amount, 12},
        {"Base", {"Compras nacionales", "General 16 %"}, amount, 12},
        {"Crédito", {"Compras nacionales", "General 16 %"}, amount, 11},
        {"Base", {"Compras nacionales", "Reducida 8 %"}, amount, 12},
        {"Crédito", {"Compras nacionales", "Reducida 8 %"}, amount, 11},
        {"Base", {"Importaciones", "General 16 %"}, amount, 12},
        {"Crédito", {"Importaciones", "General 16 %"}, amount, 11},
        {"% ret.", {}, BookColumnKind::kPercent, 6},
    };
    using C = BookCell;
    const C _;
    book.AddHeading("Compras nacionales");
    book.AddRow({C::Number(1), C::Date({2026, 11, 3}), C::Text("J-30123456-7"),
                 C::Text("Distribuidora Los Andes, C.A."), C::Text("00012345"), C::Number(116000),
                 C::Number(100000), C::Number(16000), _, _, _, _, C::Number(7500)});
    // The name is far longer than its column's 28, so the PDF has to cut it; the workbook keeps it
    // whole.
    book.AddRow({C::Number(2), C::Date({2026, 11, 28}), C::Text("V-04567890-1"),
                 C::Text("José Pérez (víveres y suministros de oficina para la sede de Maracaibo)"),
                 C::Text("A-0099"), C::Number(123456789), _, _, C::Number(114311842), C::Number(9144947), _,
                 _, _});
    book.AddHeading("Importaciones");
    book.AddRow({C::Number(3), C::Date({2026, 11, 15}), _, C::Text("Planilla 26-0004411"), C::Text("C-81"),
                 C::Number(58000), _, _, _, _, C::Number(50000), C::Number(8000), _});
    book.AddRow({_, _, _, C::Text("Subtotal importaciones"), _, C::Number(58000), _, _, _, _,
                 C::Number(50000), C::Number(8000), _},
                BookRowKind::kSubtotal);
    // The totals are typed in, not summed by code. They count the three purchases and leave out
    // the subtotal, which repeats the third: 116000 + 123456789 + 58000 = 123630789.
    book.totals = {_,
                   _,
                   _,
                   C::Text("Totales"),
                   _,
                   C::Number(123630789),
                   C::Number(100000),
                   C::Number(16000),
                   C::Number(114311842),
                   C::Number(9144947),
                   C::Number(50000),
                   C::Number(8000),
                   _};
    // A zero amount and a missing one differ: 0 is written as a value, std::nullopt leaves the
    // cell blank. The last credit is the sum of the three credit totals: 16000 + 9144947 + 8000 =
    // 9168947.
    book.summary = {{"Resumen del período",
                     {"Base imponible", "Crédito fiscal"},
                     {{"Compras nacionales gravadas, alícuota general 16 %", {100000, 16000}},
                      {"Compras exentas", {0, std::nullopt}},
                      {"Total de créditos fiscales", {std::nullopt, 9168947}, true}}}};
    book.signatureCaption = "Firma del contribuyente o de su representante legal";
    return book;
}
