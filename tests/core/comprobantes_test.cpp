// The certificates' figures, names and numbers, without drawing them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "comprobantes/AnnualStatement.h"
#include "comprobantes/Beneficiaries.h"
#include "comprobantes/CertificateSettings.h"
#include "comprobantes/Certificates.h"
#include "comprobantes/PrintableText.h"
#include "comprobantes/SemicolonCsv.h"
#include "fiscal/Rif.h"
#include "fiscal/Sustraendo.h"
#include "retenciones/IslrTotals.h"
#include "retenciones/Review.h"
#include "tests/UserErrors.h"

namespace {

// Puts the header line before the rows. It counts as row 1, so the first row of data is the one
// that messages call row 2.
WithholdingsTable Table(const std::string& rows) {
    WithholdingsTable table;
    table.PasteText(
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\n" +
        rows);
    return table;
}

// Reads the rows strictly and then applies the sustraendo, in that order, because the second step
// changes what the first one read.
std::vector<Withholding> Computed(const std::string& rows, const UtTable& ut, SustraendoMode mode) {
    auto w = ReadWithholdings(Table(rows));
    ApplySustraendo(w, ut, mode);
    return w;
}

TEST(Sustraendo, IsTheUtTimes83_3334TimesTheRateRoundedToTheCent) {
    // All three values are in hundredths: 4300 is a UT of 43,00, and a rate of 300 is 3 %.
    // Rounding is done once, on the finished product, so 179,16681 becomes 17917.
    struct Case {
        Hundredths ut, rate, expected;
    } cases[] = {
        {4300, 300, 10750},                    // 43 × 83,3334 × 3 % = 107,500086
        {4300, 500, 17917},                    // 179,16681
        {4300, 125, 4479},                     // 44,791702
        {4300, 0, 0},       {900, 300, 2250},  // Bs 9, an older UT: 22,500018
    };
    for (const Case& c : cases)
        EXPECT_EQ(SustraendoOf(c.ut, c.rate), c.expected)
            << FormatVenezuelan(c.ut) << " " << FormatVenezuelan(c.rate);
}

TEST(Sustraendo, OnlyTheResidentPersonCodesCarryOne) {
    for (int code : {2, 6, 10, 12, 14, 18, 25, 49, 53, 57, 61, 71, 73, 75, 77, 79, 83})
        EXPECT_TRUE(CarriesSustraendo(code)) << code;
    // Neighbouring codes can differ, such as 53, which carries a sustraendo, and 54, which does
    // not, so a range of codes cannot stand in for the list.
    for (int code : {1, 3, 5, 11, 24, 54, 55, 72, 84, 86}) EXPECT_FALSE(CarriesSustraendo(code)) << code;
}

TEST(Sustraendo, TheUtInForceIsTheLatestStartedOnOrBeforeTheDay) {
    // The rows are given newest first, so the one in force has to be found by comparing dates and
    // not by its place in the table.
    const UtTable table = {{{2025, 6, 2}, 4300, "G.O. 43.140"}, {{2024, 1, 1}, 900, "G.O. 1"}};
    // Before the first start there is no UT at all and the result is empty, so a caller has to
    // test it before reading the value.
    EXPECT_FALSE(UtOn(table, {2023, 12, 31}));
    EXPECT_EQ(UtOn(table, {2024, 1, 1})->value, 900);
    EXPECT_EQ(UtOn(table, {2025, 6, 1})->value, 900);
    // The starting day itself already takes the new value, while the day before keeps 900.
    EXPECT_EQ(UtOn(table, {2025, 6, 2})->value, 4300);
    EXPECT_EQ(UtOn(DefaultUtTable(), {2026, 11, 30})->gaceta, "G.O. 43.140");
}

TEST(Withheld, IsTheTaxLessTheSustraendoAppliedNeverMoreThanTheTax) {
    // Expected amounts in hundredths. The sustraendo is the part actually applied, capped at the
    // tax, so tax less sustraendo never falls below zero.
    struct Case {
        const char* row;
        Hundredths tax, sustraendo, withheld;
    } cases[] = {
        {"V123456789\t1\t00-1\t10/11/2026\t002\t5000.00\t3\n", 15000, 10750, 4250},  // 150,00 − 107,50
        // 30,00 is below the sustraendo of 107,50: only 30,00 of it is applied.
        {"V123456789\t1\t00-1\t10/11/2026\t002\t1000.00\t3\n", 3000, 3000, 0},
        {"J308554839\t1\t00-1\t10/11/2026\t001\t1000.00\t3\n", 3000, 0, 3000},  // no sustraendo
        {"V123456789\t1\t00-1\t10/11/2026\t002\t5000.00\t0\n", 0, 0,
         0},  // rate 0: still a line, nothing withheld
        {"V123456789\t1\t00-1\t10/11/2026\t053\t1234.57\t1.25\n", 1543, 1543, 0},  // 15,43 of 44,79
        {"J308554839\t1\t00-1\t10/11/2026\t054\t1234.57\t1.25\n", 1543, 0, 1543},  // 15,432125 to the cent
        {"V123456789\t1\t00-1\t10/11/2026\t002\t10000000.01\t3\n", 30000000, 10750, 29989250},
    };
    for (const Case& c : cases) {
        // Each row is computed alone and per payment, so no earlier row can have used up part of
        // its sustraendo.
        const auto w = Computed(c.row, DefaultUtTable(), SustraendoMode::kPerPayment);
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].tax, c.tax) << c.row;
        EXPECT_EQ(w[0].sustraendo, c.sustraendo) << c.row;
        EXPECT_EQ(w[0].withheld, c.withheld) << c.row;
    }
}

TEST(Withheld, AUtChangeWithinTheMonthGivesEachDayItsOwnSustraendo) {
    const UtTable ut = {{{2025, 6, 2}, 4300, "G.O. 43.140"}, {{2026, 11, 16}, 5000, "G.O. 99.999"}};
    const auto w = Computed(
        "V123456789\t1\t00-1\t15/11/2026\t002\t10000\t3\n"
        "V123456789\t2\t00-2\t16/11/2026\t002\t10000\t3\n",
        ut, SustraendoMode::kPerPayment);
    // The UT is chosen by the day of each operation: the 15th still uses 43 and takes 107,50 from
    // the tax, the 16th uses 50 and takes 125,00.
    EXPECT_EQ(w[0].sustraendo, 10750);
    EXPECT_EQ(w[0].ut->value, 4300);
    EXPECT_EQ(w[1].sustraendo, 12500);  // 50 × 83,3334 × 3 % = 125,0001
    EXPECT_EQ(w[1].ut->gaceta, "G.O. 99.999");
    // 192,50 and 175,00 are left after the two sustraendos, 367,50 in all.
    EXPECT_EQ(TotalWithheld(w), (30000 - 10750) + (30000 - 12500));
}

TEST(Withheld, PerMonthTheSustraendoIsTakenOncePerBeneficiaryCodeAndRate) {
    const std::string rows =
        "V123456789\t1\t00-1\t02/11/2026\t002\t2000\t3\n"   // tax 60,00
        "V123456789\t2\t00-2\t09/11/2026\t002\t2000\t3\n"   // tax 60,00
        "V123456789\t3\t00-3\t10/11/2026\t002\t2000\t3\n"   // tax 60,00
        "V987654321\t4\t00-4\t10/11/2026\t002\t2000\t3\n";  // another beneficiary: its own
    const auto monthly = Computed(rows, DefaultUtTable(), SustraendoMode::kPerMonth);
    // One allowance of 107,50 is spent in row order: the first row takes its whole tax of 60,00,
    // the second the 47,50 that remain and the third nothing. The fourth row belongs to another
    // beneficiary, whose own allowance covers its 60,00.
    EXPECT_EQ(monthly[0].sustraendo, 6000);
    EXPECT_EQ(monthly[1].sustraendo, 4750);
    EXPECT_EQ(monthly[2].sustraendo, 0);
    EXPECT_EQ(monthly[2].withheld, 6000);
    EXPECT_EQ(monthly[3].withheld, 0);
    // 180,00 − 107,50 for the first beneficiary; nothing for the second.
    EXPECT_EQ(TotalWithheld(monthly), 7250);
    // Per payment, each row alone stays below the sustraendo.
    EXPECT_EQ(TotalWithheld(Computed(rows, DefaultUtTable(), SustraendoMode::kPerPayment)), 0);
}

// The month's totals are what its certificates add up to, in either grouping and either mode; each
// certificate row reads base × rate = tax and tax − sustraendo applied = withheld.
TEST(Withheld, TheCertificatesAddUpToTheMonthsTotals) {
    // The rows mix a beneficiary with several payments under one code, a code without sustraendo
    // and a second code that carries one, so both modes and both groupings have something to tell
    // apart.
    const std::string rows =
        "V123456781\t1\t1\t02/11/2026\t002\t3500\t3\n"      // 105,00, under the sustraendo
        "V123456781\t2\t2\t03/11/2026\t002\t3500\t3\n"      // again
        "V123456781\t3\t3\t04/11/2026\t002\t40000\t3\n"     // 1.200,00 − 107,50
        "J308554839\t4\t4\t05/11/2026\t001\t1234.57\t2\n"   // no sustraendo
        "V987654321\t5\t5\t06/11/2026\t053\t5000\t1.25\n";  // 62,50 − 44,79
    for (const SustraendoMode mode : {SustraendoMode::kPerPayment, SustraendoMode::kPerMonth}) {
        // The totals come straight from the table, while the certificates come from withholdings
        // read separately. The test holds these two routes to the same figures.
        const Totals totals = IslrDeclarationTotals(Table(rows), DefaultUtTable(), mode);
        auto withholdings = ReadWithholdings(Table(rows));
        ApplySustraendo(withholdings, DefaultUtTable(), mode);
        for (const Grouping grouping : {Grouping::kPerBeneficiary, Grouping::kPerWithholding}) {
            // Both sums start again for each grouping, since either way of grouping must reach the
            // month's totals alone.
            Hundredths base = 0, withheld = 0;
            for (const Certificate& c : GroupCertificates(withholdings, Party{}, Beneficiaries(), "202611",
                                                          "01/12/2026", grouping)) {
                base += c.base;
                withheld += c.withheld;
                EXPECT_EQ(c.tax - c.sustraendo, c.withheld);
                for (const Withholding& w : c.lines) {
                    // The tax is recomputed from the row's own base and rate, so a reader with the
                    // certificate in hand can repeat the sum.
                    EXPECT_EQ(w.tax, PercentOf(w.base, w.rate)) << w.row;
                    EXPECT_LE(w.sustraendo, w.tax) << w.row;
                    EXPECT_EQ(w.tax - w.sustraendo, w.withheld) << w.row;
                }
            }
            // Per payment the month keeps 1.092,50 + 24,69 + 17,71. Per month the first
            // beneficiary's taxes of 210,00 and 1.200,00 lose 107,50 once, which leaves 1.302,50
            // in place of 1.092,50.
            EXPECT_EQ(base, totals.amount);
            EXPECT_EQ(withheld, totals.withheld);
        }
        // Per payment the two rows under the sustraendo keep nothing; per month the code's 3 rows
        // together take it once.
        EXPECT_EQ(totals.withheld, mode == SustraendoMode::kPerPayment
                                       ? 109250 + 2469 + 1771
                                       : (21000 + 120000 - 10750) + 2469 + 1771);
    }
}

TEST(Withheld, ADayBeforeEveryUtIsRefusedForCodesWithSustraendoOnly) {
    // The day is earlier than the first UT of the default table, so no sustraendo can be worked
    // out for a code that needs one.
    const std::string old_row = "V123456789\t1\t00-1\t10/11/2020\t002\t5000\t3\n";
    EXPECT_TRUE(ThrowsUserError([&] { Computed(old_row, DefaultUtTable(), SustraendoMode::kPerPayment); },
                                std::vector<std::string>{"10/11/2020", "fila 2", "unidad tributaria"}));
    // Code 001 takes no sustraendo, so the same old day is accepted and the whole 3 % of 5.000,00
    // is withheld.
    EXPECT_EQ(Computed("J308554839\t1\t00-1\t10/11/2020\t001\t5000\t3\n", DefaultUtTable(),
                       SustraendoMode::kPerPayment)[0]
                  .withheld,
              15000);
}

TEST(Withheld, TheReviewsTotalTakesTheSustraendoFromValuesStillToCorrect) {
    // These values are written as a user may type them, such as a code of one digit or an amount
    // with a point for thousands. ReadWithholdings refuses such forms, but the review's totals
    // still count them, so that the figure on screen makes sense before the corrections.
    const WithholdingsTable table = Table(
        "V123456781\t1\t1\t5/11/2026\t2\t5.000,00\t3\n"   // 150,00 − 107,50
        "V123456781\t2\t2\t06/11/2026\t002\t1000\t3 %\n"  // 30,00, all of it taken
        "J308554839\t3\t3\t06/11/2026\t001\t1000\t3\n"    // no sustraendo
        "V123456781\t4\t4\t06/11/2020\t002\t1000\t3\n"    // before every UT: the review says so
        "V123456781\t5\t5\t06/11/2026\t002\tmil\t3\n");   // unreadable: counted nowhere
    // Taxes of the four readable rows: 150,00 + 30,00 + 30,00 + 30,00 = 240,00. Per payment 107,50
    // and 30,00 are taken off, which leaves 102,50, the figure expected in the status line. The
    // row older than every UT keeps its full tax.
    const Hundredths gross = 15000 + 3000 + 3000 + 3000;
    EXPECT_EQ(IslrDeclarationTotals(table, DefaultUtTable(), SustraendoMode::kPerPayment).withheld,
              gross - (10750 + 3000));
    // Per month the second row uses up what the first left: 180,00 − 107,50.
    EXPECT_EQ(IslrDeclarationTotals(table, DefaultUtTable(), SustraendoMode::kPerMonth).withheld,
              gross - 10750);
    Review review = ReviewRelation(table, "J308554839", "2026", "11");
    // The review's own sum is the tax before any sustraendo. The status line shows the reduced
    // amount after UseTotals hands it the figures worked out elsewhere.
    EXPECT_EQ(review.Sums().withheld, 15000 + 3000 + 3000 + 3000);
    const Totals totals = IslrDeclarationTotals(table, DefaultUtTable(), SustraendoMode::kPerPayment);
    // The count takes in all five rows, the unreadable one too, while the amount adds the four
    // that can be read: 5.000,00 + 3 × 1.000,00.
    EXPECT_EQ(totals.withholdings, 5);
    EXPECT_EQ(totals.amount, 500000 + 100000 + 100000 + 100000);
    EXPECT_EQ(totals.unreadable, 1);
    review.UseTotals(totals);
    EXPECT_NE(review.StatusLine().find("Retención: 102,50"), std::string::npos) << review.StatusLine();
}

TEST(CertificateSettings, TheUtRowsAndTheModeReadBackFromTheirLines) {
    // With no UT lines at all the default table is used.
    EXPECT_EQ(ReadCertificateSettings(SettingsList::FromText("generales_General=\n")).ut, DefaultUtTable());
    const CertificateSettings back = ReadCertificateSettings(SettingsList::FromText(
        "generales_ut000_desde=02/06/2025\ngenerales_ut000_valor=43\ngenerales_ut000_gaceta=G.O. 43.140\n"
        "generales_ut001_desde=16/11/2026\ngenerales_ut001_valor=50\ngenerales_ut001_gaceta=G.O. 99.999\n"
        "generales_sustraendo=mensual\n"));
    // The first row in the text equals the default table's single row, so the expected table is
    // the default with the second row added.
    UtTable expected = DefaultUtTable();
    expected.push_back({{2026, 11, 16}, 5000, "G.O. 99.999"});
    EXPECT_EQ(back.ut, expected);
    EXPECT_EQ(back.mode, SustraendoMode::kPerMonth);
    EXPECT_TRUE(ThrowsUserError(
        [] {
            ReadCertificateSettings(
                SettingsList::FromText("generales_ut000_desde=2025-06-02\ngenerales_ut000_valor=43\n"));
        },
        std::vector<std::string>{"generales_ut000_desde", "2025-06-02"}));
    EXPECT_TRUE(ThrowsUserError(
        [] {
            // Values use a decimal point, so 43,00 is refused by its key and not read as some
            // other amount.
            ReadCertificateSettings(
                SettingsList::FromText("generales_ut000_desde=02/06/2025\ngenerales_ut000_valor=43,00\n"));
        },
        std::vector<std::string>{"generales_ut000_valor"}));
}

TEST(CertificateSettings, ARowAfterAGapCountsAndWhatCannotBeTrustedIsRefusedByKey) {
    // Rows 000 and 002: the gap hides nothing, and the value after it is the one in force.
    const CertificateSettings gap = ReadCertificateSettings(
        SettingsList::FromText("generales_ut000_desde=02/06/2025\ngenerales_ut000_valor=43\n"
                               "generales_ut002_desde=16/11/2026\ngenerales_ut002_valor=50\n"
                               "generales_sustraendo=pago\n"));
    // Reading does not stop at the missing row 001. If it did, the UT that starts in November
    // would be lost and the older one applied without notice.
    ASSERT_EQ(gap.ut.size(), 2u);
    EXPECT_EQ(UtOn(gap.ut, {2026, 12, 1})->value, 5000);
    EXPECT_EQ(gap.mode, SustraendoMode::kPerPayment);
    // A sound first row goes before every case, so the refusal can only come from the lines added
    // to it.
    const std::string first = "generales_ut000_desde=02/06/2025\ngenerales_ut000_valor=43\n";
    // Accepted values lie above zero and up to 1.000.000,00, so one cent more is refused. Two rows
    // starting on the same day are refused wherever they stand, here 000 and 005, because neither
    // could be said to be in force.
    const struct {
        std::string lines;
        std::vector<std::string> says;
    } cases[] = {
        // 28 digits would overflow the sustraendo into a negative amount.
        {"generales_ut001_desde=01/01/2026\ngenerales_ut001_valor=1234567890123456789012345678\n",
         {"generales_ut001_valor", "pasa de 1.000.000,00"}},
        {"generales_ut001_desde=01/01/2026\ngenerales_ut001_valor=1000000.01\n", {"generales_ut001_valor"}},
        {"generales_ut001_desde=01/01/2026\ngenerales_ut001_valor=0\n", {"generales_ut001_valor"}},
        {"generales_ut005_desde=02/06/2025\ngenerales_ut005_valor=44\n",
         {"generales_ut000_desde", "generales_ut005_desde", "mismo día"}},
        {"generales_sustraendo=anual\n", {"«generales_sustraendo=anual»", "pago", "mensual"}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ThrowsUserError([&] { ReadCertificateSettings(SettingsList::FromText(first + c.lines)); },
                                    c.says))
            << c.lines;
    // At the limit the sustraendo is still a right amount.
    const CertificateSettings limit = ReadCertificateSettings(
        SettingsList::FromText("generales_ut000_desde=02/06/2025\ngenerales_ut000_valor=1000000\n"));
    // At a rate of 100 % the largest UT gives 1.000.000 × 83,3334 = 83.333.400,00, which is
    // 8333340000 in hundredths.
    EXPECT_EQ(SustraendoOf(limit.ut[0].value, 10000), 8333340000);
}

TEST(ReadWithholdings, AValueTheCertificateCannotReadNamesRowAndColumn) {
    // Each row has one value that cannot go on a certificate: a date in another order, a 31st of
    // November, a code of one digit, an amount with a comma, a rate above 100 and a missing RIF.
    // The message must name the row and the column heading.
    struct Case {
        const char* row;
        const char* column;
    } cases[] = {
        {"V123456789\t1\t00-1\t2026-11-10\t002\t5000\t3\n", "FechaOperacion"},
        {"V123456789\t1\t00-1\t31/11/2026\t002\t5000\t3\n", "FechaOperacion"},
        {"V123456789\t1\t00-1\t10/11/2026\t2\t5000\t3\n", "CodigoConcepto"},
        {"V123456789\t1\t00-1\t10/11/2026\t002\t5.000,00\t3\n", "MontoOperacion"},
        {"V123456789\t1\t00-1\t10/11/2026\t002\t5000\t101\n", "PorcentajeRetencion"},
        {"\t1\t00-1\t10/11/2026\t002\t5000\t3\n", "RifRetenido"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ThrowsUserError([&] { ReadWithholdings(Table(c.row)); },
                                    std::vector<std::string>{"Fila 2", c.column}))
            << c.row;
    // Here the fault is in the header: whole columns are missing, and the message names one of
    // them without any row.
    WithholdingsTable no_rate;
    no_rate.PasteText("RifRetenido\tMontoOperacion\nV123456789\t1\n");
    EXPECT_TRUE(
        ThrowsUserError([&] { ReadWithholdings(no_rate); }, std::vector<std::string>{"NumeroFactura"}));
}

TEST(SemicolonCsv, ReadsWhatItWritesWithQuotesAndLineEnds) {
    // One field for each thing that needs care: the separator itself, quotes, a line break inside
    // a value and an empty last field.
    const std::vector<std::string> fields = {"J308554839", "Pérez; Hijos", "Dice \"hola\"",
                                             "Línea 1\r\nLínea 2", ""};
    const std::string text =
        std::string(kUtf8Bom) + SemicolonCsvLine({"a", "b"}) + SemicolonCsvLine(fields) + "\r\n";
    const auto records = ParseSemicolonCsv(text, "de prueba");
    // The blank line at the end does not make a record, and the mark at the start does not become
    // part of the first field.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], fields);
    EXPECT_TRUE(ThrowsUserError([] { ParseSemicolonCsv("a;\"b\nc", "de prueba"); },
                                std::vector<std::string>{"comillas sin cerrar", "línea 1"}));
    // The byte E9 followed by a plain letter is not valid UTF-8, so the file is refused and not
    // read with a wrong letter.
    EXPECT_TRUE(ThrowsUserError([] { ParseSemicolonCsv("P\xE9rez", "de prueba"); },
                                std::vector<std::string>{"UTF-8"}));
}

TEST(Rif, PrintedWithHyphensAndKeptPlain) {
    EXPECT_EQ(PrintedRif("J308554839"), "J-30855483-9");
    EXPECT_EQ(PrintedRif("j-30855483-9"), "J-30855483-9");
    // Without its nine digits a RIF cannot be split into groups, so it is printed as it came.
    EXPECT_EQ(PrintedRif("J3085548"), "J3085548");
    // The plain form drops blanks and hyphens and raises the letter. Lookups and comparisons use
    // it, so that one RIF written in two ways is still one.
    EXPECT_EQ(PlainRif(" v-12345678-9 "), "V123456789");
}

TEST(Beneficiaries, TheFileReadsBackAndANewerNameReplacesAnOlderOne) {
    Beneficiaries known = Beneficiaries::Parse(std::string(kUtf8Bom) +
                                               "RIF;Nombre;Dirección\r\n"
                                               "J-30855483-9;Acme, C.A.;\"Av. Principal; Caracas\"\r\n"
                                               "V123456789;José Pérez;\r\n");
    ASSERT_EQ(known.All().size(), 2u);
    // The file has this RIF with hyphens, yet it is found by its plain form.
    EXPECT_EQ(known.Find("J308554839")->address, "Av. Principal; Caracas");
    // Writing is stable: what has been written once reads back and is written again as the same
    // bytes.
    EXPECT_EQ(Beneficiaries::Parse(known.Bytes()).Bytes(), known.Bytes());
    EXPECT_TRUE(known.Bytes().starts_with(kUtf8Bom));

    EXPECT_FALSE(known.Learn("V-12345678-9", "José Pérez", ""));         // nothing new
    EXPECT_TRUE(known.Learn("J308554839", "Acme Venezuela, C.A.", ""));  // a newer name
    EXPECT_EQ(known.Find("J308554839")->name, "Acme Venezuela, C.A.");
    EXPECT_EQ(known.Find("J308554839")->address,
              "Av. Principal; Caracas");                       // an empty address keeps the known one
    EXPECT_FALSE(known.Learn("G200000000", "", "Somewhere"));  // no name, nothing learnt
    EXPECT_EQ(known.Find("G200000000"), nullptr);

    // The two records differ only in how the RIF is written, so they repeat one beneficiary. The
    // message shows the second in the form with hyphens.
    EXPECT_TRUE(ThrowsUserError([] { Beneficiaries::Parse("V123456789;A\r\nV-12345678-9;B\r\n"); },
                                std::vector<std::string>{"repite", "V-12345678-9", "registro 2"}));
    EXPECT_TRUE(ThrowsUserError([] { Beneficiaries::Parse(";Sin RIF\r\n"); },
                                std::vector<std::string>{"falta un RIF"}));
}

TEST(Beneficiaries, TheTableTeachesNamesReportsConflictsAndListsWhatIsMissing) {
    WithholdingsTable table;
    table.PasteText(
        "RifRetenido\tNombreRetenido\tDireccionRetenido\n"
        "J308554839\tAcme\tCaracas\n"
        "V123456789\t\t\n"
        "J308554839\tAcme, C.A.\t\n"
        "G200000000\t\t\n"
        "V123456789\t\t\n");
    Beneficiaries known;
    // Learning goes by RIF. The two names given for the J beneficiary are reported as a conflict
    // and the later one is kept, but the later row's empty address does not erase the one already
    // learnt.
    const LearnedFromTable learned = LearnFromTable(known, table);
    EXPECT_TRUE(learned.changed);
    EXPECT_EQ(learned.conflicting, std::vector<std::string>{"J308554839"});
    EXPECT_EQ(known.Find("J308554839")->name, "Acme, C.A.");  // the later row
    EXPECT_EQ(known.Find("J308554839")->address, "Caracas");
    // Each RIF without a name is listed once, in the order it first appears, although the V
    // beneficiary has two rows.
    EXPECT_EQ(MissingNames(known, table), (std::vector<std::string>{"V123456789", "G200000000"}));
    known.Learn("V123456789", "José", "");
    EXPECT_EQ(MissingNames(known, table), std::vector<std::string>{"G200000000"});
    // A second pass over the same table changes nothing.
    EXPECT_FALSE(LearnFromTable(known, table).changed);
}

// ---- Numbering -------------------------------------------------------------------------------------

std::vector<Certificate> Month(const std::string& rows, const std::string& agent = "J308554839",
                               const std::string& period = "202611",
                               Grouping grouping = Grouping::kPerBeneficiary) {
    auto w = ReadWithholdings(Table(rows));
    // Certificates in these tests use the default UT and the mode per payment. Most of their rows
    // have code 001, which takes no sustraendo, so 1.000,00 at 3 % withholds a plain 30,00.
    ApplySustraendo(w, DefaultUtTable(), SustraendoMode::kPerPayment);
    return GroupCertificates(w, Party{"Agente", agent, "", ""}, Beneficiaries(), period, "01/12/2026",
                             grouping);
}

std::vector<std::string> NumbersOf(const std::vector<Certificate>& certificates) {
    std::vector<std::string> out;
    for (const Certificate& c : certificates) out.push_back(c.number);
    return out;
}

// The V beneficiary has the first and third rows with another in between, so grouping by
// beneficiary has to bring together rows that are not adjacent. The result is two certificates, V
// first.
const std::string kThree =
    "V123456789\tA1\t00-1\t02/11/2026\t001\t1000\t3\n"
    "J308554839\tB1\t00-2\t03/11/2026\t001\t1000\t3\n"
    "V123456789\tA2\t00-3\t04/11/2026\t001\t1000\t3\n";

TEST(CertificateLog, NumbersInBeneficiaryOrderAndGivesTheSameNumbersAgain) {
    CertificateLog log;
    auto first = Month(kThree);
    // Number writes the numbers into the certificates it is given and returns one state for each,
    // in the same order.
    EXPECT_EQ(log.Number(first, Grouping::kPerBeneficiary),
              (std::vector<Numbering>{Numbering::kNew, Numbering::kNew}));
    // A number is the period's year and month followed by a count of eight digits.
    EXPECT_EQ(NumbersOf(first), (std::vector<std::string>{"20261100000001", "20261100000002"}));
    EXPECT_EQ(first[0].Invoices(), "A1 A2");
    EXPECT_EQ(first[0].FileName(), "COMPROBANTE_202611_20261100000001_V123456789.pdf");

    // Read back from its bytes, as the next run does.
    CertificateLog again = CertificateLog::Parse(log.Bytes());
    // A second run starts from nothing but these two logged entries. Recognising them is what
    // keeps a reprinted certificate on its number.
    ASSERT_EQ(again.Entries().size(), 2u);
    auto second = Month(kThree);
    EXPECT_EQ(again.Number(second, Grouping::kPerBeneficiary),
              (std::vector<Numbering>{Numbering::kSame, Numbering::kSame}));
    EXPECT_EQ(NumbersOf(second), NumbersOf(first));
    EXPECT_EQ(again.Entries().size(), 2u);  // nothing to add
}

TEST(CertificateLog, ANewBeneficiaryGetsTheNextNumberAndAChangedOneKeepsItsNumber) {
    CertificateLog log;
    auto first = Month(kThree);
    // This first call gives 1 to the V beneficiary and 2 to the J one, the numbers the second call
    // has to respect.
    log.Number(first, Grouping::kPerBeneficiary);
    // The month again with a new beneficiary first in the table, and V123456789 with a changed amount.
    auto second = Month(
        "G200000000\tC1\t00-9\t05/11/2026\t001\t500\t3\n"
        "V123456789\tA1\t00-1\t02/11/2026\t001\t1000\t3\n"
        "J308554839\tB1\t00-2\t03/11/2026\t001\t1000\t3\n"
        "V123456789\tA2\t00-3\t04/11/2026\t001\t2000\t3\n");
    EXPECT_EQ(log.Number(second, Grouping::kPerBeneficiary),
              (std::vector<Numbering>{Numbering::kNew, Numbering::kChanged, Numbering::kSame}));
    // Numbers follow what was logged and not the table's order: the new beneficiary, though first
    // in the table, takes the next free number, 3.
    EXPECT_EQ(NumbersOf(second),
              (std::vector<std::string>{"20261100000003", "20261100000001", "20261100000002"}));
    // The two first entries are joined by one for the new beneficiary and one for the changed
    // certificate. The unchanged one adds nothing.
    ASSERT_EQ(log.Entries().size(), 4u);
    // The changed certificate is logged by a further line with its old number, and the earlier
    // line stays.
    EXPECT_EQ(log.Entries()[3].number, "20261100000001");
    // The taxes of its two rows are now 30,00 and 60,00.
    EXPECT_EQ(log.Entries()[3].withheld, "90,00");
    // Another company or another month counts from one.
    auto other_company = Month(kThree, "G200000000");
    log.Number(other_company, Grouping::kPerBeneficiary);
    // The count is kept per agent and period, so the same number given to another agent is no
    // clash.
    EXPECT_EQ(other_company[0].number, "20261100000001");
    auto other_month = Month(kThree, "J308554839", "202612");
    log.Number(other_month, Grouping::kPerBeneficiary);
    EXPECT_EQ(other_month[1].number, "20261200000002");
}

TEST(CertificateLog, OnePerWithholdingIsFoundAgainByItsInvoice) {
    // The added row repeats invoice A2 with another control number and concept code, so the
    // invoice alone does not tell the two withholdings apart.
    const std::string rows = kThree + "V123456789\tA2\t00-4\t04/11/2026\t003\t1000\t3\n";  // A2 twice
    CertificateLog log;
    auto first = Month(rows, "J308554839", "202611", Grouping::kPerWithholding);
    log.Number(first, Grouping::kPerWithholding);
    EXPECT_EQ(NumbersOf(first), (std::vector<std::string>{"20261100000001", "20261100000002",
                                                          "20261100000003", "20261100000004"}));
    auto second = Month("V123456789\tA2\t00-3\t04/11/2026\t001\t1000\t3\n", "J308554839", "202611",
                        Grouping::kPerWithholding);
    EXPECT_EQ(log.Number(second, Grouping::kPerWithholding), std::vector<Numbering>{Numbering::kSame});
    // The month now holds a single row, yet it does not start again at 1. It is matched with what
    // the log has for A2, and the first of the two entries gives its number.
    EXPECT_EQ(second[0].number, "20261100000003");
}

TEST(CertificateLog, ALineItCannotReadStopsTheNumbering) {
    // The line has three of the eight fields. Skipping it could give its number out again, so the
    // whole log is refused.
    EXPECT_TRUE(ThrowsUserError([] { CertificateLog::Parse("J308554839;123;01/12/2026\r\n"); },
                                std::vector<std::string>{"no se numera nada", "línea 1"}));
}

// A log line as the numbering writes it, with fields replaced by name.
std::string LogLine(const std::string& agent, const std::string& number, const std::string& period,
                    const std::string& beneficiary, const std::string& tax = "") {
    // The eight fields of a log line, with date, invoice, amount and file the same in every case.
    // The ninth, the tax, is added when one is given, so a line without it keeps the shorter form.
    std::vector<std::string> fields = {agent,       number, "01/12/2026", period,
                                       beneficiary, "A1",   "30,00",      "COMPROBANTE.pdf"};
    if (!tax.empty()) fields.push_back(tax);
    return SemicolonCsvLine(fields);
}

TEST(CertificateLog, ALogThatContradictsItselfIsRefusedNamingTheFileAndLine) {
    const std::string header = SemicolonCsvLine({"RIF agente", "Número", "Fecha", "Período", "RIF retenido",
                                                 "Facturas", "Total retenido", "Archivo"});
    // A sound line that goes before every case, so some cases can contradict it and the faulty
    // line is the third of the text.
    const std::string good = LogLine("J308554839", "20261100000001", "202611", "V123456789");
    const struct {
        std::string line;  // the third line, after the header and a good one
        std::vector<std::string> says;
    } cases[] = {
        {LogLine("J308554839", "2026110000000A", "202611", "V123456789"), {"«2026110000000A»", "AAAAMM"}},
        {LogLine("J308554839", "202611000000001", "202611", "V123456789"), {"«202611000000001»"}},
        {LogLine("J308554839", "20261300000001", "202613", "V123456789"), {"«202613»"}},
        {LogLine("J308554839", "20261100000000", "202611", "V123456789"), {"«20261100000000»"}},
        {LogLine("J308554839", "20261200000002", "202611", "V123456789"), {"no es del período 202611"}},
        {LogLine("J-3085548", "20261100000002", "202611", "V123456789"), {"agente «J3085548»"}},
        {LogLine("J308554839", "20261100000002", "202611", "123456789"), {"retenido «123456789»"}},
        {LogLine("J308554839", "20261100000002", "202611Q1", "V123456789"), {"«202611Q1»", "AAAAMM"}},
        {LogLine("J308554839", "20261100000002", "202611", "V123456789", "IVA"), {"AAAAMMQ1"}},
        // One number, two beneficiaries: the number would be given again to either.
        {LogLine("J308554839", "20261100000001", "202611", "G200000000"),
         {"20261100000001", "línea 2", "V-12345678-9", "G-20000000-0"}},
        // The same number in the same sequence written with the RIF in another form is the same agent.
        {LogLine("j-30855483-9", "20261100000001", "202611", "G200000000"), {"línea 2", "G-20000000-0"}},
        // An annulment of a number never given.
        {SemicolonCsvLine({"J308554839", "20261100000002", "02/12/2026", "202611", "V123456789", "A1",
                           "30,00", "ANULADO, sustituido por 20261100000003"}),
         {"anula el número 20261100000002"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> says = c.says;
        // Whatever the fault, the message must give the file as passed in, the line, and the
        // statement that nothing is numbered.
        says.push_back("\"/datos/Morvak_Anexo_Comprobantes.csv\", línea 3");
        says.push_back("no se numera nada");
        EXPECT_TRUE(ThrowsUserError(
            [&] { CertificateLog::Parse(header + good + c.line, "/datos/Morvak_Anexo_Comprobantes.csv"); },
            says))
            << c.line;
    }
    // What stays usable: a changed certificate's second line, another company's or tax's own sequence,
    // RIFs with hyphens and in lower case (read in their plain form, so that they count).
    const CertificateLog log = CertificateLog::Parse(
        header + good + LogLine("J308554839", "20261100000001", "202611", "v-12345678-9") +
        LogLine("G200000000", "20261100000001", "202611", "J308554839") +
        LogLine("J308554839", "20261100000001", "202611Q2", "J300000010", "IVA"));
    // All four lines are kept, although the number 20261100000001 is on each of them: the agent,
    // the tax or the repeated beneficiary explains why.
    ASSERT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries()[1].beneficiary_rif, "V123456789");
    CertificateLog again = log;
    auto month = Month(kThree);
    again.Number(month, Grouping::kPerBeneficiary);
    // The V beneficiary keeps 1, although its line was written with hyphens and in lower case. The
    // J one gets 2, since the lines of the other agent and the other tax do not move this
    // sequence.
    EXPECT_EQ(NumbersOf(month), (std::vector<std::string>{"20261100000001", "20261100000002"}));
}

TEST(CertificateLog, TheSequenceStopsAtItsLastEightDigitNumberGivingNone) {
    // The last number given is one short of the limit of eight digits, so a single number is left.
    CertificateLog log =
        CertificateLog::Parse(LogLine("J308554839", "20261199999998", "202611", "G200000000"));
    auto two = Month(kThree);
    // Two certificates need two numbers. The call is refused as a whole and does not give the last
    // number to the first of them.
    EXPECT_TRUE(ThrowsUserError([&] { log.Number(two, Grouping::kPerBeneficiary); },
                                {"99999999", "J-30855483-9", "202611", "no se numeró nada"}));
    EXPECT_EQ(log.Entries().size(), 1u);  // nothing added
    auto one = Month("V123456789\tA1\t00-1\t02/11/2026\t001\t1000\t3\n");
    log.Number(one, Grouping::kPerBeneficiary);
    // The number left is still there after the refusal, and one certificate can take it.
    EXPECT_EQ(one[0].number, "20261199999999");
}

// A log written before this check could hold a withholding on two certificates, one of each grouping:
// neither grouping can keep them, annulling mends it, and a number annulled is never found nor given
// again, even after a line an earlier version may add for it.
TEST(CertificateLog, AnAnnulledNumberStaysAnnulledAndAnnullingMendsAWithholdingOnTwoNumbers) {
    // Lines that differ in number, invoices and file, all for one beneficiary, agent and month.
    auto line = [](const std::string& number, const std::string& invoices, const std::string& file) {
        return SemicolonCsvLine(
            {"J308554839", number, "01/12/2026", "202611", "V123456789", invoices, "30,00", file});
    };
    const std::string rows =
        "V123456789\tA1\t00-1\t02/11/2026\t001\t1000\t3\n"
        "V123456789\tA2\t00-3\t04/11/2026\t001\t1000\t3\n";
    // Number 1 covers both invoices together, as when grouping by beneficiary, while 2 and 3 cover
    // one invoice each. Every withholding is therefore on two certificates.
    CertificateLog log = CertificateLog::Parse(line("20261100000001", "A1 A2", "uno.pdf") +
                                               line("20261100000002", "A1", "dos.pdf") +
                                               line("20261100000003", "A2", "tres.pdf"));
    for (const Grouping grouping : {Grouping::kPerBeneficiary, Grouping::kPerWithholding}) {
        auto month = Month(rows, "J308554839", "202611", grouping);
        std::vector<EarlierCertificate> earlier;
        // The third argument says whether earlier certificates may be annulled. With false, those
        // in the way are returned in the list and the log does not grow.
        log.Number(month, grouping, false, &earlier);
        EXPECT_FALSE(earlier.empty());
        EXPECT_EQ(log.Entries().size(), 3u);  // nothing numbered until told
    }
    auto month = Month(rows, "J308554839", "202611", Grouping::kPerBeneficiary);
    std::vector<EarlierCertificate> earlier;
    // With true, the three earlier certificates are annulled and a single new one replaces them.
    log.Number(month, Grouping::kPerBeneficiary, true, &earlier);
    ASSERT_EQ(earlier.size(), 3u);
    // The list names as many certificates as the limit allows, here 2, and gives the rest as a
    // count.
    EXPECT_EQ(EarlierList(earlier, 2),
              "N° 20261100000001 de V-12345678-9, N° 20261100000002 de V-12345678-9 y 1 más");
    // Annulled numbers stay used up, so the count goes on after 3.
    EXPECT_EQ(month[0].number, "20261100000004");
    EXPECT_EQ(month[0].replaces, (std::vector<Replaced>{{"20261100000001", "01/12/2026"},
                                                        {"20261100000002", "01/12/2026"},
                                                        {"20261100000003", "01/12/2026"}}));
    // An earlier version reads the annulments as lines like any other, and may add one after them.
    const std::string bytes = log.Bytes() + line("20261100000002", "A1", "dos-otra-vez.pdf");
    // Three original lines, three annulments and the new certificate. The annulments come before
    // it, so index 5 is the last of them and names its replacement.
    ASSERT_EQ(log.Entries().size(), 7u);
    EXPECT_EQ(log.Entries()[5].file, "ANULADO, sustituido por 20261100000004");
    // The text now ends with a plain line for number 2, written after its annulment. Reading must
    // keep the number annulled in spite of that line.
    CertificateLog read = CertificateLog::Parse(bytes);
    auto each = Month(rows, "J308554839", "202611", Grouping::kPerWithholding);
    read.Number(each, Grouping::kPerWithholding, false, &earlier);
    // Invoices A1 and A2 do not get back 2 and 3, their old numbers, but go on after 4.
    EXPECT_EQ(NumbersOf(each), (std::vector<std::string>{"20261100000005", "20261100000006"}));
    // The list held three certificates before this call and holds one now, so Number fills it
    // afresh and does not add to it.
    ASSERT_EQ(earlier.size(), 1u);  // only the live one made per beneficiary
    EXPECT_EQ(earlier[0].number, "20261100000004");
}

// ---- What the page can show ------------------------------------------------------------------------

TEST(PrintableText, AccentsWrittenApartAreComposedAndWhatTheFontsLackIsNamed) {
    // A text is either printed, perhaps with its accents composed, or refused with no result, and
    // then the offending character is named by its code point. The case with U+0000 gives its
    // length of 10, because a plain literal would end at the zero byte.
    const struct {
        std::string text;
        std::optional<std::string> printed;
        std::string offending;
    } cases[] = {
        {"Jose\xCC\x81 Pe\xCC\x81rez Mun\xCC\x83oz", "José Pérez Muñoz", ""},  // e + U+0301, n + U+0303
        {"A\xCC\x8A"
         "ngstro\xCC\x88m S\xCC\x8C",
         "Ångström Š", ""},
        {"Ya compuesto: Ñandú, €, œ", "Ya compuesto: Ñandú, €, œ", ""},
        {"Zbigniew Ą", std::nullopt, "«Ą» (U+0104)"},
        {"x\xCC\x81", std::nullopt, "U+0301"},          // an accent no letter of the code page takes
        {"e\xCC\x81\xCC\x81", std::nullopt, "U+0301"},  // a second accent on a composed letter
        {std::string("Acme\0 C.A.", 10), std::nullopt, "U+0000"},
        {"Dos\nlíneas", std::nullopt, "U+000A"},
        {"\xE2\x80\x8B", std::nullopt, "U+200B"},  // a zero-width space
    };
    for (const auto& c : cases) {
        std::string offending;
        EXPECT_EQ(PrintableText(c.text, &offending), c.printed) << c.text;
        EXPECT_NE(offending.find(c.offending), std::string::npos) << c.text << ": " << offending;
    }
}

TEST(PrintableText, APartyOverItsLimitsOrWithAnUnshowableLetterIsRefusedNamingItsRif) {
    // The literal is split before the last letter because a is a hexadecimal digit and would be
    // read as part of the escape. The address has exactly the longest length allowed, so the limit
    // itself is accepted.
    Party fine{
        "Mari\xCC\x81"
        "a",
        "V123456789", std::string(kMaxAddressCharacters, 'x'), ""};
    MakePrintable(fine, "del beneficiario");
    // MakePrintable changes the party in place: the accent written apart is now part of its
    // letter.
    EXPECT_EQ(fine.name, "María");
    // The names and addresses are one character over their limits, 151 against 150 and 251 against
    // 250. The last case is short enough but has a character the page cannot show.
    const struct {
        Party party;
        std::vector<std::string> says;
    } cases[] = {
        {{std::string(kMaxNameCharacters + 1, 'n'), "V123456789", "", ""},
         {"El nombre del beneficiario V-12345678-9", "151 caracteres", "150"}},
        {{"Ana", "V123456789", std::string(kMaxAddressCharacters + 1, 'd'), ""}, {"La dirección", "251"}},
        {{"Ana \xE2\x98\x83", "V123456789", "", ""}, {"El nombre del beneficiario V-12345678-9", "U+2603"}},
    };
    for (const auto& c : cases) {
        // A copy is needed because MakePrintable writes into the party it receives and the cases
        // are constant.
        Party party = c.party;
        EXPECT_TRUE(ThrowsUserError([&] { MakePrintable(party, "del beneficiario"); }, c.says))
            << c.says.front();
    }
}

// ---- The year ---------------------------------------------------------------------------------------

MonthWithholdings MonthOf(int month, const std::string& rows) {
    MonthWithholdings m{month, ReadWithholdings(Table(rows))};
    // The sustraendo is applied here, month by month, so the statements receive amounts already
    // final.
    ApplySustraendo(m.withholdings, DefaultUtTable(), SustraendoMode::kPerPayment);
    return m;
}

TEST(AnnualStatement, OneLinePerMonthConceptAndRateWithTheRunningTotal) {
    // The months are given out of order, March before January, to show that the statements put
    // them in calendar order before adding the running total.
    const std::vector<MonthWithholdings> months = {
        MonthOf(3,
                "J308554839\t1\t1\t05/03/2026\t054\t2000\t2\n"  // another concept and rate: its own line
                "J308554839\t2\t2\t05/03/2026\t001\t1000\t3\n"
                "V123456789\t3\t3\t06/03/2026\t002\t10000\t3\n"     // 300,00 − 107,50
                "J308554839\t4\t4\t07/03/2026\t001\t500.50\t3\n"    // same month, concept and rate: one line
                "J308554839\t6\t6\t08/03/2026\t054\t1000\t3\n"),    // same rate, another concept
        MonthOf(1, "J308554839\t5\t5\t05/01/2026\t001\t100\t0\n"),  // rate 0: a line, nothing withheld
    };
    const auto statements = BuildAnnualStatements(months, Party{"A", "G200000003", "", ""}, Beneficiaries(),
                                                  "2026", "15/01/2027");
    ASSERT_EQ(statements.size(), 2u);
    const AnnualStatement& j = statements[0];  // first seen in January, the earliest month
    EXPECT_EQ(j.beneficiary.rif, "J308554839");
    EXPECT_EQ(j.FileName(), "ARCV_2026_J308554839.pdf");
    struct Expected {
        int month, code;
        // Amounts in hundredths. In March, code 001 at 3 % joins two rows: 1.000,00 + 500,50 gives
        // 1.500,50, and 30,00 + 15,02 gives 45,02. The running total then goes 0, 45,02, 85,02 and
        // 115,02 through the lines in order of month, code and rate.
        Hundredths rate, base, withheld, accumulated;
    } expected[] = {{1, 1, 0, 10000, 0, 0},
                    {3, 1, 300, 150050, 4502, 4502},
                    {3, 54, 200, 200000, 4000, 8502},
                    {3, 54, 300, 100000, 3000, 11502}};
    // The count is checked first and stops the test if it differs, since the loop reads the
    // expected lines by the same index.
    ASSERT_EQ(j.lines.size(), std::size(expected));
    for (std::size_t i = 0; i < j.lines.size(); ++i) {
        const AnnualLine& line = j.lines[i];
        EXPECT_EQ(line.month, expected[i].month) << i;
        EXPECT_EQ(line.code, expected[i].code) << i;
        EXPECT_EQ(line.rate, expected[i].rate) << i;
        EXPECT_EQ(line.base, expected[i].base) << i;
        EXPECT_EQ(line.paid, expected[i].base) << i;
        EXPECT_EQ(line.withheld, expected[i].withheld) << i;
        EXPECT_EQ(line.accumulated, expected[i].accumulated) << i;
    }
    EXPECT_EQ(j.base, 460050);
    EXPECT_EQ(j.withheld, 11502);
    // The V beneficiary has one row, 300,00 less the sustraendo of 107,50.
    EXPECT_EQ(statements[1].withheld, 19250);
    // Months without data are returned and not refused, so the caller can tell the user which ones
    // the statement lacks.
    EXPECT_EQ(MissingMonths(months), (std::vector<int>{2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(AnnualStatement, AMonthGivenTwiceIsRefused) {
    // The two entries hold different invoices, but one month given twice would risk counting its
    // payments twice, so it is refused by the month's name.
    const std::vector<MonthWithholdings> months = {
        MonthOf(5, "J308554839\t1\t1\t05/05/2026\t001\t1000\t3\n"),
        MonthOf(5, "J308554839\t2\t2\t06/05/2026\t001\t1000\t3\n")};
    EXPECT_TRUE(ThrowsUserError(
        [&] { BuildAnnualStatements(months, Party{}, Beneficiaries(), "2026", "01/01/2027"); },
        std::vector<std::string>{"mayo", "dos veces"}));
}

}  // namespace
