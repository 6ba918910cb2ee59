/*
 * Checks how a spreadsheet, CSV, text or XML relation file becomes a table of text cells, and how
 * reading ends when the input is unfit. The bytes of a fixture or a literal go through
 * ReadWithholdings with a format, a sheet name and a display name; the result is compared cell by
 * cell, or the UserError it throws is searched for expected Spanish fragments. Relation files are
 * also written back and compared byte for byte, so reader and writer are tested against each
 * other. The last tests take the helpers on their own: format from a name, numbers and dates as
 * text, cell addresses.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/ByteSink.h"
#include "common/UserError.h"
#include "importar/CellText.h"
#include "importar/OpenFile.h"
#include "retenciones/RelationFile.h"
#include "tests/TableCells.h"
#include "tests/TestFiles.h"

namespace {

// The format comes from the fixture's extension and is dereferenced unchecked, so call this only
// with extensions FormatOfPath knows. Tests that need a format at odds with the extension call
// ReadWithholdings directly.
OpenedFile Open(const std::string& fixture, const std::string& sheet = "") {
    return ReadWithholdings(ReadFixture(fixture), *FormatOfPath(fixture), sheet, fixture);
}

// The header of both the .xlsx and the .ods fixture; the order is the column order in those files,
// so a change here must go with both.
const std::vector<std::string> kHeader = {"RifRetenido",        "NumeroFactura",  "NumeroControl",
                                          "FechaOperacion",     "CodigoConcepto", "MontoOperacion",
                                          "PorcentajeRetencion"};

TEST(OpenFile, FilesGiveTheirCellsAsText) {
    struct Case {
        std::string fixture;
        std::string sheet;
        // Every row expected, header included. The comparison is of the whole table, so an extra
        // empty row at the end fails as surely as a wrong cell.
        Rows cells;
    };
    const std::vector<Case> cases = {
        // Leading zeros of text kept; a code formatted "000" padded, an unformatted one not; dates
        // dd/mm/aaaa; a formula's cached result; 0.1 + 0.2 read with 15 digits; the empty row and
        // the empty text at the right gone.
        {"import/retenciones.xlsx",
         "",
         {kHeader,
          {"V114702834", "00012345", "00000001", "03/11/2026", "002", "1234.5", "3"},
          {"J308554839", "A-0099", "NA", "30/11/2026", "53", "1000.3", "2"},
          {"E812345670", "0", "00001234", "03/11/2026", "1", "0.3", "0.5"}}},
        // A number too long for 15 digits keeps its 15 and no exponent.
        {"import/retenciones.xlsx",
         "Notas",
         {{"Nota", "Valor"}, {"solo en la segunda hoja", "12345678901234600000"}}},
        // Each type of cell a sheet stores: booleans, an error kept as its text, a formula's text
        // result, a shared formula's results, an exponent, a date stored as a date, cells and a
        // row without their address, a text formula with an empty result.
        {"import/tipos.xlsx",
         "",
         {{"Tipo", "Valor"},
          {"VERDADERO", "FALSO"},
          {"#DIV/0!", "ab"},
          {"4", "2"},
          {"0.001", "03/11/2026"},
          {"", "7"}}},
        // Repeated empty rows and the 1,020 empty cells at the right of a row take nothing.
        {"import/retenciones.ods",
         "",
         {kHeader,
          {"V114702834", "00012345", "00000001", "03/11/2026", "2", "1234.5", "3"},
          {"J308554839", "A-0099", "NA", "30/11/2026", "53", "1000.3", "2"}}},
        {"import/retenciones.ods", "Notas", {{"Nota"}}},
        // ';' from the header; quotes around the separator, doubled quotes and a line break; code page
        // 1252; decimal commas kept as written (the review speaks about them); the blank row skipped.
        {"import/punto_y_coma.csv",
         "",
         {{"RifRetenido", "NumeroFactura", "NumeroControl", "MontoOperacion", "Concepto"},
          {"V114702834", "00012345", "00000001", "1.234,50", "Almacén; \"centro\"\r\nsegunda línea"},
          {"J308554839", "A-0099", "NA", "10,00", ""}}},
        // Text files follow the paste exactly.
        {"ejemplo_retenciones.txt",
         "",
         {{"RifRetenido", "NumeroFactura", "NumeroControl", "CodigoConcepto", "MontoOperacion",
           "PorcentajeRetencion"},
          {"v123456789", "A152365482", "00000001", "001", "123356.45", "20"},
          {"v123456789", "A152365482", "na", "002", "123356.45", "15"},
          {"v123456789", "A152365482", "na", "003", "123356.45", "15"},
          {"v123456789", "A152365482", "NA", "004", "123356.45", "15"}}},
    };
    for (const auto& c : cases) {
        const OpenedFile opened = Open(c.fixture, c.sheet);
        EXPECT_EQ(AllCells(opened.table), c.cells) << c.fixture << " " << c.sheet;
    }
    // With an empty sheet name the first sheet is opened, and the result still lists every sheet
    // in workbook order, along with the name of the one read.
    const OpenedFile workbook = Open("import/retenciones.xlsx");
    EXPECT_EQ(workbook.sheets, (std::vector<std::string>{"Retenciones", "Notas"}));
    EXPECT_EQ(workbook.sheet, "Retenciones");
    EXPECT_EQ(Open("import/retenciones.ods", "Notas").sheet, "Notas");
}

TEST(OpenFile, CsvSeparatorAndQuotes) {
    struct Case {
        const char* what;
        std::string text;
        Rows cells;
    };
    // The separator is chosen from the header, counting only what lies outside quotes: in "a,b";c
    // the comma is text and ';' separates. In the doubled quotes case the second line holds two
    // quoted empty cells and gives no row, while the third keeps its empty first cell because d"
    // follows. The UTF-16 text needs its explicit length of 8, since its zero bytes would
    // otherwise end the string early.
    const std::vector<Case> cases = {
        {"comma", "a,b\n1,\"x,y\"\n", {{"a", "b"}, {"1", "x,y"}}},
        {"TAB, CR alone ends rows", "a\tb\r1\t2", {{"a", "b"}, {"1", "2"}}},
        {"semicolon wins over commas inside the header's quotes",
         "\"a,b\";c\n1;2",
         {{"a,b", "c"}, {"1", "2"}}},
        {"one column", "RifRetenido\nV1\n", {{"RifRetenido"}, {"V1"}}},
        {"blanks kept, empty cells at the left kept", " a ;b\n;x\n", {{" a ", "b"}, {"", "x"}}},
        {"text after a closing quote kept", "a;b\n\"x\"y;z\n", {{"a", "b"}, {"xy", "z"}}},
        {"doubled quotes, then cells read past them",
         "\"a\"\"b\";c\n\"\";\"\"\n\"\";\"d\"\"\"\ne;f",
         {{"a\"b", "c"}, {"", "d\""}, {"e", "f"}}},
        {"UTF-16 with its mark",
         std::string("\xFF\xFE"
                     "a\0;\0b\0",
                     8),
         {{"a", "b"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllCells(ReadWithholdings(c.text, FileFormat::Csv, "", "x.csv").table), c.cells) << c.what;
}

// Reading and then writing must lose nothing: cells, agent and period all feed the second file, so
// a difference in any of them shows in the bytes.
TEST(OpenFile, RelationFileRoundTripGivesTheSameBytes) {
    const std::string fixture = "ejemplo_retenciones_J123456789_201005.xml";
    const std::string bytes = ReadFixture(fixture);
    const OpenedFile opened = Open(fixture);
    EXPECT_TRUE(opened.relation);
    EXPECT_EQ(opened.rif_agente, "J123456789");
    EXPECT_EQ(opened.periodo, "201005");
    // The file holds the period as one text, 201005, while WriteRelation takes year and month
    // apart, here 2010 and 05. The assertion guards the dereferences that follow.
    const auto period = SplitPeriodo(opened.periodo);
    ASSERT_TRUE(period);
    StringSink again;
    WriteRelation(opened.table, opened.rif_agente, period->year, period->month, again);
    EXPECT_EQ(again.text, bytes);

    // Escaped texts come back as they were, so they are escaped again the same way.
    WithholdingsTable table;
    // The cells hold each character that tends to break XML, and one is a single blank, which a
    // reader that trims or skips white space would lose.
    table.PasteText("A\tB\tC\r\n<&>\"x\"\t \tz\r\n");
    StringSink first;
    WriteRelation(table, "J&1", "2026", "11", first);
    const OpenedFile reopened = ReadWithholdings(first.text, FileFormat::Relation, "", "x.xml");
    EXPECT_EQ(AllCells(reopened.table), (Rows{{"A", "B", "C"}, {"<&>\"x\"", " ", "z"}}));
    EXPECT_EQ(reopened.rif_agente, "J&1");
    // Comparing the two written texts, not only the cells, shows that escaping is stable: what was
    // unescaped on reading is escaped again in the same form.
    StringSink second;
    WriteRelation(reopened.table, reopened.rif_agente, "2026", "11", second);
    EXPECT_EQ(second.text, first.text);
}

// The first four digits are the year and the one or two left are the month, given as written:
// 20265 yields "5", not "05". No month at all, a third month digit or any character that is not a
// digit gives no value.
TEST(OpenFile, PeriodoSplitsOnlyWhenItIsAYearAndAMonth) {
    EXPECT_EQ(SplitPeriodo("202611")->month, "11");
    EXPECT_EQ(SplitPeriodo("202611")->year, "2026");
    EXPECT_EQ(SplitPeriodo("20265")->month, "5");
    for (const char* bad : {"", "2026", "2026111", "2026-1", "abcdef"})
        EXPECT_FALSE(SplitPeriodo(bad)) << bad;
}

TEST(OpenFile, FailuresSayWhatAndWhere) {
    struct Case {
        std::string fixture_or_text;
        // Given apart from the path, so that a file can be read as something it is not, such as an
        // .ods as .xlsx.
        FileFormat format;
        std::string sheet;
        // Each of these must occur in the message; the words around them are free to change.
        std::vector<std::string> fragments;
    };
    const std::vector<Case> cases = {
        {"import/cortado.xlsx", FileFormat::Xlsx, "", {"está dañado", "zip"}},
        {"import/datos_rotos.xlsx", FileFormat::Xlsx, "", {"está dañado", "zip"}},
        {"import/hoja_rota.xlsx", FileFormat::Xlsx, "", {"está dañado", "no es XML válido", "línea 1"}},
        {"import/cifrado.xlsx", FileFormat::Xlsx, "", {"contraseña"}},
        {"import/sin_resultados.xlsx", FileFormat::Xlsx, "", {"La celda B2", "fórmula sin su resultado"}},
        {"import/retenciones.xlsx",
         FileFormat::Xlsx,
         "Hoja3",
         {"ninguna hoja llamada «Hoja3»", "«Retenciones», «Notas»"}},
        {"import/retenciones.ods", FileFormat::Xlsx, "", {"no es un libro .xlsx válido"}},
        {"import/punto_y_coma.csv", FileFormat::Ods, "", {"no es un libro .ods"}},
        {"import/otro.xml", FileFormat::Relation, "", {"raíz es «factura»", "(línea 2)"}},
        {"import/mal_formado.xml", FileFormat::Relation, "", {"no es XML válido", "línea 4"}},
        {"import/punto_y_coma.csv", FileFormat::Csv, "Hoja1", {"Solo los libros"}},
    };
    for (const auto& c : cases) {
        try {
            ReadWithholdings(ReadFixture(c.fixture_or_text), c.format, c.sheet, c.fixture_or_text);
            // Reached only if nothing was thrown. ADD_FAILURE records the failure and lets the
            // loop go on to the remaining cases.
            ADD_FAILURE() << "no error for " << c.fixture_or_text;
        } catch (const UserError& e) {
            for (const auto& f : c.fragments)
                EXPECT_NE(std::string(e.what()).find(f), std::string::npos) << e.what() << "\nlacks: " << f;
        }
    }
    // The line reported is the one where the quote opens, here the second, though the missing end
    // is noticed only at the end of the text.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"a;b\n\"x;y\n", "comilla abierta en la línea 2"},
    };
    const std::vector<std::pair<std::string, std::string>> relations = {
        {"<RelacionRetencionesISLR><Otro/></RelacionRetencionesISLR>",
         "«Otro» donde se espera «DetalleRetencion»"},
        {"<RelacionRetencionesISLR>\n<DetalleRetencion><A>1</A><B>2</B></DetalleRetencion>\n"
         "<DetalleRetencion><A>1</A><C>2</C></DetalleRetencion></RelacionRetencionesISLR>",
         "número 2 tiene «C» (línea 3), donde el primero tiene «B»"},
        {"<RelacionRetencionesISLR><DetalleRetencion><A>1</A><B>2</B></DetalleRetencion>"
         "<DetalleRetencion><A>1</A></DetalleRetencion></RelacionRetencionesISLR>",
         "tiene menos elementos"},
        {"<RelacionRetencionesISLR><DetalleRetencion><A><B/></A></DetalleRetencion></"
         "RelacionRetencionesISLR>",
         "«A» contiene otro elemento, «B»"},
        {"<RelacionRetencionesISLR><DetalleRetencion><A>a & "
         "b</A></DetalleRetencion></RelacionRetencionesISLR>",
         "&amp;"},
        {"", "está vacío"},
    };
    for (const auto& [text, fragment] : texts) {
        try {
            ReadWithholdings(text, FileFormat::Csv, "", "x.csv");
            ADD_FAILURE() << "no error for " << text;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
    for (const auto& [text, fragment] : relations) {
        try {
            ReadWithholdings(text, FileFormat::Relation, "", "x.xml");
            ADD_FAILURE() << "no error for " << text;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
}

// Case does not matter, and only a dot inside the last path component counts: the one in /a.xlsx/
// belongs to a folder, and a name that is just .csv has no extension.
TEST(OpenFile, FormatFromExtensionOrName) {
    EXPECT_EQ(FormatOfPath("/a.b/LIBRO.XLSM"), FileFormat::Xlsx);
    EXPECT_EQ(FormatOfPath("x.ods"), FileFormat::Ods);
    EXPECT_EQ(FormatOfPath("x.tsv"), FileFormat::Text);
    EXPECT_EQ(FormatOfPath("x.Xml"), FileFormat::Relation);
    EXPECT_FALSE(FormatOfPath("/a.xlsx/sin_extension"));
    EXPECT_FALSE(FormatOfPath(".csv"));
    EXPECT_FALSE(FormatOfPath("x.xls"));
    EXPECT_EQ(FormatOfName("CSV"), FileFormat::Csv);
    EXPECT_FALSE(FormatOfName("pdf"));
}

TEST(CellText, NumbersAndDates) {
    // Values are rounded to 15 significant digits and written without an exponent. So
    // 1234.4999999999998 becomes 1234.5, and 123456789012345.6, which has 16 digits, becomes
    // 123456789012346. Negative zero loses its sign.
    const std::vector<std::pair<double, std::string>> numbers = {
        {1234.5, "1234.5"},
        {1234.4999999999998, "1234.5"},
        {0.1 + 0.2, "0.3"},
        {-0.5, "-0.5"},
        {1e-7, "0.0000001"},
        {1e20, "100000000000000000000"},
        {123456789012345.6, "123456789012346"},
        {12345678901234567890.0, "12345678901234600000"},  // Windows' printf rounds this one down
        {0.0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {46329, "46329"},
    };
    for (const auto& [value, text] : numbers) EXPECT_EQ(NumberText(value), text) << value;
    // The serial is a plain count of days from the date given, with any fraction dropped. From
    // 30/12/1899, 2 days reach 01/01/1900, 33 reach 01/02/1900 and 59 reach 27/02/1900; a serial
    // of 0 is the starting date itself.
    EXPECT_EQ(SerialDateText(46329, 1899, 12, 30), "03/11/2026");
    EXPECT_EQ(SerialDateText(46329.75, 1899, 12, 30), "03/11/2026");  // the time of day is not a day
    EXPECT_EQ(SerialDateText(59, 1899, 12, 30), "27/02/1900");
    EXPECT_EQ(SerialDateText(0, 1904, 1, 1), "01/01/1904");

    struct Format {
        const char* code;
        bool date;
        int zero_pad;
    };
    // A 'd' makes a date only as a live format letter, not inside quotes or after a backslash, and
    // a duration such as [h]:mm:ss is no date either. A code made only of zeros pads to their
    // count, but one with a second section after ';' pads nothing.
    for (const Format& f : std::vector<Format>{{"dd/mm/yyyy", true, 0},
                                               {"[$-F800]dddd, mmmm dd, yyyy", true, 0},
                                               {"General", false, 0},
                                               {"#,##0.00 \"days\"", false, 0},
                                               {"0.00\\d", false, 0},
                                               {"[h]:mm:ss", false, 0},
                                               {"000", false, 3},
                                               {"00000000", false, 8},
                                               {"0", false, 1},
                                               {"000;-000", false, 0}}) {
        const NumberFormatKind kind = KindOfFormatCode(f.code);
        EXPECT_EQ(kind.date, f.date) << f.code;
        EXPECT_EQ(kind.zero_pad, f.zero_pad) << f.code;
    }
    // Row and column count from zero, row first. Column 25 is Z and 26 is AA, so 27 is AB, and row
    // 9 is shown as 10.
    EXPECT_EQ(CellName(0, 0), "A1");
    EXPECT_EQ(CellName(9, 27), "AB10");
}

}  // namespace
