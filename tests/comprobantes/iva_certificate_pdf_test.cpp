// IVA certificates as a reader gets them back from the PDF (pdftotext), and the files a batch makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "comprobantes/SemicolonCsv.h"
#include "iva/IvaCertificateBatch.h"
#include "tests/IvaSheet.h"
#include "tests/TempFolderTest.h"
#include "tests/UserErrors.h"
#include "tests/comprobantes/LiveCertificates.h"
#include "tests/comprobantes/PdfText.h"

namespace {

using iva_sheet::Cells;
using iva_sheet::kGood;
using iva_sheet::kHeader;

const Party kAgent{"Distribuidora Morvak, C.A.", "J308554839", "Av. Urdaneta, Caracas", "0212-5551234"};
// The last number picks the half of the month: 2 is days 16 to 30, written as 202611Q2 in file
// names and in the log's period column. Certificate numbers take only the year and month of the
// period, then eight digits of count, so the first is 2026 11 00000001, even though it is issued
// in December.
const Fortnight kSecond{2026, 11, 2};

// One sheet row for the supplier in kGood, with only the cells the tests vary replaced. The
// document total is not among them, so a row with base 100.00 still prints kGood's total of
// 1.276,00. The expected amounts follow from the base: 1100.00 at 16% is 176.00 of IVA, and 75% of
// that is 132.00 withheld. A type other than "01" gets A-1001 in cell 12 instead of "0", so a
// credit note needs no further setup.
Cells Row(const std::string& document, const std::string& base, const std::string& type = "01") {
    Cells r = kGood;
    r[1] = type;
    r[4] = document;
    r[7] = base;
    r[11] = "";
    r[12] = type == "01" ? "0" : "A-1001";
    r[13] = "";
    return r;
}

// The header goes in as row 0, which is why the lists expected from NumbersByRow() start with an
// empty string: the numbers stay aligned with the sheet's rows.
WithholdingsTable Sheet(const std::vector<Cells>& rows) {
    std::vector<Cells> all = {kHeader};
    all.insert(all.end(), rows.begin(), rows.end());
    return iva_sheet::Table(all);
}

class IvaCertificateFiles : public TempFolderTest {
  protected:
    // The base class goes first, before Path() is used. The output folder is made here so that a
    // test can list it even when the batch wrote nothing.
    void SetUp() override {
        TempFolderTest::SetUp();
        std::filesystem::create_directory(Utf8Path(Path("salida")));
    }
    // The lists kept between runs (the log and the suppliers' names) live in the temp folder
    // itself and the PDFs in "salida" below it, so a listing of "salida" holds only what a batch
    // produced. Two jobs in one test share both folders, which is how a second batch sees the
    // first one's numbers.
    IvaCertificateJob Job(CertificateGrouping grouping = CertificateGrouping::kPerSupplier) {
        IvaCertificateJob job;
        job.lists_folder = dir_ + "/";
        job.folder = Path("salida");
        job.agent = kAgent;
        job.fortnight = kSecond;
        job.issued = "01/12/2026";
        job.grouping = grouping;
        return job;
    }
    std::string Text(const std::string& pdf, bool layout = true) {
        return PdfText(pdf, Path("scratch.pdf"), layout);
    }
};

// Plan() alone fills Certificates(), so the PDF is drawn into memory and nothing is written
// through the batch. The credit note's amounts are subtracted: base 1100 - 100 = 1000, IVA 176 -
// 16 = 160, withheld 132 - 12 = 120.
TEST_F(IvaCertificateFiles, EveryFieldOfTheSheetReadsBackFromThePdf) {
    IvaCertificateBatch batch(Sheet({Row("A-1001", "1100.00"), Row("NC-5", "100.00", "03")}), Job());
    batch.Plan();
    ASSERT_EQ(batch.Certificates().size(), 1u);
    StringSink sink;
    WriteIvaCertificatesPdf({&batch.Certificates()[0]}, PdfCreated{}, sink);
    EXPECT_LT(sink.text.size(), 20u * 1024) << "a one-page certificate stays small";
    const std::string text = Text(sink.text);
    for (const char* field : {"COMPROBANTE DE RETENCIÓN DEL IMPUESTO AL VALOR AGREGADO",
                              "Providencia Administrativa N° SNAT/2025/000054",
                              "20261100000001",
                              "01/12/2026",
                              "2.ª quincena (16 al 30) de Noviembre 2026",
                              "Distribuidora Morvak, C.A.",
                              "J-30855483-9",
                              "Av. Urdaneta, Caracas",
                              "0212-5551234",
                              "Ferretería Núñez",
                              "V-11470283-4",
                              "20/11/2026",
                              "01 Factura",
                              "03 Nota de",
                              "A-1001",
                              "NC-5",
                              "00-012345",
                              "1.276,00",
                              "-1.276,00",  // the credit note's total, taken away
                              "1.100,00",
                              "-100,00",
                              "16,00",
                              "176,00",
                              "75,00",
                              "132,00",
                              "-12,00",
                              "1.000,00",  // totals: base, IVA, withheld
                              "160,00",
                              "120,00",
                              "Las notas de crédito llevan sus montos con signo menos",
                              "Agente de retención (firma y sello)",
                              "Recibido por / fecha de entrega",
                              "Página 1 de 1"})
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
    // Searching from "Totales" onward leaves out the same figures in the rows above. The base must
    // come before the withheld amount, as the columns run.
    const std::size_t totals = text.find("Totales");
    ASSERT_NE(totals, std::string::npos);
    EXPECT_LT(text.find("1.000,00", totals), text.find("120,00", totals)) << text;
}

TEST_F(IvaCertificateFiles, FortyDocumentsGoOnTwoPagesWithEveryLine) {
    std::vector<Cells> rows;
    // Counting from 1001 keeps the names the same length. With DOC-1 to DOC-40, a search for DOC-1
    // would also be met by DOC-10, and a lost line could go unnoticed.
    for (int i = 1; i <= 40; ++i) rows.push_back(Row("DOC-" + std::to_string(1000 + i), "1100.00"));
    IvaCertificateBatch batch(Sheet(rows), Job());
    batch.Plan();
    StringSink sink;
    WriteIvaCertificatesPdf({&batch.Certificates()[0]}, PdfCreated{}, sink);
    const std::string text = Text(sink.text);
    for (int i = 1; i <= 40; ++i)
        EXPECT_NE(text.find("DOC-" + std::to_string(1000 + i)), std::string::npos) << i;
    EXPECT_NE(text.find("Página 2 de 2"), std::string::npos) << text;
    EXPECT_NE(text.find("5.280,00"), std::string::npos);  // 40 × 132
}

// Follows one batch from an unnamed supplier to the files on disk, then runs it again over what it
// left. The old ISLR line already uses 20261100000001, yet the first IVA certificate gets that
// number too: the two taxes are counted apart, and the added Impuesto column tells their lines
// from each other.
TEST_F(IvaCertificateFiles, ABatchWritesThePdfsTheNamesAndKeepsAnOldIslrLogWhole) {
    // A log ISLR wrote before IVA existed.
    const std::string islr_line =
        "J308554839;20261100000001;01/12/2026;202611;V123456789;F-1 F-3;85,00;"
        "COMPROBANTE_202611_20261100000001_V123456789.pdf\r\n";
    WriteFile(Path("Morvak_Anexo_Comprobantes.csv"),
              "\xEF\xBB\xBFRIF agente;Número;Fecha;Período;RIF retenido;Facturas;Total retenido;Archivo\r\n" +
                  islr_line);
    Cells other = Row("F-1", "500");
    other[2] = "J300000010";
    other[3] = "";  // no name in the sheet
    IvaCertificateBatch batch(Sheet({Row("A-1001", "1100.00"), other}), Job());
    EXPECT_EQ(batch.Missing(), std::vector<std::string>{"J300000010"});
    // Plan() refuses while a supplier has no name. After Name() supplies it, Plan() has to be
    // called again before Write().
    EXPECT_TRUE(ThrowsUserError([&] { batch.Plan(); }, {"proveedores: J-30000001-0", "NombreProveedor"}));
    batch.Name("J300000010", "Distribuidora Andina", "Mérida");
    batch.Plan();
    EXPECT_TRUE(batch.Existing().empty());
    batch.Write();
    EXPECT_EQ(Names(Path("salida")),
              (std::vector<std::string>{"COMPROBANTES_IVA_202611Q2_J308554839.pdf",
                                        "COMPROBANTE_IVA_202611Q2_20261100000001_V114702834.pdf",
                                        "COMPROBANTE_IVA_202611Q2_20261100000002_J300000010.pdf"}));
    const std::string all = Text(ReadFile(Path("salida/COMPROBANTES_IVA_202611Q2_J308554839.pdf")));
    EXPECT_NE(all.find("Ferretería Núñez"), std::string::npos);
    EXPECT_NE(all.find("Distribuidora Andina"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Beneficiarios.csv")),
              "\xEF\xBB\xBFRIF;Nombre;Dirección\r\nV114702834;Ferretería Núñez;\r\n"
              "J300000010;Distribuidora Andina;Mérida\r\n");
    // The old line keeps its text and only gains ";ISLR"; substr drops its final \r\n so the new
    // column can go before the line end. The second supplier's 60,00 is 500 × 16% × 75%.
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")),
              "\xEF\xBB\xBFRIF agente;Número;Fecha;Período;RIF retenido;Facturas;Total "
              "retenido;Archivo;Impuesto\r\n" +
                  islr_line.substr(0, islr_line.size() - 2) + ";ISLR\r\n" +
                  "J308554839;20261100000001;01/12/2026;202611Q2;V114702834;A-1001;132,00;"
                  "COMPROBANTE_IVA_202611Q2_20261100000001_V114702834.pdf;IVA\r\n"
                  "J308554839;20261100000002;01/12/2026;202611Q2;J300000010;F-1;60,00;"
                  "COMPROBANTE_IVA_202611Q2_20261100000002_J300000010.pdf;IVA\r\n");
    EXPECT_EQ(batch.NumbersByRow(), (std::vector<std::string>{"", "20261100000001", "20261100000002"}));
    EXPECT_EQ(batch.Summary(), "2 comprobantes de IVA (2 nuevos, 0 cambiados) en " + Path("salida") +
                                   " · Base imponible: 1.600,00 · IVA retenido: 192,00");

    // Again, with a changed amount for the first supplier: its number kept, a line added, files there.
    IvaCertificateBatch again(Sheet({Row("A-1001", "1200.00"), other}), Job());
    // No Name() call this time, although the sheet still lacks the second supplier's name: it
    // comes from the list the first Write() saved.
    again.Plan();
    EXPECT_EQ(again.Numbers(), (std::vector<Numbering>{Numbering::kChanged, Numbering::kSame}));
    EXPECT_EQ(again.Certificates()[0].number, "20261100000001");
    EXPECT_EQ(again.Existing().size(), 3u);
    again.Write();
    const auto records = ParseSemicolonCsv(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), "x");
    // Header, ISLR line, two IVA lines and one more for the changed certificate. The log is added
    // to, not rewritten, so a number can appear twice and its later line holds the current amount:
    // 1200 × 16% × 75% = 144. The unchanged supplier gets no new line.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[4][1], "20261100000001");
    EXPECT_EQ(records[4][6], "144,00");
}

// As ISLR's month: the fortnight made again the other way keeps the earlier certificates (made again
// their way) or annuls them, each new one saying which it replaces, and the rows get the live numbers.
TEST_F(IvaCertificateFiles, AFortnightMadeAgainKeepsOrAnnulsTheOtherWaysCertificates) {
    Cells other = Row("F-1", "500");
    other[2] = "J300000010";
    other[3] = "Distribuidora Andina";
    const WithholdingsTable sheet = Sheet({Row("A-1001", "1100.00"), Row("A-1002", "500"), other});
    const std::string n1 = "20261100000001", n2 = "20261100000002", n3 = "20261100000003",
                      n4 = "20261100000004";
    // Builds a log line as the batch should write it. Without a file argument the last text column
    // is the usual PDF name; an annulled certificate carries there the numbers that replace it.
    auto line = [](const std::string& number, const std::string& date, const std::string& rif,
                   const std::string& documents, const std::string& withheld, const std::string& file = {}) {
        return "J308554839;" + number + ";" + date + ";202611Q2;" + rif + ";" + documents + ";" + withheld +
               ";" + (file.empty() ? "COMPROBANTE_IVA_202611Q2_" + number + "_" + rif + ".pdf" : file) +
               ";IVA\r\n";
    };
    struct Case {
        const char* what;
        CertificateGrouping first, second;
        EarlierCertificates choice;
        std::vector<std::string> by_row;  // the rows' numbers for the TXT
        std::string added;
        std::string note;  // on the first certificate
    };
    // In the first case the supplier with two invoices has n1 and the other has n2. Going per
    // document, A-1001 and A-1002 take n3 and n4 and n1 is annulled, while F-1 keeps n2 because
    // its certificate holds the same single document either way. In the second case the three
    // per-document numbers stay, so the log gains nothing.
    const Case cases[] = {
        {"one per supplier, then per document, annulled",
         CertificateGrouping::kPerSupplier,
         CertificateGrouping::kPerDocument,
         EarlierCertificates::kAnnul,
         {"", n3, n4, n2},
         line(n3, "02/12/2026", "V114702834", "A-1001", "132,00") +
             line(n4, "02/12/2026", "V114702834", "A-1002", "60,00") +
             line(n1, "02/12/2026", "V114702834", "A-1001 A-1002", "192,00",
                  "ANULADO, sustituido por " + n3 + " " + n4),
         "Sustituye al comprobante N° " + n1 + " del 01/12/2026."},
        {"one per document, then per supplier, kept",
         CertificateGrouping::kPerDocument,
         CertificateGrouping::kPerSupplier,
         EarlierCertificates::kKeep,
         {"", n1, n2, n3},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the old PDFs and log, numbering starts at 1 again for each case, as n1 to n4
        // assume.
        std::filesystem::remove_all(Utf8Path(Path("salida")));
        std::filesystem::create_directory(Utf8Path(Path("salida")));
        std::filesystem::remove(Utf8Path(Path("Morvak_Anexo_Comprobantes.csv")));
        IvaCertificateBatch first(sheet, Job(c.first));
        first.Plan();
        first.Write();
        const std::string before = ReadFile(Path("Morvak_Anexo_Comprobantes.csv"));

        IvaCertificateJob job = Job(c.second);
        // A later issue date sets the second run's lines apart from the first's, and lets the note
        // be checked for citing the replaced certificate's own date, 01/12/2026.
        job.issued = "02/12/2026";
        IvaCertificateBatch second(sheet, job);
        second.Plan();
        ASSERT_FALSE(second.Earlier().empty());
        // With earlier certificates found, Write() refuses until Decide() is called and Plan() run
        // again. The log comparison below, before + c.added, also proves that this refused call
        // logged nothing.
        EXPECT_TRUE(ThrowsUserError([&] { second.Write(); }, {"no se numeró nada"}));
        second.Decide(c.choice);
        second.Plan();
        second.Write();
        // Keeping overrides the grouping the job asked for: the batch goes back to the first
        // run's.
        EXPECT_EQ(second.GroupedAs(), c.choice == EarlierCertificates::kKeep ? c.first : c.second);
        EXPECT_EQ(second.NumbersByRow(), c.by_row);
        EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), before + c.added);
        // After annulling, A-1001 stands on the lines of both n1 and n3, but only n3 is live.
        EXPECT_EQ(OnTwoLiveCertificates(ReadFile(Path("Morvak_Anexo_Comprobantes.csv"))),
                  std::vector<std::string>{});
        std::string text = Text(ReadFile(second.Paths().front()), false);
        // The note can wrap in the PDF, so line breaks become spaces before searching for it as
        // one phrase.
        std::replace(text.begin(), text.end(), '\n', ' ');
        if (!c.note.empty()) {
            EXPECT_NE(text.find(c.note), std::string::npos) << text;
        }
        EXPECT_EQ(text.find("Sustituye") == std::string::npos, c.note.empty());
    }
}

// The refusal must come from Plan(), before numbers are given out, and must leave the log byte for
// byte as it was.
TEST_F(IvaCertificateFiles, AnUnreadableLogStopsBeforeAnyFileIsWritten) {
    WriteFile(Path("Morvak_Anexo_Comprobantes.csv"), "basura;sin;sentido\r\n");
    IvaCertificateBatch batch(Sheet({Row("A-1001", "1100.00")}), Job());
    EXPECT_TRUE(ThrowsUserError([&] { batch.Plan(); }, std::vector<std::string>{"no se numera nada"}));
    EXPECT_TRUE(Names(Path("salida")).empty());
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), "basura;sin;sentido\r\n");
}

}  // namespace
