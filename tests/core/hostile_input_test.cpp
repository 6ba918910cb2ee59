// Inputs no spreadsheet or editor produces on purpose: huge lines, floods of TABs or "=", NUL bytes.
// Each must give a result or a Spanish error, never a crash. Sizes here are kept small enough for
// every run; bench/hostile_inputs runs the 100 MB and 50 MB versions and measures their memory.
#include <gtest/gtest.h>

#include <string>

#include "common/UserError.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsPages.h"
#include "retenciones/RelationFile.h"
#include "tabla/WithholdingsTable.h"
#include "tests/UserErrors.h"
#include "tests/XmlJudge.h"

namespace {

std::string Export(const WithholdingsTable& table) {
    StringSink sink;
    WriteRelation(table, "J1", "2024", "01", sink);
    return sink.text;
}

std::string ExportError(const WithholdingsTable& table) {
    return ErrorOf([&] { Export(table); });
}

TEST(HostileInput, OneHugeLineIsOneCell) {
    const std::string huge(4 << 20, 'x');
    WithholdingsTable table;
    table.PasteText(huge);  // one line: a header row only, which is never written
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Cell(0, 0).size(), huge.size());
    ExpectWellFormedRelation(Export(table), 0);

    table.PasteText("Dato\r\n" + huge + "\r\n");
    const ParsedRelation parsed = ExpectWellFormedRelation(Export(table), 1);
    ASSERT_EQ(parsed.details.size(), 1u);
    EXPECT_EQ(parsed.details[0][0].second, huge);
}

TEST(HostileInput, AMillionTabsOnOneLine) {
    const std::string tabs(1000000, '\t');
    WithholdingsTable table;
    table.PasteText("A" + tabs + "B");
    EXPECT_EQ(table.ColCount(), 1000001);
    ExpectWellFormedRelation(Export(table), 0);  // no data row: the empty header cells are never written

    table.PasteText("A" + tabs + "B\r\nx\r\n");
    EXPECT_NE(ExportError(table).find("El encabezado de la columna 2 (fila 1) está vacío"),
              std::string::npos);

    // Trailing TABs are blanks at the line's end: they make no cells.
    table.PasteText("A\r\nx" + tabs + "\r\n");
    EXPECT_EQ(table.ColCount(), 1);
    ExpectWellFormedRelation(Export(table), 1);
}

TEST(HostileInput, NulBytesAreRefusedWithTheirPlace) {
    WithholdingsTable table;
    table.PasteText(std::string("A\tB\r\n1\tx\0y\r\n", 12));
    EXPECT_EQ(table.Cell(1, 1), std::string_view("x\0y", 3));  // kept in its cell, not cut
    const std::string message = ExportError(table);
    EXPECT_NE(message.find("fila 2, columna 2"), std::string::npos) << message;
    EXPECT_NE(message.find("U+0000"), std::string::npos) << message;

    table.PasteText(std::string("A\0B\r\nx\r\n", 8));
    EXPECT_NE(ExportError(table).find("no es un nombre de elemento XML"), std::string::npos);

    table.PasteText(std::string(100000, '\0'));  // all blanks: no row at all
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Cell(0, 0), "");
}

TEST(HostileInput, SettingsLineOfTenThousandEqualsSigns) {
    const std::string equals(10000, '=');
    MemorySettingsPages pages;
    LoadConfigurationText("empresa000_nombre" + equals + "\r\n" + equals + "\r\nempresa000_rif=" + equals,
                          pages);
    ASSERT_EQ(pages.CompanyCount(), 1);
    // Only the first "=" separates: the rest is the value, whole.
    EXPECT_EQ(pages.CompanyPage(0).Text(kFieldNombre), equals.substr(1));
    EXPECT_EQ(pages.CompanyPage(0).Text(kFieldRif), equals);

    MemorySettingsPages again;
    LoadConfigurationText(SaveConfigurationBytes(pages), again);
    EXPECT_EQ(again.CompanyPage(0).Text(kFieldNombre), equals.substr(1));
    EXPECT_EQ(again.CompanyPage(0).Text(kFieldRif), equals);
}

TEST(HostileInput, LargeSettingsFiles) {
    // Many megabytes in one line, and many thousands of lines that are not settings.
    MemorySettingsPages pages;
    const std::string value(4 << 20, '\xF1');  // code page 1252 ñ, two bytes each in UTF-8
    LoadConfigurationText("generales_General=" + value + "\r\n", pages);
    EXPECT_EQ(pages.GeneralPage().Text(kFieldGeneral).size(), 2 * value.size());
    EXPECT_EQ(SaveConfigurationBytes(pages), "generales_General=" + value + "\r\n");

    std::string noise;
    for (int i = 0; i < 200000; ++i) noise += "ruido" + std::to_string(i) + "\n";
    MemorySettingsPages noisy;
    LoadConfigurationText(noise + "empresa000_codigo=C\n", noisy);
    ASSERT_EQ(noisy.CompanyCount(), 1);
    EXPECT_EQ(noisy.CompanyPage(0).Caption(), "C");
}

}  // namespace
