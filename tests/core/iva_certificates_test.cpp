// The IVA certificates' grouping and numbering through the log they share with ISLR's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comprobantes/Certificates.h"
#include "comprobantes/SemicolonCsv.h"
#include "iva/IvaCertificates.h"
#include "iva/IvaTotals.h"
#include "tests/IvaSheet.h"
#include "tests/UserErrors.h"

namespace {

using iva_sheet::Cells;
using iva_sheet::kGood;
using iva_sheet::kHeader;

const Fortnight kSecond{2026, 11, 2};
const Party kAgent{"Agente, C.A.", "J308554839", "Caracas", "0212-5550000"};

// kGood with the RIF, document, base and number changed; the IVA withheld left to be computed.
Cells Row(const std::string& rif, const std::string& document, const std::string& number = "",
          const std::string& base = "1100.00", const std::string& type = "01") {
    Cells r = kGood;
    r[1] = type;
    r[2] = rif;
    r[4] = document;
    r[7] = base;
    r[11] = "";
    r[12] = type == "01" ? "0" : "A-1001";
    r[13] = number;
    return r;
}

std::vector<IvaCertificate> Fortnight_(const std::vector<Cells>& rows,
                                       CertificateGrouping grouping = CertificateGrouping::kPerSupplier,
                                       const Fortnight& fortnight = kSecond, const Party& agent = kAgent) {
    std::vector<Cells> all = {kHeader};
    all.insert(all.end(), rows.begin(), rows.end());
    return GroupIvaCertificates(ReadIvaLines(iva_sheet::Table(all)), agent, Beneficiaries(), fortnight,
                                "01/12/2026", grouping);
}

std::vector<std::string> NumbersOf(const std::vector<IvaCertificate>& certificates) {
    std::vector<std::string> out;
    for (const IvaCertificate& c : certificates) out.push_back(c.number);
    return out;
}

// The fortnight's totals are what its certificates add up to: a credit note taken away, a debit note
// added, whether the credit note's amounts are written positive, as SENIAT's sample does, or negative.
TEST(IvaCertificates, TheCertificatesAddUpToTheFortnightsTotals) {
    Cells negative = Row("V114702834", "NC-2", "", "-100.00", "03");
    negative[6] = "-116.00";
    struct Case {
        const char* what;
        std::vector<Cells> rows;
        Hundredths base, withheld;
    } cases[] = {
        {"an invoice and a credit note",
         {Row("V114702834", "A-1001"), Row("V114702834", "NC-1", "", "100.00", "03")},
         110000 - 10000,
         13200 - 1200},
        {"a debit note",
         {Row("V114702834", "A-1001"), Row("J300000010", "ND-1", "", "500.00", "02")},
         110000 + 50000,
         13200 + 6000},
        {"a credit note written negative",
         {Row("V114702834", "A-1001"), negative},
         110000 - 10000,
         13200 - 1200},
    };
    for (const Case& c : cases) {
        std::vector<Cells> all = {kHeader};
        all.insert(all.end(), c.rows.begin(), c.rows.end());
        const IvaTotals totals = IvaDeclarationTotals(iva_sheet::Table(all));
        EXPECT_EQ(totals.base, c.base) << c.what;
        EXPECT_EQ(totals.withheld, c.withheld) << c.what;
        EXPECT_EQ(totals.unreadable, 0) << c.what;
        if (c.rows.back()[7][0] == '-') continue;  // the certificates read the corrected sheet only
        for (const CertificateGrouping grouping :
             {CertificateGrouping::kPerSupplier, CertificateGrouping::kPerDocument}) {
            Hundredths base = 0, withheld = 0;
            for (const IvaCertificate& certificate : Fortnight_(c.rows, grouping)) {
                base += certificate.base;
                withheld += certificate.withheld;
            }
            EXPECT_EQ(base, totals.base) << c.what;
            EXPECT_EQ(withheld, totals.withheld) << c.what;
        }
    }
}

TEST(IvaCertificates, RowsWithoutANumberShareTheirSuppliersAndRowsWithOneKeepIt) {
    const std::vector<Cells> rows = {
        Row("V114702834", "A-1001"),
        Row("V114702834", "A-1000", "20261100000007"),  // keeps its own
        Row("J300000010", "F-1"),
        Row("V-11470283-4", "A-1002"),  // the first's supplier, written otherwise
        Row("V114702834", "A-1003"),
    };
    const WithholdingsTable table = [&] {
        std::vector<Cells> all = {kHeader};
        all.insert(all.end(), rows.begin(), rows.end());
        return iva_sheet::Table(all);
    }();
    struct Case {
        CertificateGrouping grouping;
        std::vector<std::string> by_row;
    };
    const Case cases[] = {
        // The sheet's 7 counts in the sequence, so that the next ones cannot meet it.
        {CertificateGrouping::kPerSupplier,
         {"", "20261100000008", "20261100000007", "20261100000009", "20261100000008", "20261100000008"}},
        {CertificateGrouping::kPerDocument,
         {"", "20261100000008", "20261100000007", "20261100000009", "20261100000010", "20261100000011"}},
    };
    for (const Case& c : cases) {
        CertificateLog log;
        auto certificates = GroupIvaCertificates(ReadIvaLines(table), kAgent, Beneficiaries(), kSecond,
                                                 "01/12/2026", c.grouping);
        NumberIvaCertificates(log, certificates, c.grouping);
        EXPECT_EQ(NumbersByRow(certificates, table.RowCount()), c.by_row);
        // Every certificate is logged as IVA's, the sheet's number too.
        EXPECT_EQ(log.Entries().size(), certificates.size());
        for (const LogEntry& e : log.Entries()) {
            EXPECT_EQ(e.tax, "IVA");
            EXPECT_EQ(e.period, "202611Q2");
        }
    }
}

TEST(IvaCertificates, TheSameFortnightAgainGivesTheSameNumbersAndANewSupplierTheNext) {
    CertificateLog log;
    auto first = Fortnight_({Row("V114702834", "A-1"), Row("J300000010", "F-1"), Row("V114702834", "A-2")});
    EXPECT_EQ(NumberIvaCertificates(log, first, CertificateGrouping::kPerSupplier),
              (std::vector<Numbering>{Numbering::kNew, Numbering::kNew}));
    EXPECT_EQ(NumbersOf(first), (std::vector<std::string>{"20261100000001", "20261100000002"}));
    EXPECT_EQ(first[0].Documents(), "A-1 A-2");
    EXPECT_EQ(first[0].FileName(), "COMPROBANTE_IVA_202611Q2_20261100000001_V114702834.pdf");

    // Read back from the bytes, as the next run does: a new supplier first, V114702834 changed.
    CertificateLog again = CertificateLog::Parse(log.Bytes());
    auto second = Fortnight_({Row("G200000000", "X-9"), Row("V114702834", "A-1"), Row("J300000010", "F-1"),
                              Row("V114702834", "A-2", "", "2200.00")});
    EXPECT_EQ(NumberIvaCertificates(again, second, CertificateGrouping::kPerSupplier),
              (std::vector<Numbering>{Numbering::kNew, Numbering::kChanged, Numbering::kSame}));
    EXPECT_EQ(NumbersOf(second),
              (std::vector<std::string>{"20261100000003", "20261100000001", "20261100000002"}));
    ASSERT_EQ(again.Entries().size(), 4u);
    EXPECT_EQ(again.Entries()[3].number, "20261100000001");
    EXPECT_EQ(again.Entries()[3].withheld, "396,00");  // 132 + 264

    // The other fortnight of the month, and the next month, go on with the company's sequence; another
    // company has its own.
    auto first_half =
        Fortnight_({Row("V114702834", "A-1")}, CertificateGrouping::kPerSupplier, {2026, 11, 1});
    NumberIvaCertificates(again, first_half, CertificateGrouping::kPerSupplier);
    EXPECT_EQ(first_half[0].number, "20261100000004");
    auto december = Fortnight_({Row("V114702834", "A-1")}, CertificateGrouping::kPerSupplier, {2026, 12, 1});
    NumberIvaCertificates(again, december, CertificateGrouping::kPerSupplier);
    EXPECT_EQ(december[0].number, "20261200000005");
    auto other = Fortnight_({Row("V114702834", "A-1")}, CertificateGrouping::kPerSupplier, kSecond,
                            Party{"Otra", "G200000000", "", ""});
    NumberIvaCertificates(again, other, CertificateGrouping::kPerSupplier);
    EXPECT_EQ(other[0].number, "20261100000001");
}

TEST(IvaCertificates, TheIslrAndIvaSequencesAreApartInOneLog) {
    // An ISLR log as earlier versions wrote it: eight columns, no Impuesto.
    CertificateLog log;
    WithholdingsTable islr;
    islr.PasteText(
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\n"
        "V123456789\tA1\t00-1\t02/11/2026\t001\t1000\t3\n"
        "J300000010\tB1\t00-2\t03/11/2026\t001\t1000\t3\n");
    auto islr_month = [&] {
        auto w = ReadWithholdings(islr);
        ApplySustraendo(w, DefaultUtTable(), SustraendoMode::kPerPayment);
        return GroupCertificates(w, kAgent, Beneficiaries(), "202611", "01/12/2026",
                                 Grouping::kPerBeneficiary);
    };
    auto islr_first = islr_month();
    log.Number(islr_first, Grouping::kPerBeneficiary);
    const std::string old_bytes = log.Bytes();
    EXPECT_EQ(old_bytes.find("Impuesto"), std::string::npos);
    // Read and written again by ISLR alone, the old log keeps its bytes.
    CertificateLog read = CertificateLog::Parse(old_bytes);
    auto islr_again = islr_month();
    read.Number(islr_again, Grouping::kPerBeneficiary);
    EXPECT_EQ(read.Bytes(), old_bytes);

    // IVA begins its own sequence in the same period, and the log grows the column.
    auto iva = Fortnight_({Row("V123456789", "F-1")});
    NumberIvaCertificates(read, iva, CertificateGrouping::kPerSupplier);
    EXPECT_EQ(iva[0].number, "20261100000001");
    const std::string mixed = read.Bytes();
    const auto records = ParseSemicolonCsv(mixed, "de comprobantes");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].back(), "Impuesto");
    EXPECT_EQ(records[1].back(), "ISLR");
    EXPECT_EQ(records[2].back(), "ISLR");
    EXPECT_EQ(records[3].back(), "IVA");
    // Every old line is still there, field for field, and ISLR's next number ignores IVA's.
    CertificateLog back = CertificateLog::Parse(mixed);
    ASSERT_EQ(back.Entries().size(), 3u);
    EXPECT_EQ(back.Entries()[1].number, islr_first[1].number);
    EXPECT_EQ(back.Entries()[1].tax, "ISLR");
    islr.PasteText(
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\n"
        "G200000000\tC1\t00-9\t05/11/2026\t001\t500\t3\n");
    auto islr_new = islr_month();
    back.Number(islr_new, Grouping::kPerBeneficiary);
    EXPECT_EQ(islr_new[0].number, "20261100000003");
    // An eight-field line an older version added after the column came is read as ISLR's.
    const CertificateLog appended =
        CertificateLog::Parse(mixed + SemicolonCsvLine({"J308554839", "20261100000009", "02/12/2026",
                                                        "202611", "V100000001", "A", "1,00", "f"}));
    EXPECT_EQ(appended.Entries().back().tax, "ISLR");
    EXPECT_TRUE(ThrowsUserError(
        [&] {
            CertificateLog::Parse(mixed +
                                  SemicolonCsvLine({"J308554839", "20261100000009", "02/12/2026", "202611",
                                                    "V100000001", "A", "1,00", "f", "IGTF"}));
        },
        {"no se numera nada", "línea 5"}));
}

TEST(IvaCertificates, ANumberTheSheetBringsIsNeverOneAlreadyGiven) {
    CertificateLog log;
    auto first = Fortnight_({Row("V114702834", "A-1")});
    NumberIvaCertificates(log, first, CertificateGrouping::kPerSupplier);
    // Another supplier's row carrying the number the log gave to V114702834.
    auto clash = Fortnight_({Row("J300000010", "F-1", "20261100000001")});
    EXPECT_TRUE(ThrowsUserError([&] { NumberIvaCertificates(log, clash, CertificateGrouping::kPerSupplier); },
                                {"20261100000001", "V-11470283-4", "no se repite"}));
    // The same supplier carrying its own number back (pasted from the TXT) keeps it, unchanged.
    auto back = Fortnight_({Row("V114702834", "A-1", "20261100000001")});
    EXPECT_EQ(NumberIvaCertificates(log, back, CertificateGrouping::kPerSupplier),
              std::vector<Numbering>{Numbering::kSame});
    // Two suppliers given one number in the sheet.
    auto shared =
        Fortnight_({Row("V114702834", "A-1", "20261100000050"), Row("J300000010", "F-1", "20261100000050")});
    EXPECT_TRUE(
        ThrowsUserError([&] { NumberIvaCertificates(log, shared, CertificateGrouping::kPerSupplier); },
                        {"20261100000050", "dos proveedores"}));
    EXPECT_EQ(log.Entries().size(), 1u);  // a refusal adds nothing
    // The sequence's end.
    auto last = Fortnight_({Row("V114702834", "A-1", "20261199999999"), Row("J300000010", "F-1")});
    EXPECT_TRUE(ThrowsUserError([&] { NumberIvaCertificates(log, last, CertificateGrouping::kPerSupplier); },
                                {"99999999", "8 cifras"}));
}

TEST(IvaCertificates, ACreditNoteTakesFromTheTotalsAndEveryFigureIsRead) {
    auto c = Fortnight_({Row("V114702834", "A-1001"), Row("V114702834", "NC-5", "", "100.00", "03")});
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].lines.size(), 2u);
    const IvaLine& note = c[0].lines[1];
    EXPECT_EQ(note.date, "20/11/2026");
    EXPECT_EQ(note.affected, "A-1001");
    EXPECT_EQ(c[0].lines[0].affected, "");  // "0" on an invoice
    EXPECT_EQ(note.tax, 1600);
    EXPECT_EQ(note.withheld, 1200);  // 100 × 16 % × 75 %, computed
    EXPECT_EQ(c[0].base, 110000 - 10000);
    EXPECT_EQ(c[0].tax, 17600 - 1600);
    EXPECT_EQ(c[0].withheld, 13200 - 1200);
    EXPECT_EQ(c[0].total, 127600 - 127600);  // kGood's total on both rows
    // A document of two rates whose lines both carry the whole document's total and exempt amount
    // counts them once; lines with their own totals add up.
    Cells general = Row("J300000010", "F-77", "", "500");
    general[6] = "846.00";
    general[8] = "50";
    Cells reduced = general;
    reduced[7] = "200";
    reduced[9] = "8";
    auto whole = Fortnight_({general, reduced});
    EXPECT_EQ(whole[0].total, 84600);
    EXPECT_EQ(whole[0].exempt, 5000);
    EXPECT_TRUE(whole[0].whole_totals);
    EXPECT_EQ(whole[0].withheld, 6000 + 1200);
    general[6] = "630.00";  // 500 + 80 + 50
    reduced[6] = "266.00";  // 200 + 16 + 50
    auto own = Fortnight_({general, reduced});
    EXPECT_EQ(own[0].total, 89600);
    EXPECT_EQ(own[0].exempt, 10000);
    EXPECT_FALSE(own[0].whole_totals);
    // A value the certificate cannot read names its row and column.
    Cells bad = Row("V114702834", "A-1");
    bad[7] = "mil";
    EXPECT_TRUE(ThrowsUserError(
        [&] {
            Fortnight_({Row("V114702834", "A-2"), bad});
        },
        {"Fila 3", "BaseImponible", "mil"}));
}

TEST(IvaCertificates, TheNumbersFillTheEmptyCellsAndTheColumnIsAddedWhenMissing) {
    // The column present: an empty cell filled, a number the sheet has kept.
    WithholdingsTable with =
        iva_sheet::Table({kHeader, Row("V114702834", "A-1"), Row("V114702834", "A-2", "20261100000009")});
    EXPECT_EQ(FillCertificateNumbers(with, {"", "20261100000010", "20261100000011"}), 1);
    EXPECT_EQ(with.Cell(13, 1), "20261100000010");
    EXPECT_EQ(with.Cell(13, 2), "20261100000009");
    EXPECT_EQ(with.Cell(12, 1), "0");  // its neighbour untouched
    // The column absent: added at the right with its name, so the TXT and the review find it.
    Cells header(kHeader.begin(), kHeader.begin() + 13);
    Cells row(kGood.begin(), kGood.begin() + 13);
    WithholdingsTable without = iva_sheet::Table({header, row, row});
    EXPECT_EQ(FillCertificateNumbers(without, {"", "20261100000001", "20261100000001"}), 2);
    EXPECT_EQ(without.ColCount(), 14);
    EXPECT_EQ(without.Cell(13, 0), "NumeroComprobante");
    EXPECT_EQ(without.Cell(13, 2), "20261100000001");
    EXPECT_EQ(without.Cell(12, 2), "0");
    // Nothing to give changes nothing.
    WithholdingsTable same = iva_sheet::Table({header, row});
    EXPECT_EQ(FillCertificateNumbers(same, {"", ""}), 0);
    EXPECT_EQ(same.ColCount(), 13);
}

}  // namespace
