/*
 * Follows the withheld IVA from the fortnights' files into a month's purchase book:
 * ReadIvaTxtLines turns the bytes into lines, JoinWithholdings matches them with the book's rows,
 * and ApplyWithholdingsJoin writes the outcome into the table. The join itself changes nothing; it
 * reports what was found, missing, extra or in conflict, and the caller decides whether typed
 * cells are replaced. The rows and the two fortnights are shared data made to meet or miss one
 * another, so a change in either moves the counts expected in several tests. The remaining tests
 * check the sample books against the review and the options of the command line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/IvaTxtLines.h"
#include "libros/LibroCommand.h"
#include "libros/LibroReview.h"
#include "libros/LibroSample.h"
#include "libros/WithholdingsJoin.h"
#include "tests/IvaSheet.h"
#include "tests/UserErrors.h"

namespace {

using iva_sheet::Cells;
using iva_sheet::Table;

// The fortnights' files must carry this same agent and the period 202611, or the join refuses
// them.
const LibroTexts kComprasNov{BookKind::kCompras, "J308554839", "2026", "11"};

// A fortnight's TXT line as morvak-iva writes it.
std::string TxtLine(const std::string& date, const std::string& type, const std::string& rif,
                    const std::string& document, const std::string& base, const std::string& withheld,
                    const std::string& certificate, const std::string& rate,
                    const std::string& agent = "J308554839", const std::string& period = "202611") {
    // Sixteen fields, with fixed values where these tests need no variety. The control number is
    // 00-1 and the total 0.00 on every line, though the book's rows have others, so the matches
    // below show that the join does not depend on those two.
    return agent + "\t" + period + "\t" + date + "\tC\t" + type + "\t" + rif + "\t" + document +
           "\t00-1\t0.00\t" + base + "\t" + withheld + "\t0\t" + certificate + "\t0.00\t" + rate + "\t0\r\n";
}

TEST(IvaTxtLines, ReadBackAsTheFortnightWritesThem) {
    // The empty line between the two withholdings is there to show that it is skipped as data but
    // still counted as a line.
    const std::string bytes =
        TxtLine("2026-11-03", "01", "V114702834", "A-1001", "1100.00", "132.00", "20261100000001", "16.00") +
        "\r\n" +
        TxtLine("2026-11-05", "03", "J401234569", "NC-1", "100.00", "12.00", "20261100000002", "8.00");
    // The second argument is just the name that error messages give the file, quotes included;
    // nothing is opened.
    const std::vector<IvaTxtLine> lines = ReadIvaTxtLines(bytes, "\"Q1.TXT\"");
    // Must stop the test on a wrong count, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, 1);
    EXPECT_EQ(lines[0].document, "A-1001");
    // Amounts and rates are held as whole hundredths: 132.00 is 13200 and, further down, the rate
    // 8.00 is 800.
    EXPECT_EQ(lines[0].withheld, Hundredths{13200});
    EXPECT_EQ(lines[1].line, 3);  // the blank line counted
    EXPECT_EQ(lines[1].type, "03");
    EXPECT_EQ(lines[1].rate, Hundredths{800});
    // A fortnight without withholdings has its one line, and no withholding.
    EXPECT_TRUE(
        ReadIvaTxtLines("J308554839\t202611\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n", "x").empty());
    // What is no such file says where.
    EXPECT_TRUE(ThrowsUserError([] { ReadIvaTxtLines("a\tb\tc\n", "\"Q1.TXT\""); },
                                {"La línea 1 de \"Q1.TXT\" tiene 3 campos"}));
    // A thousands point and decimal comma are refused, not interpreted, and the message gives the
    // line, the field and the text as it stands.
    EXPECT_TRUE(ThrowsUserError(
        [] {
            ReadIvaTxtLines(TxtLine("2026-11-03", "01", "V114702834", "A-1", "1.100,00", "1", "1", "16"),
                            "\"Q1.TXT\"");
        },
        {"La línea 1 de \"Q1.TXT\"", "la base imponible «1.100,00»"}));
}

// Purchases without their withholdings: found in the fortnights, missing, or withheld by nobody.
const Cells kHeader = {"FechaDocumento",  "TipoDocumento", "RifProveedor",      "NombreProveedor",
                       "NumeroDocumento", "NumeroControl", "DocumentoAfectado", "NumeroPlanilla",
                       "FechaPlanilla",   "MontoTotal",    "BaseImponible",     "Alicuota"};
// In the table the header is row 0, so these become rows 1 to 7. Rows 2 and 3 are one document at
// two rates, and both carry its whole total: 1000 + 160 + 400 + 32 = 1592.00. Row 6 has no RIF but
// a customs form number, and row 7 has a base of 0; neither is expected to have a withholding.
const std::vector<Cells> kRows = {
    {"03/11/2026", "01", "V114702834", "Ferretería Núñez", "A-1001", "00-1", "", "", "", "1276.00", "1100.00",
     "16"},
    {"05/11/2026", "01", "J401234569", "Distribuidora Alfa", "B-77", "00-2", "", "", "", "1592.00", "1000.00",
     "16"},
    {"05/11/2026", "01", "J401234569", "Distribuidora Alfa", "B-77", "00-2", "", "", "", "1592.00", "400.00",
     "8"},
    {"20/11/2026", "03", "V114702834", "Ferretería Núñez", "NC-5", "00-3", "A-1001", "", "", "116.00",
     "100.00", "16"},
    {"21/11/2026", "02", "J401234569", "Distribuidora Alfa", "ND-3", "00-4", "B-77", "", "", "58.00", "50.00",
     "16"},
    {"25/11/2026", "01", "", "Global Tools Inc.", "INV-88", "", "", "C-1", "24/11/2026", "5800.00", "5000.00",
     "16"},
    {"12/11/2026", "01", "V098765430", "Farmacia Gamma", "F-9", "00-5", "", "", "", "300.00", "0", ""},
};

// B-77 comes with its 8 % line first, the reverse of the book's order, so pairing lines by
// position would swap the amounts. ND-3 is left out on purpose, and Z-1 is a document that the
// book does not have.
std::vector<FortnightFile> TwoFortnights() {
    return {
        {"\"Q1\"", ReadIvaTxtLines(TxtLine("2026-11-03", "01", "V114702834", "A-1001", "1100.00", "132.00",
                                           "20261100000001", "16.00") +
                                       TxtLine("2026-11-05", "01", "J401234569", "B-77", "400.00", "24.00",
                                               "20261100000002", "8.00") +
                                       TxtLine("2026-11-05", "01", "J401234569", "B-77", "1000.00", "120.00",
                                               "20261100000002", "16.00"),
                                   "\"Q1\"")},
        {"\"Q2\"",
         ReadIvaTxtLines(
             TxtLine("2026-11-20", "03", "V114702834", "NC-5", "100.00", "12.00", "20261100000003", "16.00") +
                 TxtLine("2026-11-22", "01", "J298765437", "Z-1", "10.00", "1.20", "20261100000004", "16.00"),
             "\"Q2\"")},
    };
}

TEST(WithholdingsJoin, FoundMissingAndExtra) {
    std::vector<Cells> rows = {kHeader};
    rows.insert(rows.end(), kRows.begin(), kRows.end());
    WithholdingsTable book = Table(rows);
    // The last argument looks up a certificate's date by its number, which the fortnight's line
    // does not supply to the book.
    const WithholdingsJoin join = JoinWithholdings(book, kComprasNov, TwoFortnights(),
                                                   [](std::string_view number) -> std::optional<std::string> {
                                                       if (number == "20261100000001") return "16/11/2026";
                                                       // An unknown date is no error: the number is still
                                                       // filled in and the date cell stays empty.
                                                       return std::nullopt;
                                                   });
    // A-1001, both lines of B-77 and NC-5.
    EXPECT_EQ(join.found, 4);
    EXPECT_EQ(join.missing, std::vector<int>{5});  // the debit note; not the import, not the exempt purchase
    ASSERT_EQ(join.extra.size(), 1u);
    EXPECT_EQ(join.extra[0].source, "\"Q2\"");
    EXPECT_EQ(join.extra[0].line.document, "Z-1");
    EXPECT_EQ(join.extra[0].line.line, 2);
    EXPECT_TRUE(join.conflicts.empty());
    // None of the three columns is in kHeader, so they are added after its twelve and start at
    // column 12.
    EXPECT_EQ(join.new_columns, 3);

    // The count is of data cells; the three new header cells are not in it. With nothing typed
    // beforehand, the last argument makes no difference here.
    EXPECT_EQ(ApplyWithholdingsJoin(join, book, false), 9u);  // 4 withheld, 4 numbers, 1 date
    ASSERT_EQ(book.ColCount(), 15);
    // Starts with the header, so the index is the table's row; the last entry is the debit note,
    // which stays empty because no fortnight has it.
    const std::vector<std::vector<std::string>> expected = {
        {"IvaRetenido", "NumeroComprobante", "FechaComprobante"},
        {"132.00", "20261100000001", "16/11/2026"},
        {"120.00", "20261100000002", ""},  // each rate its own line of the fortnight
        {"24.00", "20261100000002", ""},
        {"12.00", "20261100000003", ""},
        {"", "", ""},
    };
    for (int row = 0; row < static_cast<int>(expected.size()); ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(book.Cell(12 + col, row), expected[row][col]) << row << " " << col;
    // The book keeps its other cells, and reads as it did.
    EXPECT_EQ(book.Cell(4, 2), "B-77");
    const LibroReview review = ReviewLibro(book, kComprasNov);
    // The credit note's 12.00 is written without a sign and taken away in the sum: 132.00 + 120.00
    // + 24.00 - 12.00 = 264.00.
    EXPECT_EQ(review.Sums().withheld, Hundredths{13200 + 12000 + 2400 - 1200});
}

TEST(WithholdingsJoin, WhatTheUserTypedStaysUnlessAsked) {
    Cells header = kHeader;
    // With the withheld column already in the sheet at 12, the join must use it instead of adding
    // another; the certificate number then goes to 13.
    header.push_back("IvaRetenido");
    Cells first = kRows[0], second = kRows[1];
    first.push_back("130.00");   // differs from the fortnight's 132.00
    second.push_back("120.00");  // agrees
    WithholdingsTable book = Table({header, first, second});
    const WithholdingsJoin join = JoinWithholdings(book, kComprasNov, TwoFortnights());
    // A typed amount equal to the fortnight's is no conflict, so just the first row is reported.
    ASSERT_EQ(join.conflicts.size(), 1u);
    EXPECT_EQ(join.conflicts[0].row, 1);
    EXPECT_EQ(join.conflicts[0].typed, "130.00");
    EXPECT_EQ(join.conflicts[0].from_file, "132.00");
    // Both copies are taken before anything is applied, so one join is tried both ways on the same
    // cells.
    WithholdingsTable kept = book, replaced = book;
    ApplyWithholdingsJoin(join, kept, false);
    ApplyWithholdingsJoin(join, replaced, true);
    EXPECT_EQ(kept.Cell(12, 1), "130.00");
    EXPECT_EQ(replaced.Cell(12, 1), "132.00");
    EXPECT_EQ(kept.Cell(13, 1), "20261100000001");  // the empty number is filled either way
}

TEST(WithholdingsJoin, AnotherCompanysOrMonthsFileIsRefused) {
    const WithholdingsTable book = Table({kHeader, kRows[0]});
    // Makes a file whose document does match the book's row, so that the agent or the period alone
    // is the reason for refusing it.
    const auto file = [](const std::string& agent, const std::string& period) {
        return std::vector<FortnightFile>{
            {"\"Q1\"", ReadIvaTxtLines(TxtLine("2026-11-03", "01", "V114702834", "A-1001", "1100.00",
                                               "132.00", "20261100000001", "16.00", agent, period),
                                       "\"Q1\"")}};
    };
    EXPECT_TRUE(ThrowsUserError([&] { JoinWithholdings(book, kComprasNov, file("J298765437", "202611")); },
                                {"\"Q1\" es de las retenciones del agente J-29876543-7"}));
    // The agent is the right one here, so the check of the period is reached.
    EXPECT_TRUE(ThrowsUserError([&] { JoinWithholdings(book, kComprasNov, file("J308554839", "202610")); },
                                {"del período 202610, no del mes del libro (202611)"}));
}

TEST(LibroSample, EachBooksExamplePassesTheReview) {
    for (const BookKind kind : {BookKind::kCompras, BookKind::kVentas}) {
        WithholdingsTable table;
        table.PasteText(std::string(LibroSampleSheet(kind)));
        const LibroReview review = ReviewLibro(table, {kind, "J308554839", "2026", "11"});
        EXPECT_EQ(review.Count(), 0u) << (review.Count() ? review.Describe(table, 0).message : "");
        // A table without lines would have no findings either; this keeps an empty sample from
        // passing.
        EXPECT_GT(table.RowCount(), 4);
        // Every column the book knows is explained on its page.
        const std::string text = LibroSampleText(kind);
        // Goes through the columns of both kinds of book; an empty name means that this kind does
        // not have the column, and it is skipped.
        for (int i = 0; i < kLibroColumnCount; ++i) {
            const std::string_view name = LibroColumnName(kind, static_cast<LibroColumn>(i));
            if (name.empty()) continue;
            EXPECT_NE(text.find(std::string(name)), std::string::npos) << name;
        }
    }
}

struct CommandCase {
    // Words as they come after the program's name, one element for an option and the next for its
    // value unless they are joined by an equals sign.
    std::vector<std::string> args;
    std::string fragment;  // of the usage error; empty when accepted
};

TEST(LibroCommand, OptionsAndTheirMistakes) {
    // Today is passed in, not read from the clock, so the default month stays the same whenever
    // the test runs.
    const CalendarDate today{2026, 12, 18};
    // Mixes the two ways of giving a value, --mes=3 and --ano 2026. The month comes out padded, as
    // 03, and stands before the year in Period, unlike in the texts of the books.
    const LibroCommand c = ParseLibroCommand({"--ventas", "--rif", "J308554839", "--mes=3", "--ano", "2026",
                                              "-o", "v.xlsx", "--pdf", "v.pdf", "ventas.ods"},
                                             today);
    EXPECT_EQ(c.kind, BookKind::kVentas);
    EXPECT_EQ(c.period, (Period{"03", "2026"}));
    EXPECT_EQ(c.output, "v.xlsx");
    EXPECT_EQ(c.pdf, "v.pdf");
    EXPECT_EQ(c.inputs, std::vector<std::string>{"ventas.ods"});
    const LibroCommand d = ParseLibroCommand(
        {"--compras", "--empresa", "CE01", "--retenciones", "q1.txt", "--retenciones", "q2.txt"}, today);
    EXPECT_EQ(d.period, (Period{"11", "2026"}));  // the month before today
    // The files keep the order in which they were given.
    EXPECT_EQ(d.withholdings, (std::vector<std::string>{"q1.txt", "q2.txt"}));
    // Without an input argument the list is not left empty: it holds a single dash.
    EXPECT_EQ(d.inputs, std::vector<std::string>{"-"});
    const LibroCommand s = ParseLibroCommand({"--resumen", "--rif", "J308554839", "--excedente", "1.500,50",
                                              "--retenciones-anteriores", "20", "c", "v"},
                                             today);
    EXPECT_TRUE(s.summary);
    // Amounts on the command line may be written with a thousands point and decimal comma:
    // 1.500,50 is 150050 hundredths.
    EXPECT_EQ(s.surplus, Hundredths{150050});
    EXPECT_EQ(s.withheld_before, Hundredths{2000});

    // The RIF J1 is too short to be a real one, yet the error expected is another, so the parser
    // must not stop at it. In the case of -5 the dash must not make it an option: it is read as
    // the amount and refused for its sign.
    const std::vector<CommandCase> mistakes = {
        {{"--rif", "J308554839"}, "--compras o --ventas"},
        {{"--compras", "--ventas", "--rif", "J308554839"}, "una sola vez"},
        {{"--compras"}, "Falta --rif o --empresa"},
        {{"--compras", "--rif", "J1", "--config", "x.ini"}, "--config solo tiene sentido con --empresa"},
        {{"--ventas", "--rif", "J1", "--retenciones", "q1.txt"}, "úselo con --compras"},
        {{"--compras", "--rif", "J1", "--retenciones", "a", "--retenciones", "b", "--retenciones", "c"},
         "dos veces"},
        {{"--compras", "--rif", "J1", "--excedente", "10"}, "úselo con --resumen"},
        {{"--compras", "--rif", "J1", "--revisar", "-o", "x.xlsx"}, "Con --revisar no se escribe"},
        {{"--compras", "--rif", "J1", "a", "b"}, "Sobra el argumento \"b\""},
        {{"--resumen", "--rif", "J1", "c"}, "los dos libros"},
        {{"--resumen", "--rif", "J1", "--compras", "c", "v"}, "quite --compras o --ventas"},
        {{"--resumen", "--rif", "J1", "--pdf", "x.pdf", "c", "v"}, "solo se escribe el resumen"},
        {{"--resumen", "--rif", "J1", "--excedente", "-5", "c", "v"}, "monto positivo"},
        {{"--compras", "--rif", "J1", "--mes", "13"}, "del 1 al 12"},
        {{"--compras", "--rif", "J1", "--ano", "26"}, "cuatro cifras"},
        {{"--compras", "--rif", "J1", "--formato", "xml"}, "xlsx, ods, csv o tsv"},
        {{"--compras", "--rif", "J1", "--quincena", "1"}, "Opción desconocida: --quincena"},
        {{"--compras", "--rif"}, "Falta el valor de la opción --rif"},
    };
    // The type is checked too: a mistake in the options must be a UsageError, not just some error
    // with the right words.
    for (const CommandCase& m : mistakes)
        EXPECT_TRUE(ThrowsUserError<UsageError>([&] { ParseLibroCommand(m.args, today); }, {m.fragment}))
            << m.args[0] << " " << m.fragment;
}

}  // namespace
