/*
 * Runs the morvak-libros program on purchase and sales books for 2026 and judges it from outside,
 * by its exit status, its two output streams and the files it leaves. The input comes from a
 * fixture named on the command line or from text passed as standard input. The shared arguments
 * fix the company and the month, and a test adds its own options behind them. Expected amounts are
 * in Spanish notation, with a point for thousands and a comma for decimals, while the rows fed in
 * mostly use a decimal point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/comprobantes/PdfText.h"
#include "tests/tools/ProgramTest.h"

namespace {

class MorvakLibrosTest : public ProgramTest {
  protected:
    MorvakLibrosTest() : ProgramTest("morvak-libros") {}
};

const std::vector<std::string> kNovember = {"--rif", "J308554839", "--mes", "11", "--ano", "2026"};

// The list is taken by value, so the shared constant stays as it is for the next run. The added
// arguments go last and in order, which keeps each option next to its value.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(MorvakLibrosTest, ABookGivesItsSummary) {
    Outcome r = Run(With(kNovember, {"--compras", FixturePath("libro_compras_202611.txt").string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    // The tax column follows from the base: 2.050,00 at 16 % is 328,00. Tabs and line ends are
    // part of the expected text, so the column layout is checked too.
    EXPECT_TRUE(Has(r.out,
                    "Compras nacionales\tBase o monto\tImpuesto\n"
                    "Gravadas por alícuota general (16 %)\t2.050,00\t328,00\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "Importaciones\tBase o monto\tImpuesto\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "Total de compras y crédito fiscal\t13.128,00\t1.780,00\n")) << r.out;
    // Standard error is compared whole, so one unexpected finding about the fixture fails the
    // test, not just a wrong total.
    EXPECT_EQ(
        r.err,
        "morvak-libros: 11 líneas · Base imponible: 9.450,00 · Crédito fiscal: 1.780,00 · IVA retenido: "
        "729,00 · sin errores ni avisos\n");

    // A month without records: the empty book's summary, from standard input.
    r = Run(With(kNovember, {"--ventas"}), "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Total de ventas y débito fiscal\t0,00\t0,00\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "Ventas a no contribuyentes")) << r.out;
}

TEST_F(MorvakLibrosTest, ReviewOptionsDecideTheStatus) {
    // The only row carries two findings: its base is written with a thousands separator, and its
    // credit of 170.00 is not 16 % of 1100.00, which is 176.00.
    const std::string book =
        "FechaDocumento\tTipoDocumento\tRifProveedor\tNombreProveedor\tNumeroDocumento\tNumeroControl\tMontoT"
        "otal\t"
        "BaseImponible\tAlicuota\tCreditoFiscal\n"
        "03/11/2026\t01\tV114702834\tFerretería\tA-1\t00-1\t1276.00\t1.100,00\t16\t170.00\n";
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string in_err;
    };
    // The same book gives each status: reported but accepted (0), refused by --revisar or
    // --estricto (3), and a faulty command line (2). With --corregir the errors are gone before
    // --estricto looks, so the status is 0 again.
    const std::vector<Case> cases = {
        {{},
         0,
         "morvak-libros: error: fila 2, CreditoFiscal «170.00»: El crédito fiscal debe ser la base imponible "
         "por la alícuota, al céntimo (176.00); corrección: 176.00"},
        {{"--revisar"}, 3, "1 línea · Base imponible: 1.100,00"},
        {{"--estricto"}, 3, "no se escribió ningún archivo"},
        {{"--corregir", "--estricto"}, 0, "corregido: fila 2, BaseImponible «1.100,00» → 1100.00"},
        {{"--mes"}, 2, "Falta el valor de la opción --mes"},
    };
    for (const Case& c : cases) {
        // The last case's option ends the line, without its value.
        const Outcome r = Run(With(With(kNovember, {"--compras"}), c.options), book);
        EXPECT_EQ(r.status, c.status) << c.in_err << "\n" << r.err;
        EXPECT_TRUE(Has(r.err, c.in_err)) << r.err;
    }
}

TEST_F(MorvakLibrosTest, TheFortnightsFillThePurchases) {
    // The first purchase, A-1001, has its retention in Q1: 75 % of the 176.00 of tax, 132.00. The
    // second, ND-3, has none, and Q2 holds a retention for a document, Z-1, that the book lacks.
    const std::string book =
        "FechaDocumento\tTipoDocumento\tRifProveedor\tNombreProveedor\tNumeroDocumento\tNumeroControl\tMontoT"
        "otal\t"
        "BaseImponible\tAlicuota\n"
        "03/11/2026\t01\tV114702834\tFerretería\tA-1001\t00-1\t1276.00\t1100.00\t16\n"
        "21/11/2026\t02\tJ401234569\tAlfa\tND-3\t00-4\t58.00\t50.00\t16\n";
    const std::string q1 = Path("Q1.TXT"), q2 = Path("Q2.TXT");
    WriteFile(q1,
              "J308554839\t202611\t2026-11-03\tC\t01\tV114702834\tA-1001\t00-1\t1276.00\t1100.00\t132.00\t0\t"
              "20261100000001\t0.00\t16.00\t0\r\n");
    WriteFile(q2,
              "J308554839\t202611\t2026-11-22\tC\t01\tJ298765437\tZ-1\t00-9\t11.60\t10.00\t1.20\t0\t"
              "20261100000002\t0.00\t16.00\t0\r\n");
    Outcome r = Run(With(kNovember, {"--compras", "--retenciones", q1, "--retenciones", q2}), book);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(
        Has(r.err, "línea 1: la retención del documento Z-1 de J-29876543-7 no tiene compra en el libro."))
        << r.err;
    EXPECT_TRUE(Has(r.err, "aviso: fila 3: la compra no tiene retención en ninguna quincena.")) << r.err;
    // Only the matched 132,00 is totalled; the 1.20 of Z-1 stays out.
    EXPECT_TRUE(Has(r.out, "IVA retenido a proveedores\t\t132,00\n")) << r.out;

    // Another month's file stops everything.
    r = Run({"--compras", "--rif", "J308554839", "--mes", "12", "--ano", "2026", "--retenciones", q1}, book);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "es del período 202611, no del mes del libro (202612)")) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(MorvakLibrosTest, TheSummaryForTheReturn) {
    const Outcome r = Run(With(kNovember, {"--resumen", "--excedente", "500", "--retenciones-anteriores",
                                           "100,00", FixturePath("libro_compras_202611.txt").string(),
                                           FixturePath("libro_ventas_202611.txt").string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    // The figures chain: 3.202,00 less 1.780,00 less the 500,00 carried over leaves 922,00.
    // Retentions cover all of it and 378,00 remains for the next month, so nothing is payable.
    for (const char* line :
         {"Total débitos fiscales\t\t3.202,00\n", "Total créditos fiscales del mes\t\t1.780,00\n",
          "Excedente de crédito fiscal del mes anterior\t\t500,00\n",
          "Total cuota tributaria del período\t\t922,00\n",
          "Retenciones por descontar en el mes siguiente\t\t378,00\n", "Total a pagar\t\t0,00\n"})
        EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
    // Each book's review, named.
    EXPECT_TRUE(Has(r.err, "morvak-libros: Libro de Ventas:\nmorvak-libros: aviso: fila 5, FechaComprobante"))
        << r.err;
}

TEST_F(MorvakLibrosTest, TheWorkbookAndThePrintedBook) {
    const std::string xlsx = Path("LIBRO_COMPRAS.xlsx"), pdf = Path("LIBRO_COMPRAS.pdf");
    WriteFile(xlsx, std::string(5000, 'x'));  // an old file is replaced whole
    Outcome r = Run(With(kNovember, {"--compras", "-o", xlsx, "--pdf", pdf,
                                     FixturePath("libro_compras_202611.txt").string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // With output files named, a book without findings is silent on both streams; the first test
    // gets a summary line for the same fixture.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"LIBRO_COMPRAS.pdf", "LIBRO_COMPRAS.xlsx"}));
    const std::string text = PdfText(ReadFile(pdf), Path("scratch"));
    for (const char* part : {"Libro de Compras", "J-30855483-9", "Noviembre 2026", "Folio 1 de",
                             "Ferretería Núñez", "Compras nacionales", "Importaciones",
                             "Total de compras y crédito fiscal", "13.128,00", "1.780,00"})
        EXPECT_TRUE(Has(text, part)) << part << "\n" << text;
    const std::string workbook = ReadFile(xlsx);
    // An .xlsx file is a ZIP archive, which begins with PK, so this also shows that the old filler
    // is gone.
    EXPECT_EQ(workbook.substr(0, 2), "PK");

    // With --estricto and an error nothing is written, the old files stay.
    r = Run(With(kNovember, {"--compras", "--estricto", "-o", xlsx, "--pdf", pdf}),
            "FechaDocumento\tTipoDocumento\n01/12/2026\t01\n");
    // The input has a December date in a November book and lacks most columns. Both targets exist
    // from the run above, and the workbook is compared byte for byte.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ReadFile(xlsx), workbook);
}

}  // namespace
