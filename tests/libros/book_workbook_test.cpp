/*
 * Writes books as xlsx files and checks them in two ways: ReadBack reads the cells through the
 * program's own import code, and Part takes the raw XML out of the archive for what a cell's text
 * cannot show, such as number formats, frozen rows and print settings. Other tests cover the
 * locale, writing workbook and PDF together, and failed writes. Leftovers looks in the system's
 * temporary folder, outside the test's own, where the workbook writer keeps its scratch files.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "importar/OpenFile.h"
#include "importar/ZipParts.h"
#include "libros/BookPdf.h"
#include "libros/BookWorkbook.h"
#include "tests/InjectedFaults.h"
#include "tests/TempFolderTest.h"
#include "tests/libros/SmallBook.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class BookWorkbookTest : public TempFolderTest {
  protected:
    // The workbook as "Abrir archivo…" reads it: every non-blank row, blanks at a row's end dropped.
    Rows ReadBack(const std::string& path) {
        // Reading with the import code also proves that the program can open its own books. An
        // exception from it fails the test.
        const WithholdingsTable table = ReadWithholdings(ReadFile(path), FileFormat::Xlsx, "", path).table;
        Rows rows;
        for (int r = 0; r < table.RowCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < table.ColCount(); ++c) row.emplace_back(table.Cell(c, r));
            while (!row.empty() && row.back().empty()) row.pop_back();
            // Rows differ in length once their blanks are dropped, so an expected row ends at its
            // last filled cell: the second purchase ends at its credit of 91449.47, with three
            // blank columns left out.
            rows.push_back(row);
        }
        return rows;
    }
    std::string Part(const std::string& path, const std::string& name) {
        const std::string archive = ReadFile(path);
        // A file that is no readable archive and one without the part end the same way: a recorded
        // failure and an empty string, so the caller's searches fail too instead of crashing.
        const std::optional<std::vector<ZipPart>> parts = ReadZipDirectory(archive);
        if (parts) {
            for (const ZipPart& part : *parts)
                if (part.name == name) return ReadZipPart(archive, part).value_or("");
        }
        ADD_FAILURE() << "no part " << name;
        return {};
    }
    // The scratch files this process left in the system's temporary folder.
    std::vector<std::string> Leftovers() const {
        // The process number in the prefix keeps scratch files of other test programs running at
        // the same time out of the list.
        const std::string prefix = "morvak-libro-" + std::to_string(ProcessNumber()) + "-";
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
            if (Utf8Of(e.path().filename()).starts_with(prefix)) found.push_back(Utf8Of(e.path()));
        return found;
    }
};

TEST_F(BookWorkbookTest, ReadsBackCellByCellWithNumbersAndDatesAsValues) {
    const std::string path = Path("LIBRO_COMPRAS_J123456789_202611.xlsx");
    WriteBookWorkbook(SmallBook(), path);
    // A group name stands only in the first column it covers, with blanks after it. Amounts come
    // back as plain numbers, 123456789 as 1234567.89, while the invoice "00012345" keeps its zeros
    // because it is a text. In the summary, the exempt purchases show 0 for the zero amount and
    // nothing for the missing one.
    const Rows expected = {
        {"Libro de Compras"},
        {"Inversiones Ñandú Caracas, C.A."},
        {"RIF: J-12345678-9"},
        {"Período: Noviembre 2026"},
        {"", "", "", "", "", "", "Compras nacionales", "", "", "", "Importaciones"},
        {"", "", "", "", "", "", "General 16 %", "", "Reducida 8 %", "", "General 16 %"},
        {"Nº", "Fecha", "RIF", "Proveedor", "Factura", "Total", "Base", "Crédito", "Base", "Crédito", "Base",
         "Crédito", "% ret."},
        {"Compras nacionales"},
        {"1", "03/11/2026", "J-30123456-7", "Distribuidora Los Andes, C.A.", "00012345", "1160", "1000",
         "160", "", "", "", "", "75"},
        {"2", "28/11/2026", "V-04567890-1",
         "José Pérez (víveres y suministros de oficina para la sede de Maracaibo)", "A-0099", "1234567.89",
         "", "", "1143118.42", "91449.47"},
        {"Importaciones"},
        {"3", "15/11/2026", "", "Planilla 26-0004411", "C-81", "580", "", "", "", "", "500", "80"},
        {"", "", "", "Subtotal importaciones", "", "580", "", "", "", "", "500", "80"},
        {"", "", "", "Totales", "", "1236307.89", "1000", "160", "1143118.42", "91449.47", "500", "80"},
        {"Resumen del período"},
        {"", "", "", "", "Base imponible", "Crédito fiscal"},
        {"Compras nacionales gravadas, alícuota general 16 %", "", "", "", "1000", "160"},
        {"Compras exentas", "", "", "", "0"},
        {"Total de créditos fiscales", "", "", "", "", "91689.47"},
        {"Firma del contribuyente o de su representante legal"},
    };
    EXPECT_EQ(ReadBack(path), expected);

    // Numbers are values with a number format, not texts: a spreadsheet adds them up.
    const std::string sheet = Part(path, "xl/worksheets/sheet1.xml");
    // The cells name a style by its index (s="6"), and the number formats behind the styles are in
    // this separate part.
    const std::string styles = Part(path, "xl/styles.xml");
    const std::string workbook = Part(path, "xl/workbook.xml");
    // Cell references count the sheet's real rows, including the blank row 5 that ReadBack leaves
    // out: headers in rows 6 to 8, the first heading in 9, the first purchase in 10. The date is a
    // day count, 46329 for 3 November 2026, and the rate 7500 is stored as 75 in the same style as
    // the amounts.
    for (const std::string fragment :
         {"<c r=\"F11\" s=\"6\"><v>1234567.89</v></c>", "<c r=\"B10\" s=\"5\"><v>46329</v>",
          "<c r=\"M10\" s=\"6\"><v>75</v>", "<c r=\"A10\" s=\"4\"><v>1</v>",
          // frozen under the headers; landscape, one page wide; the folio
          "ySplit=\"8\"", "state=\"frozen\"", "<pageSetUpPr fitToPage=\"1\"/>", "fitToHeight=\"0\"",
          "orientation=\"landscape\"", "<oddFooter>&amp;CFolio &amp;P</oddFooter>"})
        EXPECT_NE(sheet.find(fragment), std::string::npos) << fragment;
    // Custom formats in a workbook are numbered from 164 up. The codes use the neutral form with a
    // decimal point, and the spreadsheet shows the separators of its user's locale.
    for (const std::string fragment :
         {"numFmtId=\"164\" formatCode=\"0\"", "numFmtId=\"165\" formatCode=\"dd/mm/yyyy\"",
          "numFmtId=\"166\" formatCode=\"#,##0.00\""})
        EXPECT_NE(styles.find(fragment), std::string::npos) << fragment;
    // The headers repeat on every printed page.
    EXPECT_NE(workbook.find("'Libro de Compras'!$6:$8"), std::string::npos);
    // Scratch files must be gone after a success as well, not only after a failure.
    EXPECT_TRUE(Leftovers().empty());
}

// The desktop program runs under the user's locale, where a decimal comma would turn every amount
// into a text the spreadsheet cannot add.
TEST_F(BookWorkbookTest, NumbersKeepTheirPointUnderASpanishLocale) {
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call, and the name is needed to go back.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool spanish = false;
    for (const char* name :
         {"es_VE.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8", "es_VE.utf8", "Spanish_Venezuela.1252"})
        if (std::setlocale(LC_NUMERIC, name)) {
            spanish = true;
            break;
        }
    // A setlocale that fails changes nothing, so a skipped test leaves the locale as it was.
    if (!spanish) GTEST_SKIP() << "no locale with a decimal comma on this system";
    const std::string path = Path("libro.xlsx");
    WriteBookWorkbook(SmallBook(), path);
    // Only the writing runs under the other locale; it is put back before the check, as the
    // setting holds for the whole process and would reach later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_NE(Part(path, "xl/worksheets/sheet1.xml").find("<v>1234567.89</v>"), std::string::npos);
}

TEST_F(BookWorkbookTest, AMonthWithoutLinesStillGivesItsBook) {
    BookDocument book = SmallBook();
    BookDocument empty;
    empty.title = "Libro de Ventas";
    empty.companyName = book.companyName;
    empty.companyRif = book.companyRif;
    empty.periodInWords = "Diciembre 2026";
    // Neither column has groups, so a single header row is expected instead of three.
    empty.columns = {{"Fecha", {}, BookColumnKind::kDate, 10}, {"Total", {}, BookColumnKind::kAmount, 12}};
    // The label is a text in a date column: the cell's own kind decides how it is written, not the
    // column's.
    empty.totals = {BookCell::Text("Totales"), BookCell::Number(0)};
    empty.summary = {{"Resumen del período", {"Débito fiscal"}, {{"Ventas gravadas", {0}}}}};
    const std::string path = Path("vacio.xlsx");
    WriteBookWorkbook(empty, path);
    // The signature caption was left empty, and no row appears for it after the summary.
    const Rows expected = {{"Libro de Ventas"},     {"Inversiones Ñandú Caracas, C.A."},
                           {"RIF: J-12345678-9"},   {"Período: Diciembre 2026"},
                           {"Fecha", "Total"},      {"Totales", "0"},
                           {"Resumen del período"}, {"", "Débito fiscal"},
                           {"Ventas gravadas", "0"}};
    EXPECT_EQ(ReadBack(path), expected);
}

// The two files made side by side are the files made one after the other; a PDF that cannot be
// written leaves no workbook either.
TEST_F(BookWorkbookTest, BothFilesAtOnceAreTheFilesOneByOne) {
    WriteBookFiles(SmallBook(), Path("a.xlsx"), Path("a.pdf"));
    WriteBookWorkbook(SmallBook(), Path("b.xlsx"));
    WriteBookPdf(SmallBook(), Path("b.pdf"));
    // The workbooks are compared by their cells, the PDFs byte for byte. The second holds only
    // while a PDF contains nothing that changes from one write to the next, such as a time or a
    // random identifier.
    EXPECT_EQ(ReadBack(Path("a.xlsx")), ReadBack(Path("b.xlsx")));
    EXPECT_EQ(ReadFile(Path("a.pdf")), ReadFile(Path("b.pdf")));

    // The folder does not exist, so the PDF fails while the workbook's own path could be written;
    // c.xlsx missing from the names below shows that the pair succeeds or fails as one.
    const std::string nowhere = Path("no-existe/c.pdf");
    EXPECT_TRUE(
        ThrowsUserError([&] { WriteBookFiles(SmallBook(), Path("c.xlsx"), nowhere); }, {FullPath(nowhere)}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.pdf", "a.xlsx", "b.pdf", "b.xlsx"}));
    EXPECT_TRUE(Leftovers().empty());
}

// Whatever fails, the old file stays whole (or none appears), no scratch file is left, and the
// message names the file.
TEST_F(BookWorkbookTest, AFailureLeavesTheOldFileAndNoScratch) {
    const std::string path = Path("libro.xlsx");
    WriteFile(path, "el libro de ayer");
    BookDocument too_long = SmallBook();
    // Each cell holds 40000 characters, above the 32,767 an xlsx cell can take. SmallBook's last
    // row, the subtotal, is row 14 of the sheet, so this one is row 15, and the message must point
    // to its first cell.
    too_long.AddRow(std::vector<BookCell>(too_long.columns.size(), BookCell::Text(std::string(40000, 'x'))));

    EXPECT_TRUE(ThrowsUserError([&] { WriteBookWorkbook(too_long, path); },
                                {FullPath(path), "fila 15, columna 1", "32.767 caracteres"}));
    {
        // Here the workbook itself is complete, and only putting it in the old file's place fails.
        ScopedFileSystemCalls faults(With([](FileSystemCalls& calls) { calls.rename = RenameFails; }));
        EXPECT_TRUE(ThrowsUserError([&] { WriteBookWorkbook(SmallBook(), path); }, {FullPath(path)}));
    }
#ifndef _WIN32
    {
        // The disk fills while the library writes its own files.
        ScopedFileSizeLimit limit(4096);
        // The message has to name the temporary folder besides the book, since the disk that is
        // full may be the one with the scratch files and not the one with the book.
        EXPECT_TRUE(ThrowsUserError([&] { WriteBookWorkbook(SmallBook(), path); },
                                    {FullPath(path), "carpeta temporal"}));
    }
#endif
    // Checked once after all the failures above: had any of them touched the old file or left
    // another beside it, it would show here.
    EXPECT_EQ(ReadFile(path), "el libro de ayer");
    EXPECT_EQ(Names(), std::vector<std::string>{"libro.xlsx"});

    // With no folder to write in, there is no old file to keep; the error must still name the full
    // path, and nothing may appear in the test's folder.
    const std::string nowhere = Path("no-existe/libro.xlsx");
    EXPECT_TRUE(ThrowsUserError([&] { WriteBookWorkbook(SmallBook(), nowhere); }, {FullPath(nowhere)}));
    EXPECT_EQ(Names(), std::vector<std::string>{"libro.xlsx"});
    EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
