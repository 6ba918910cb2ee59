#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "importar/OpenFile.h"
#include "tests/Sanitized.h"
#include "tests/TableCells.h"
#include "tests/TestFiles.h"
#include "tests/ZipArchive.h"

#if defined(__linux__)
#include <sys/resource.h>
#endif

// Workbooks that were once read wrong without a word, refused though common tools write them, or
// built to take a reader's memory or time; each small fixture holds one trait
// (scripts/make-import-fixtures), the large ones are built here.

namespace {

OpenedFile Open(const std::string& fixture, FileFormat format) {
    return ReadWithholdings(ReadFixture(fixture), format, "", fixture);
}

std::string FailureOf(const std::string& bytes, FileFormat format, const std::string& name) {
    try {
        ReadWithholdings(bytes, format, "", name);
    } catch (const UserError& e) {
        return e.what();
    }
    return "(no error)";
}

// The rows every producer below was given (scripts/make-import-fixtures --productores).
const Rows kProducerRows = {
    {"RifRetenido", "NumeroFactura", "FechaOperacion", "CodigoConcepto", "MontoOperacion"},
    {"V114702834", "00012345", "03/11/2026", "002", "1234.5"},
    {"J308554839", "A-0099", "30/11/2026", "053", "0.1"},
};

const Rows kSharedTexts = {{"antes", "", "東京", "linea1\r", "A_x0031_B", "monto 1"}};

TEST(WorkbookTraits, EachTraitGivesTheWrittenCells) {
    struct Case {
        std::string fixture;
        FileFormat format;
        Rows cells;
    };
    const std::vector<Case> cases = {
        // A date's format in the styles part's last cell format, whatever the part's length.
        {"import/estilos_812.xlsx", FileFormat::Xlsx, {{"03/11/2026"}}},
        {"import/estilos_1029.xlsx", FileFormat::Xlsx, {{"03/11/2026"}}},
        // Day numbers counted from 1904.
        {"import/fechas_1904.xlsx", FileFormat::Xlsx, {{"03/11/2026"}}},
        // An empty shared text, a phonetic reading, _xHHHH_ escapes, runs of formatting.
        {"import/textos_compartidos.xlsx", FileFormat::Xlsx, kSharedTexts},
        {"import/zip64.xlsx", FileFormat::Xlsx, kSharedTexts},
        // Inline texts: escapes, runs, a reading, an empty one.
        {"import/en_linea_escapes.xlsx", FileFormat::Xlsx, {{"V114", "ab", "", "fin"}}},
        // Absolute part names, for the sheet, the shared texts and the styles alike.
        {"import/rutas_absolutas_compartidas.xlsx", FileFormat::Xlsx, {{"compartido", "03/11/2026"}}},
        {"import/textos_en_linea.xlsx", FileFormat::Xlsx, {{"RifRetenido"}}},
        {"import/rutas_absolutas.xlsx", FileFormat::Xlsx, {{"RifRetenido"}}},
        {"import/revisiones.xlsx", FileFormat::Xlsx, {{"1"}}},
        // A row with content repeated: each repetition is a withholding.
        {"import/filas_repetidas.ods",
         FileFormat::Ods,
         {{"RifRetenido", ""}, {"V1", ""}, {"V1", ""}, {"V1", ""}, {"J2", ""}, {"x", "x"}}},
        // A formula whose stored result is text.
        {"import/formula_texto.ods", FileFormat::Ods, {{"V1", "2"}}},
        // What libraries and programs write: openpyxl (absolute part names, inline texts),
        // xlsxwriter (also in its constant-memory mode, with inline texts, and with 1904 dates),
        // Gnumeric.
        {"import/productores/openpyxl.xlsx", FileFormat::Xlsx, kProducerRows},
        {"import/productores/xlsxwriter.xlsx", FileFormat::Xlsx, kProducerRows},
        {"import/productores/xlsxwriter_memoria_constante.xlsx", FileFormat::Xlsx, kProducerRows},
        {"import/productores/xlsxwriter_1904.xlsx", FileFormat::Xlsx, kProducerRows},
        {"import/productores/gnumeric.xlsx", FileFormat::Xlsx, kProducerRows},
        // .ods number formats are not read: the codes lose their padding, as in retenciones.ods.
        {"import/productores/gnumeric.ods",
         FileFormat::Ods,
         {kProducerRows[0],
          {"V114702834", "00012345", "03/11/2026", "2", "1234.5"},
          {"J308554839", "A-0099", "30/11/2026", "53", "0.1"}}},
    };
    for (const auto& c : cases) {
        Rows cells;
        std::string failure;
        testing::internal::CaptureStdout();
        try {
            cells = AllCells(Open(c.fixture, c.format).table);
        } catch (const UserError& e) {
            failure = e.what();
        }
        // Nothing but the relation may reach standard output (the command line writes it there).
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.fixture;
        EXPECT_EQ(failure, "") << c.fixture;
        EXPECT_EQ(cells, c.cells) << c.fixture;
    }
}

TEST(WorkbookTraits, WhatCannotBeReadRightIsRefusedInPlainWords) {
    struct Case {
        std::string fixture;
        FileFormat format;
        std::vector<std::string> fragments;
    };
    const std::vector<Case> cases = {
        {"import/sin_hoja.xlsx", FileFormat::Xlsx, {"no contiene su hoja «Hoja1»"}},
        // An .xls workbook whatever name or format it is given.
        {"import/antiguo.xls", FileFormat::Xlsx, {"es un libro .xls", "guárdelo como libro .xlsx"}},
        {"import/antiguo.xls", FileFormat::Ods, {"es un libro .xls"}},
        {"import/antiguo.xls", FileFormat::Csv, {"es un libro .xls"}},
        {"import/antiguo.xls", FileFormat::Text, {"es un libro .xls"}},
        {"import/antiguo.xls", FileFormat::Relation, {"es un libro .xls"}},
        {"import/cifrado.xlsx", FileFormat::Csv, {"contraseña"}},
        // Past a sheet's last row or column: refused, not padded.
        {"import/fila_lejana.xlsx", FileFormat::Xlsx, {"más allá de la fila 1.048.576 o de la columna XFD"}},
        {"import/columna_lejana.xlsx",
         FileFormat::Xlsx,
         {"más allá de la fila 1.048.576 o de la columna XFD"}},
        {"import/filas_sin_fin.ods", FileFormat::Ods, {"más allá de la fila 1.048.576"}},
        // Entities, whose expansion takes minutes: no part of a workbook declares them.
        {"import/entidades.xlsx", FileFormat::Xlsx, {"<!DOCTYPE>"}},
        // Longer than a spreadsheet's cell: quoted only by its start.
        {"import/celda_larga.xlsx",
         FileFormat::Xlsx,
         {"La celda A1", "más de 32.767 caracteres", "«V123456789V"}},
    };
    for (const auto& c : cases) {
        const std::string message = FailureOf(ReadFixture(c.fixture), c.format, c.fixture);
        for (const auto& f : c.fragments)
            EXPECT_NE(message.find(f), std::string::npos) << message << "\nlacks: " << f;
        EXPECT_LT(message.size(), 600u) << c.fixture;
    }
    // The same limits on a relation file and a CSV file.
    const std::string entities =
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<RelacionRetencionesISLR RifAgente=\"&b;&b;&b;\" Periodo=\"202611\"/>";
    EXPECT_NE(FailureOf(entities, FileFormat::Relation, "r.xml").find("<!DOCTYPE>"), std::string::npos);
    const std::string long_cell = "RifRetenido;Nota\nV1;" + std::string(40000, 'x') + "\n";
    const std::string message = FailureOf(long_cell, FileFormat::Csv, "x.csv");
    EXPECT_NE(message.find("Una celda de la línea 2 de x.csv tiene más de 32.767 caracteres"),
              std::string::npos)
        << message;
    EXPECT_LT(message.size(), 400u);
}

const std::string kOdsHead =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
    "<table:table table:name=\"H\">";
const std::string kOdsTail = "</table:table></office:spreadsheet></office:body></office:document-content>";

std::vector<ZipEntry> Xlsx(ZipEntry sheet) {
    sheet.name = "xl/worksheets/sheet1.xml";
    return {{"_rels/.rels",
             "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
             "</Relationships>",
             "", ""},
            {"xl/workbook.xml",
             "<workbook><sheets><sheet name=\"H\" r:id=\"r1\" xmlns:r=\"r\"/></sheets></workbook>", "", ""},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships><Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "</Relationships>",
             "", ""},
            sheet};
}

// Rows 1 to rows, each with one cell in the last column.
std::string FarCells(int rows) {
    std::string xml;
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\"><c r=\"XFD" + n + "\"><v>1</v></c></row>";
    }
    return xml;
}

// Files made to take gigabytes or minutes end in the program's own message, read in a child
// process that may not use more than 1 GB of memory. Their time is measured in bench/, not here.
TEST(WorkbookTraitsDeathTest, HostileFilesEndInTheirMessageUnder1GB) {
#if !defined(__linux__)
    GTEST_SKIP() << "the memory cap uses setrlimit";
#else
    if (kSanitized) GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
    struct Case {
        const char* what;
        std::string bytes;
        FileFormat format;
        const char* message;  // a regular expression
    };
    const std::string row =
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>V1</text:p>"
        "</table:table-cell></table:table-row>";
    const std::vector<Case> cases = {
        {"an .ods whose content inflates to 160 MB",
         Zip({{"content.xml", kOdsHead, std::string(1 << 20, ' '), kOdsTail, 160}}), FileFormat::Ods,
         "al descomprimir su contenido se pasó de 128 MB"},
        {"an .ods of a cell repeated 16,384 times in 100,000 rows",
         Zip({{"content.xml", kOdsHead + "<table:table-row table:number-rows-repeated=\"100000\">",
               "<table:table-cell table:number-columns-repeated=\"16384\" office:value-type=\"string\">"
               "<text:p>V1</text:p></table:table-cell>",
               "</table:table-row>" + kOdsTail}}),
         FileFormat::Ods, "más de 50 millones de celdas"},
        {"an .ods of a million rows each a few bytes",
         Zip({{"content.xml", kOdsHead, row, kOdsTail, 1100000}}), FileFormat::Ods,
         "más allá de la fila 1.048.576"},
        // Found by fuzz_ods: liborcus allocated the 800 MB the directory declared for a part.
        {"an .ods whose zip directory declares 800 MB for its content",
         ReadFile(std::string(MORVAK_FUZZ_DIR) + "/regressions/ods/declared_size_800mb"), FileFormat::Ods,
         "está dañado"},
        // Also fuzz_ods: an end record counting no entries before a directory whose entry declares
        // 2.9 GB; liborcus walked the directory and allocated it.
        {"an .ods whose end record hides its directory's entries",
         ReadFile(std::string(MORVAK_FUZZ_DIR) + "/regressions/ods/directory_count_zero"), FileFormat::Ods,
         "está dañado"},
        {"an .xlsx sheet that declares 600 MB",
         Zip(Xlsx({"", "<worksheet><sheetData>", std::string(1 << 20, ' '), "</sheetData></worksheet>", 1,
                   600u << 20})),
         FileFormat::Xlsx, "se pasó de 512 MB"},
        {"an .xlsx sheet that declares 1 KB and inflates to 256 MB",
         Zip(Xlsx({"", "<worksheet><sheetData>", std::string(1 << 20, ' '), "</sheetData></worksheet>", 256,
                   1024})),
         FileFormat::Xlsx, "está dañado"},
        {"an .xlsx cell far to the right in each of a million rows",
         Zip(Xlsx({"", "<worksheet><sheetData>" + FarCells(100000), "", "</sheetData></worksheet>"})),
         FileFormat::Xlsx, "más de 50 millones de celdas"},
    };
    for (const auto& c : cases) {
        auto read_capped = [&c] {
            rlimit cap{};
            cap.rlim_cur = cap.rlim_max = rlim_t{1} << 30;
            setrlimit(RLIMIT_AS, &cap);
            std::fputs(FailureOf(c.bytes, c.format, "x").c_str(), stderr);
            std::exit(0);
        };
        EXPECT_EXIT(read_capped(), testing::ExitedWithCode(0), c.message) << c.what;
    }
#endif
}

}  // namespace
