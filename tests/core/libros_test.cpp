/*
 * Exercises the review and the totals of the monthly purchases and sales books. Each test gets a
 * table from a fixture or from cells written here, passes it with the book's kind and month to
 * ReviewLibro or LibroTotals, and compares the findings or amounts that come back.
 * ApplyLibroCorrections closes the loop by writing a review's corrections into the table, which is
 * then reviewed again. SummarizeReturn takes the totals of both books, so its expected figures
 * rest on those of the two monthly tests, and a changed fixture moves all of them. Cell positions
 * are given as column, then row, both from 0, with the header at row 0.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "libros/LibroReview.h"
#include "libros/LibroTotals.h"
#include "tests/IvaSheet.h"
#include "tests/TestFiles.h"

namespace {

using iva_sheet::Cells;
using iva_sheet::Table;

// Both constants name November 2026, the month of the fixtures and of the two good lines below.
// Dates in the rule cases are early, late or in another month relative to it, so a change here
// changes what many cases mean.
const LibroTexts kComprasNov{BookKind::kCompras, "J308554839", "2026", "11"};
const LibroTexts kVentasNov{BookKind::kVentas, "J308554839", "2026", "11"};

// The fixture's text enters through PasteText, and the table is returned by value, so a test can
// change its own without affecting another.
WithholdingsTable Fixture(const char* name) {
    WithholdingsTable table;
    table.PasteText(ReadFixture(name));
    return table;
}

// Writes one line of text per finding, in the review's order. Besides explaining failures, the
// result is searched by HeaderFindings, so a change in how the message is joined in here can break
// that test.
std::string Findings(const WithholdingsTable& table, const LibroReview& review) {
    std::string out;
    for (std::size_t i = 0; i < review.Count(); ++i) {
        const FindingText f = review.Describe(table, i);
        out += "fila " + std::to_string(f.row) + " " + f.column + ": " + f.message + "\n";
    }
    return out;
}

TEST(LibroColumns, MatchedByNameInEitherBook) {
    const WithholdingsTable table =
        Table({{"Alicuota", "RifCliente", "x", "RifProveedor", "Alicuota", "CreditoFiscal"}});
    // The same header is matched once for each book, which shows that the book's kind decides
    // which names count: RifProveedor at 3 is the counterparty for purchases, RifCliente at 1 for
    // sales. The unknown "x" still takes up position 2.
    const LibroColumns compras = MatchLibroColumns(table, BookKind::kCompras);
    EXPECT_EQ(compras[LibroColumn::kAlicuota], 0);  // the first of a repeated name
    EXPECT_EQ(compras[LibroColumn::kRifContraparte], 3);
    EXPECT_EQ(compras[LibroColumn::kImpuesto], 5);
    EXPECT_FALSE(compras.Has(LibroColumn::kNumeroInicial));
    const LibroColumns ventas = MatchLibroColumns(table, BookKind::kVentas);
    EXPECT_EQ(ventas[LibroColumn::kRifContraparte], 1);
    EXPECT_FALSE(ventas.Has(LibroColumn::kImpuesto));  // CreditoFiscal is the purchases' name

    // Each book's own columns, and those it may leave out.
    struct Case {
        BookKind kind;
        LibroColumn column;
        const char* name;
        bool optional;
    };
    // An empty name means that the book has no such column, and IsOptionalColumn must then still
    // answer true; otherwise a book could be asked for a column it cannot have.
    const std::vector<Case> cases = {
        {BookKind::kCompras, LibroColumn::kNombreContraparte, "NombreProveedor", false},
        {BookKind::kVentas, LibroColumn::kNombreContraparte, "NombreCliente", false},
        {BookKind::kCompras, LibroColumn::kNumeroPlanilla, "NumeroPlanilla", true},
        {BookKind::kVentas, LibroColumn::kNumeroPlanilla, "", true},
        {BookKind::kVentas, LibroColumn::kValorFob, "ValorFOB", true},
        {BookKind::kCompras, LibroColumn::kMontoSinDerecho, "MontoSinDerecho", true},
        {BookKind::kVentas, LibroColumn::kMontoSinDerecho, "", true},
        {BookKind::kVentas, LibroColumn::kImpuesto, "DebitoFiscal", true},
        {BookKind::kCompras, LibroColumn::kBaseImponible, "BaseImponible", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LibroColumnName(c.kind, c.column), c.name);
        EXPECT_EQ(IsOptionalColumn(c.kind, c.column), c.optional) << c.name;
        // The way back from name to column is tried only for real names. Two sales columns here,
        // kNumeroPlanilla and kMontoSinDerecho, share the empty name, so it could not lead back to
        // a single column.
        if (*c.name) {
            EXPECT_EQ(LibroColumnNamed(c.kind, c.name), c.column);
        }
    }
}

TEST(LibroReview, TheMonthsFixturesAreClean) {
    const WithholdingsTable compras = Fixture("libro_compras_202611.txt");
    const LibroReview review = ReviewLibro(compras, kComprasNov);
    EXPECT_EQ(review.Count(), 0u) << Findings(compras, review);
    // The sales book's one aviso: a customer's certificate received in December.
    const WithholdingsTable ventas = Fixture("libro_ventas_202611.txt");
    const LibroReview sales = ReviewLibro(ventas, kVentasNov);
    // Must be an ASSERT: the lines below read finding 0, which has to exist.
    ASSERT_EQ(sales.Count(), 1u) << Findings(ventas, sales);
    EXPECT_EQ(sales.CodeAt(0), LibroCode::kCertificateOtherMonth);
    EXPECT_EQ(sales.KindAt(0), FindingKind::kAviso);
    EXPECT_EQ(sales.Describe(ventas, 0).row, 5);
}

TEST(LibroReview, HeaderFindings) {
    // Each header cell after the first two plays a part: RifCliente belongs to the other book,
    // "rif proveedor" is a near miss in case and spacing, Nada is unknown, and the second
    // TipoDocumento repeats column 1. The data line is almost empty, so it brings findings of its
    // own; the test therefore searches for texts and does not count.
    const WithholdingsTable table =
        Table({{"FechaDocumento", "TipoDocumento", "RifCliente", "rif proveedor", "Nada", "TipoDocumento"},
               {"03/11/2026", "01", "", "", "", ""}});
    const LibroReview review = ReviewLibro(table, kComprasNov);
    const std::string all = Findings(table, review);
    EXPECT_NE(all.find("RifCliente» es del Libro de Ventas"), std::string::npos) << all;
    EXPECT_NE(all.find("¿quiso decir RifProveedor?"), std::string::npos) << all;
    EXPECT_NE(all.find("La columna TipoDocumento ya está antes"), std::string::npos) << all;
    for (const char* missing :
         {"NombreProveedor", "NumeroDocumento", "NumeroControl", "MontoTotal", "BaseImponible", "Alicuota"})
        EXPECT_NE(all.find(std::string("Falta la columna ") + missing), std::string::npos) << missing;
    EXPECT_EQ(all.find("Falta la columna IvaRetenido"), std::string::npos);  // optional
    // Column 3, row 0 is the "rif proveedor" header cell. Headers can carry a correction just as
    // data cells do, and here it is the exact column name.
    const auto suggested = review.FindingAtCell(3, 0);
    ASSERT_TRUE(suggested);
    EXPECT_EQ(review.Describe(table, *suggested).correction, "RifProveedor");
}

// One line of each book with every column, a finding changed on one cell at a time.
const Cells kComprasHeader = {"FechaDocumento",    "TipoDocumento",   "TipoTransaccion", "RifProveedor",
                              "NombreProveedor",   "NumeroDocumento", "NumeroControl",   "DocumentoAfectado",
                              "NumeroPlanilla",    "FechaPlanilla",   "MontoTotal",      "MontoExento",
                              "BaseImponible",     "Alicuota",        "CreditoFiscal",   "IvaRetenido",
                              "NumeroComprobante", "FechaComprobante"};
// The amounts agree with each other: 16 % of 1100.00 is 176.00, the two add up to 1276.00, and
// 132.00 is 75 % of the tax. A case that changes one of them has to adjust the others if it wants
// no further finding. Some tests set cells by position (0, 3, 10, 13, 14), so the order must stay
// that of kComprasHeader.
const Cells kCompra = {"03/11/2026", "01", "01-REG", "V114702834", "Ferretería Núñez", "A-1001",
                       "00-012345",  "",   "",       "",           "1276.00",          "",
                       "1100.00",    "16", "176.00", "132.00",     "20261100000001",   "16/11/2026"};
const Cells kVentasHeader = {"FechaDocumento",
                             "TipoDocumento",
                             "TipoTransaccion",
                             "RifCliente",
                             "NombreCliente",
                             "NumeroDocumento",
                             "NumeroControl",
                             "DocumentoAfectado",
                             "NumeroInicial",
                             "NumeroFinal",
                             "RegistroMaquina",
                             "ValorFOB",
                             "NumeroDeclaracionExportacion",
                             "MontoTotal",
                             "MontoExento",
                             "BaseImponible",
                             "Alicuota",
                             "DebitoFiscal",
                             "IvaRetenido",
                             "NumeroComprobante",
                             "FechaComprobante"};
// Also consistent: 16 % of 10000.00 is 1600.00, the total is 11600.00, and 1200.00 is 75 % of the
// tax. The three blanks after DocumentoAfectado keep it an ordinary invoice, since a NumeroInicial
// would make it a daily line.
const Cells kVenta = {"02/11/2026", "01",      "01-REG",  "J405551119", "Comercial Uno",
                      "0001",       "00-0001", "",        "",           "",
                      "",           "",        "",        "11600.00",   "",
                      "10000.00",   "16",      "1600.00", "1200.00",    "20261100000123",
                      "05/11/2026"};

struct RuleCase {
    BookKind kind;
    std::map<std::string, std::string> cells;  // by header; the rest as the good line has them
    std::string column;                        // where the finding falls ("" for the whole line)
    LibroCode code;
    // Compared as it is, so an empty optional demands that the review offers no correction, not
    // merely that the case leaves it open.
    std::optional<std::string> correction;
};

TEST(LibroReview, EachRuleGivesItsFinding) {
    // Cases that set several cells do so to isolate one rule. With the rate at 12, the tax becomes
    // 132.00 and the total 1232.00, so only the rate itself is odd. Corrections are expected where
    // the text has one reading: "1.276,00" gives 1276.00, but "1.100" could be 1100 or 1.1 and
    // gives none. A minus sign is dropped on a note (type 03), while on an invoice it is reported
    // without a correction. The tax case is one cent off, 175.99 against 176.00, so even that
    // difference must be reported.
    const std::vector<RuleCase> cases = {
        // Dates: the book's month; a purchase of an earlier month came late.
        {BookKind::kCompras,
         {{"FechaDocumento", "3/11/2026"}},
         "FechaDocumento",
         LibroCode::kDateFormat,
         "03/11/2026"},
        {BookKind::kCompras,
         {{"FechaDocumento", "31/11/2026"}},
         "FechaDocumento",
         LibroCode::kDateNotReal,
         {}},
        {BookKind::kCompras,
         {{"FechaDocumento", "01/12/2026"}},
         "FechaDocumento",
         LibroCode::kDateAfterMonth,
         {}},
        {BookKind::kCompras, {{"FechaDocumento", "30/10/2026"}}, "FechaDocumento", LibroCode::kDateLate, {}},
        {BookKind::kVentas,
         {{"FechaDocumento", "30/10/2026"}},
         "FechaDocumento",
         LibroCode::kDateBeforeMonth,
         {}},
        {BookKind::kCompras, {{"FechaDocumento", ""}}, "FechaDocumento", LibroCode::kEmptyValue, {}},
        // Types.
        {BookKind::kCompras, {{"TipoDocumento", "1"}}, "TipoDocumento", LibroCode::kTypeFormat, "01"},
        {BookKind::kCompras, {{"TipoDocumento", "FA"}}, "TipoDocumento", LibroCode::kTypeUnknown, {}},
        {BookKind::kCompras,
         {{"TipoTransaccion", "anu"}},
         "TipoTransaccion",
         LibroCode::kTransactionFormat,
         "03-ANU"},
        {BookKind::kCompras,
         {{"TipoTransaccion", "04"}},
         "TipoTransaccion",
         LibroCode::kTransactionUnknown,
         {}},
        // A note names its document; an invoice names none.
        {BookKind::kCompras, {{"TipoDocumento", "03"}}, "DocumentoAfectado", LibroCode::kAffectedMissing, {}},
        {BookKind::kVentas,
         {{"DocumentoAfectado", "0009"}},
         "DocumentoAfectado",
         LibroCode::kAffectedOnInvoice,
         {}},
        // RIF.
        {BookKind::kCompras,
         {{"RifProveedor", "V-11470283-4"}},
         "RifProveedor",
         LibroCode::kRifFormat,
         "V114702834"},
        {BookKind::kCompras, {{"RifProveedor", "V114702835"}}, "RifProveedor", LibroCode::kRifCheckDigit, {}},
        {BookKind::kVentas, {{"RifCliente", ""}}, "RifCliente", LibroCode::kEmptyValue, {}},
        {BookKind::kCompras, {{"NumeroControl", ""}}, "NumeroControl", LibroCode::kEmptyValue, {}},
        // Amounts as people type them.
        {BookKind::kCompras, {{"MontoTotal", "1.276,00"}}, "MontoTotal", LibroCode::kAmountFormat, "1276.00"},
        {BookKind::kCompras, {{"BaseImponible", "1.100"}}, "BaseImponible", LibroCode::kAmountAmbiguous, {}},
        {BookKind::kCompras, {{"BaseImponible", "-1100"}}, "BaseImponible", LibroCode::kAmountNegative, {}},
        {BookKind::kCompras,
         {{"TipoDocumento", "03"}, {"DocumentoAfectado", "A-1"}, {"MontoTotal", "-1276"}},
         "MontoTotal",
         LibroCode::kAmountNegative,
         "1276.00"},
        // Rates and the tax.
        {BookKind::kCompras, {{"Alicuota", "16%"}}, "Alicuota", LibroCode::kRateFormat, "16"},
        {BookKind::kCompras, {{"Alicuota", "120"}}, "Alicuota", LibroCode::kRateOver100, {}},
        {BookKind::kCompras,
         {{"Alicuota", "12"}, {"CreditoFiscal", "132.00"}, {"MontoTotal", "1232.00"}},
         "Alicuota",
         LibroCode::kRateUnusual,
         {}},
        {BookKind::kCompras,
         {{"Alicuota", "0"}, {"CreditoFiscal", ""}},
         "Alicuota",
         LibroCode::kRateMissing,
         {}},
        {BookKind::kVentas,
         {{"Alicuota", ""}, {"DebitoFiscal", ""}},
         "Alicuota",
         LibroCode::kRateMissing,
         {}},
        {BookKind::kCompras,
         {{"CreditoFiscal", "175.99"}},
         "CreditoFiscal",
         LibroCode::kTaxMismatch,
         "176.00"},
        {BookKind::kCompras, {{"MontoTotal", "1300.00"}}, "MontoTotal", LibroCode::kTotalMismatch, {}},
        {BookKind::kCompras,
         {{"TipoTransaccion", "03-ANU"}},
         "MontoTotal",
         LibroCode::kAnnulledWithAmounts,
         {}},
        // Imports need neither RIF nor control number, but their declaration's date.
        {BookKind::kCompras,
         {{"NumeroPlanilla", "C-1"}, {"RifProveedor", ""}, {"NumeroControl", ""}},
         "FechaPlanilla",
         LibroCode::kEmptyValue,
         {}},
        // Daily lines.
        {BookKind::kVentas,
         {{"NumeroInicial", "20"}, {"NumeroFinal", "10"}, {"RifCliente", ""}},
         "NumeroFinal",
         LibroCode::kNumbersReversed,
         {}},
        {BookKind::kVentas,
         {{"NumeroInicial", "1A"}, {"NumeroFinal", "10"}},
         "NumeroInicial",
         LibroCode::kNumberFormat,
         {}},
        {BookKind::kVentas, {{"NumeroInicial", "1"}}, "NumeroFinal", LibroCode::kEmptyValue, {}},
        // Withholdings.
        {BookKind::kVentas,
         {{"NumeroComprobante", ""}},
         "IvaRetenido",
         LibroCode::kWithheldWithoutCertificate,
         {}},
        {BookKind::kVentas,
         {{"NumeroComprobante", "2026-11-00000123"}},
         "NumeroComprobante",
         LibroCode::kCertificateFormat,
         "20261100000123"},
        {BookKind::kVentas,
         {{"FechaComprobante", "02/12/2026"}},
         "FechaComprobante",
         LibroCode::kCertificateOtherMonth,
         {}},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const RuleCase& c = cases[n];
        const bool compras = c.kind == BookKind::kCompras;
        const Cells& header = compras ? kComprasHeader : kVentasHeader;
        // A fresh copy of the good line for each case, so the changes of one case never reach the
        // next.
        Cells line = compras ? kCompra : kVenta;
        for (const auto& [name, text] : c.cells) {
            const auto at = std::find(header.begin(), header.end(), name);
            // A misspelt header name would give end(), and the assignment below would then write
            // past the line. The ASSERT ends the whole test, so later cases do not run.
            ASSERT_NE(at, header.end()) << name;
            line[static_cast<std::size_t>(at - header.begin())] = text;
        }
        const WithholdingsTable table = Table({header, line});
        const LibroReview review = ReviewLibro(table, compras ? kComprasNov : kVentasNov);
        const int col = ColumnNamed(table, c.column);
        // Only the finding at this cell of the single data line is checked. A change may raise
        // findings on other cells without failing the case; the full list is printed if the
        // expected one is absent.
        const auto at = review.FindingAtCell(col, 1);
        // The optional is dereferenced below, so the test has to stop here when there is no
        // finding.
        ASSERT_TRUE(at) << "case " << n << " " << c.column << "\n" << Findings(table, review);
        EXPECT_EQ(review.CodeAt(*at), c.code) << "case " << n << "\n" << Findings(table, review);
        EXPECT_EQ(review.Describe(table, *at).correction, c.correction) << "case " << n;
    }
    // A line repeated (same document and rate) is an error; the same document at another rate is not.
    Cells again = kCompra, other_rate = kCompra;
    // Positions 13 and 14 are Alicuota and CreditoFiscal; 8 % of 1100.00 is 88.00. The total is
    // left at 1276.00, which does not matter here because the checks below ask only for whole-line
    // findings.
    other_rate[13] = "8";
    other_rate[14] = "88.00";
    // The repeated line stands at row 3 with the other rate between it and the original at row 1,
    // so the comparison has to reach further back than the line before.
    const WithholdingsTable table = Table({kComprasHeader, kCompra, other_rate, again});
    const LibroReview review = ReviewLibro(table, kComprasNov);
    // Column -1 asks for a finding on the line as a whole instead of on one cell.
    EXPECT_FALSE(review.FindingAtCell(-1, 2)) << Findings(table, review);
    const auto repeat = review.FindingAtCell(-1, 3);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(review.CodeAt(*repeat), LibroCode::kDuplicateLine);
    // The message counts rows from 1 with the header included, so the original at table row 1 is
    // "fila 2".
    EXPECT_EQ(review.Describe(table, *repeat).message,
              "Esta línea repite el documento y la alícuota de la fila 2.");
}

TEST(LibroReview, DailyNumbersFollowTheDayBefore) {
    const Cells header = {"FechaDocumento",  "TipoDocumento", "RifCliente",    "NombreCliente",
                          "NumeroDocumento", "NumeroControl", "NumeroInicial", "NumeroFinal",
                          "RegistroMaquina", "MontoTotal",    "BaseImponible", "Alicuota"};
    // Builds a daily line: customer, document and control number stay blank, and a range of
    // numbers and a machine take their place. 100.00 at 16 % makes the total of 116.00.
    const auto day = [](const char* date, const char* first, const char* last, const char* machine) {
        return Cells{date, "01", "", "", "", "", first, last, machine, "116.00", "100.00", "16"};
    };
    // Ranges are followed per machine. On Z1, 1-50, 51-80 and 91-91 join without a clash, but
    // 80-90 starts on the number that ended the 11th. Z2's 1-20 lies inside Z1's 1-50 and must not
    // be reported. The last range, 91-91, shows that a single number is a valid range.
    const WithholdingsTable table =
        Table({header, day("10/11/2026", "1", "50", "Z1"), day("11/11/2026", "51", "80", "Z1"),
               day("11/11/2026", "51", "80", "Z1"),  // another rate, same day
               day("12/11/2026", "80", "90", "Z1"),  // overlaps the 11th
               day("12/11/2026", "1", "20", "Z2"),   // another machine
               day("13/11/2026", "91", "91", "Z1")});
    // The two lines of the 11th are one day at two rates only when their rates differ.
    WithholdingsTable fixed = table;
    // Column 11 is Alicuota and row 3 the second line of the 11th. Without this change the two
    // lines of that day would be the same in every cell.
    fixed.ReplaceCells({{11, 3, "8"}});
    const LibroReview review = ReviewLibro(fixed, kVentasNov);
    // The finding falls on NumeroInicial (column 6) of the later line, row 4, not on the line it
    // collides with.
    const auto overlap = review.FindingAtCell(6, 4);
    ASSERT_TRUE(overlap) << Findings(fixed, review);
    EXPECT_EQ(review.CodeAt(*overlap), LibroCode::kNumbersOverlap);
    // "fila 3" is table row 2, the first of the two lines of the 11th, as the message counts the
    // header as row 1.
    EXPECT_NE(review.Describe(fixed, *overlap).message.find("(fila 3)"), std::string::npos);
    // The rates' totals aside (116 at 8 % is wrong), nothing else is about the numbers.
    for (std::size_t i = 0; i < review.Count(); ++i)
        if (review.CodeAt(i) == LibroCode::kNumbersOverlap) {
            // Any finding with this code has to be the one already found, so neither the adjoining
            // ranges, nor the second line of the 11th, nor the other machine may produce one.
            EXPECT_EQ(i, *overlap);
        }
}

TEST(LibroReview, CorrectionsAreWrittenAndTypedOnesWin) {
    Cells line = kCompra;
    line[0] = "3-11-2026";  // no correction: not a form the dates take
    line[3] = "v-11470283-4";
    line[10] = "1.276,00";
    line[13] = "16 %";
    WithholdingsTable table = Table({kComprasHeader, line});
    // A copy, because ApplyLibroCorrections also writes into the texts and the shared constant
    // must stay as it is for the other tests.
    LibroTexts texts = kComprasNov;
    texts.rif = "J-30855483-9";
    const LibroReview review = ReviewLibro(table, texts);
    // Typed corrections are keyed by the finding's index in this review, so they mean nothing for
    // another one.
    std::map<std::size_t, std::string> typed;
    for (std::size_t i = 0; i < review.Count(); ++i)
        if (review.Describe(table, i).column == "FechaDocumento") typed[i] = "03/11/2026";
    // Five writes: the book's own RIF, the supplier's RIF, the total and the rate from the
    // review's corrections, and the date from the typed text, since that finding offers none
    // itself.
    EXPECT_EQ(ApplyLibroCorrections(review, table, texts, typed), 5u);
    EXPECT_EQ(texts.rif, "J308554839");
    EXPECT_EQ(table.Cell(0, 1), "03/11/2026");
    EXPECT_EQ(table.Cell(3, 1), "V114702834");
    EXPECT_EQ(table.Cell(10, 1), "1276.00");
    EXPECT_EQ(table.Cell(13, 1), "16");
    // Reviewing the result again proves that the corrections are themselves in the accepted form
    // and that the corrected amounts still agree with each other.
    EXPECT_EQ(ReviewLibro(table, texts).Count(), 0u);
}

// The text must be one that ParseHundredths accepts, since the optional is dereferenced unchecked.
// Callers here pass amounts written in this file.
Hundredths Money(const char* text) { return *ParseHundredths(text); }

TEST(LibroTotals, AMonthOfPurchasesWithEveryKindOfLine) {
    const WithholdingsTable table = Fixture("libro_compras_202611.txt");
    const BookTotals t = LibroTotals(table, BookKind::kCompras, 2026, 11);
    EXPECT_EQ(t.lines, 11);
    EXPECT_EQ(t.annulled, 1);
    EXPECT_EQ(t.unreadable, 0);
    // National: the credit note subtracted, the debit note added, the document of two rates split.
    EXPECT_EQ(t.national.by_rate[0].base, Money("2050"));
    EXPECT_EQ(t.national.by_rate[0].tax, Money("328"));
    EXPECT_EQ(t.national.by_rate[1].base, Money("400"));
    EXPECT_EQ(t.national.by_rate[1].tax, Money("32"));
    EXPECT_EQ(t.national.by_rate[2].base, Money("2000"));
    EXPECT_EQ(t.national.by_rate[2].tax, Money("620"));
    EXPECT_EQ(t.national.exento, Money("348"));  // the two-rate document's 48 once
    EXPECT_EQ(t.national.exonerado, Money("50"));
    EXPECT_EQ(t.national.no_sujeto, Money("200"));
    EXPECT_EQ(t.national.sin_derecho, Money("300"));
    // The total matches its parts, which helps when the fixture changes: bases 4450, taxes 980,
    // and 348 + 50 + 200 + 300 of untaxed amounts make 6328.
    EXPECT_EQ(t.national.total, Money("6328"));  // 1640 once
    // Imports apart.
    EXPECT_EQ(t.imports.by_rate[0].base, Money("5000"));
    EXPECT_EQ(t.imports.by_rate[0].tax, Money("800"));
    EXPECT_EQ(t.imports.exento, Money("1000"));
    EXPECT_EQ(t.imports.total, Money("6800"));
    EXPECT_EQ(t.Total(), Money("13128"));
    // National taxes 328 + 32 + 620 and the 800 of the imports; this is the credit used in the
    // return test.
    EXPECT_EQ(t.Tax(), Money("1780"));
    EXPECT_EQ(t.withheld, Money("729"));  // the credit note's 12 taken away

    const LibroReview review = ReviewLibro(table, kComprasNov);
    // The review reaches the same figures from the same table. Its base joins national purchases
    // and imports: 2050 + 400 + 2000 + 5000 = 9450.
    EXPECT_EQ(review.StatusLine(),
              "11 líneas · Base imponible: 9.450,00 · Crédito fiscal: 1.780,00 · IVA retenido: 729,00 · sin "
              "errores ni avisos");
}

TEST(LibroTotals, AMonthOfSalesWithEveryKindOfLine) {
    const WithholdingsTable table = Fixture("libro_ventas_202611.txt");
    const BookTotals t = LibroTotals(table, BookKind::kVentas, 2026, 11);
    EXPECT_EQ(t.national.by_rate[0].base, Money("10200"));
    EXPECT_EQ(t.national.by_rate[0].tax, Money("1632"));
    EXPECT_EQ(t.national.by_rate[1].base, Money("500"));
    EXPECT_EQ(t.national.by_rate[2].tax, Money("930"));
    EXPECT_EQ(t.national.exento, Money("100"));
    // This also pins two figures that are not checked singly: with 40 of tax at 8 % and a base of
    // 3000 at 31 %, the parts add up to 16402.
    EXPECT_EQ(t.national.total, Money("16402"));
    // Non-taxpayers apart: the day of two rates once, the zero-sale report counted as nothing.
    EXPECT_EQ(t.daily.by_rate[0].base, Money("3500"));
    EXPECT_EQ(t.daily.by_rate[0].tax, Money("560"));
    EXPECT_EQ(t.daily.by_rate[1].tax, Money("40"));
    EXPECT_EQ(t.daily.exento, Money("350"));
    EXPECT_EQ(t.daily.total, Money("4950"));
    EXPECT_EQ(t.exports.zero_rated, Money("8000"));
    EXPECT_EQ(t.fob, Money("8000"));
    // National 16402, daily 4950 and exports 8000. The exports add to the total but bring no tax,
    // so Tax() below is 2602 + 600.
    EXPECT_EQ(t.Total(), Money("29352"));
    EXPECT_EQ(t.Tax(), Money("3202"));
    // A customer's certificate of December goes to December's return.
    EXPECT_EQ(t.withheld, Money("1200"));
    // Kept in a field of its own: the return test has only the 1200 to set against the tax, so
    // this amount must not slip into withheld.
    EXPECT_EQ(t.withheld_other_months, Money("697.50"));
}

TEST(LibroTotals, TheReturnFromBothBooks) {
    const BookTotals compras = LibroTotals(Fixture("libro_compras_202611.txt"), BookKind::kCompras, 2026, 11);
    const BookTotals ventas = LibroTotals(Fixture("libro_ventas_202611.txt"), BookKind::kVentas, 2026, 11);
    struct Case {
        const char* surplus_before;
        const char* withheld_before;
        const char* due;
        const char* surplus_after;
        const char* withheld_used;
        const char* withheld_after;
        const char* to_pay;
    };
    // Debit 3202, credit 1780, customers' withholdings 1200.
    const std::vector<Case> cases = {
        {"0", "0", "1422", "0", "1200", "0", "222"},
        {"500", "100", "922", "0", "922", "378", "0"},
        {"2000", "0", "0", "578", "0", "1200", "0"},
    };
    for (const Case& c : cases) {
        const ReturnSummary s =
            SummarizeReturn(compras, ventas, Money(c.surplus_before), Money(c.withheld_before));
        EXPECT_EQ(s.debit, Money("3202"));
        EXPECT_EQ(s.credit, Money("1780"));
        EXPECT_EQ(s.due, Money(c.due)) << c.surplus_before;
        EXPECT_EQ(s.surplus_after, Money(c.surplus_after)) << c.surplus_before;
        EXPECT_EQ(s.withheld_used, Money(c.withheld_used)) << c.surplus_before;
        EXPECT_EQ(s.withheld_after, Money(c.withheld_after)) << c.surplus_before;
        EXPECT_EQ(s.to_pay, Money(c.to_pay)) << c.surplus_before;
    }
    // With nothing carried in, this is the first case again, hence the 222,00 in the text below.
    const ReturnSummary s = SummarizeReturn(compras, ventas, 0, 0);
    EXPECT_EQ(s.sales_by_rate[0].base, Money("13700"));  // taxpayers and non-taxpayers
    EXPECT_EQ(s.imports_by_rate[0].tax, Money("800"));
    EXPECT_EQ(s.purchases_by_rate[0].tax, Money("328"));
    EXPECT_EQ(s.exports, Money("8000"));
    // National and imported amounts together: 348 + 50 + 200 + 300 + 1000.
    EXPECT_EQ(s.purchases_untaxed, Money("1898"));
    const std::string text = SummaryText(ReturnSummaryLines(s));
    // Fields are split by tabs, and the tax joins both kinds of sales, 1632 + 560. The search
    // spans the line break, so the general rate has to come right after the heading.
    EXPECT_NE(text.find("Débitos fiscales\tBase o monto\tImpuesto\n"
                        "Ventas internas gravadas por alícuota general (16 %)\t13.700,00\t2.192,00\n"),
              std::string::npos)
        << text;
    // The two tabs in a row are an empty base: this line has only an amount to pay.
    EXPECT_NE(text.find("Total a pagar\t\t222,00\n"), std::string::npos) << text;
}

TEST(LibroTotals, AMonthWithoutRecordsHasItsSummary) {
    for (const BookKind kind : {BookKind::kCompras, BookKind::kVentas}) {
        // This table has no header row either. A table with a header is told which required
        // columns it lacks, but an empty one must give no findings at all.
        const WithholdingsTable empty;
        const BookTotals t = LibroTotals(empty, kind, 2026, 11);
        EXPECT_EQ(t.lines, 0);
        const std::vector<SummaryLine> lines = BookSummary(t);
        // back() needs at least one line, so an empty summary has to stop the test here.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().tax, Hundredths{0});
        const LibroReview review = ReviewLibro(empty, {kind, "J308554839", "2026", "11"});
        EXPECT_EQ(review.Count(), 0u);
    }
}

}  // namespace
