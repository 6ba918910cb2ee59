// Certificates as a reader gets them back from the PDF (pdftotext), and the files a batch makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "comprobantes/CertificateBatch.h"
#include "comprobantes/CertificatePdf.h"
#include "fiscal/Period.h"
#include "tests/TempFolderTest.h"
#include "tests/UserErrors.h"
#include "tests/comprobantes/LiveCertificates.h"
#include "tests/comprobantes/PdfText.h"

namespace {

// The column order that the rows of these tests follow. Name and address come last, so a row that
// leaves them out ends in two empty cells, as "...\t3\t\t\n".
const std::string kHeader =
    "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
    "PorcentajeRetencion\tNombreRetenido\tDireccionRetenido\n";

WithholdingsTable Table(const std::string& rows) {
    WithholdingsTable table;
    table.PasteText(kHeader + rows);
    return table;
}

// Its RIF appears in two forms in the expectations: J-30855483-9 on the printed page, and
// J308554839 without hyphens in file names and in the log.
const Party kAgent{"Distribuidora Morvak, C.A.", "J308554839", "Av. Urdaneta, Caracas", "0212-5551234"};

// Takes rows to certificates, to PDF bytes and back to text without CertificateBatch, so these
// tests look at the page alone. CertificateFiles below adds the folders and lists that a batch
// works with.
class CertificatePdf : public TempFolderTest {
  protected:
    // The order matters: the sustraendo is applied before grouping, so the certificates are built
    // from the final amounts, and the names are learned from the same table before
    // GroupCertificates looks them up. Period and issue date are fixed to November 2026 and
    // 01/12/2026, which the expected texts rely on.
    std::vector<Certificate> Month(const std::string& rows,
                                   SustraendoMode mode = SustraendoMode::kPerPayment) {
        const WithholdingsTable table = Table(rows);
        auto w = ReadWithholdings(table);
        ApplySustraendo(w, DefaultUtTable(), mode);
        Beneficiaries known;
        LearnFromTable(known, table);
        auto certificates =
            GroupCertificates(w, kAgent, known, "202611", "01/12/2026", Grouping::kPerBeneficiary);
        CertificateLog log;
        // The log is new and empty, so numbering starts at the first number of the period: 202611
        // followed by 00000001.
        log.Number(certificates, Grouping::kPerBeneficiary);
        return certificates;
    }
    std::string Pdf(const Certificate& c) {
        StringSink sink;
        WriteCertificatesPdf({&c}, PdfCreated{}, sink);
        return sink.text;
    }
    std::string Text(const std::string& pdf, bool layout = false) {
        // Each call may overwrite the same scratch file, since the text is read back before the
        // call returns. It lies in the test's folder and goes with it.
        return PdfText(pdf, Path("scratch.pdf"), layout);
    }
};

TEST_F(CertificatePdf, EveryFieldReadsBackAsText) {
    const auto certificates = Month(
        "V123456789\tF-0001\t00-000123\t05/11/2026\t002\t12345.67\t3\tJosé Pérez Ñáñez\tCalle 5, Maracaibo\n"
        "V123456789\tF-0002\t00-000124\t20/11/2026\t002\t1000\t3\t\t\n"
        "V123456789\tF-0003\t00-000125\t21/11/2026\t001\t1234.50\t0\t\t\n");
    // Concepts 002 and 001 share one certificate, because the grouping is by beneficiary. The
    // second and third rows leave name and address empty and rely on those learned from the first.
    ASSERT_EQ(certificates.size(), 1u);
    const std::string pdf = Pdf(certificates[0]);
    EXPECT_LT(pdf.size(), 20u * 1024) << "a one-page certificate stays small";
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    // The layout mode keeps the cells of a table row on one text line, which the order check at
    // the end needs.
    const std::string text = Text(pdf, true);
    for (const char* field : {"COMPROBANTE DE RETENCIÓN DE IMPUESTO SOBRE LA RENTA",
                              "Art. 24, Decreto N° 1.808 (G.O. N° 36.203 del 12/05/1997)",
                              "20261100000001",
                              "01/12/2026",
                              "Noviembre 2026",
                              "Distribuidora Morvak, C.A.",
                              "J-30855483-9",
                              "Av. Urdaneta, Caracas",
                              "0212-5551234",
                              "José Pérez Ñáñez",
                              "V-12345678-9",
                              "Calle 5, Maracaibo",
                              "F-0001",
                              "00-000123",
                              "05/11/2026",
                              "honorarios profesionales",
                              "12.345,67",
                              "3,00",
                              "107,50",
                              "262,87",  // 370,37 − 107,50
                              "1.000,00",
                              "0,00",      // 30,00 is below the sustraendo
                              "1.234,50",  // rate 0: its line, nothing withheld
                              "14.580,17",
                              "137,50",  // the sustraendo applied: 107,50 and the 30,00 of the second
                              "Unidad tributaria aplicada: Bs 43,00, vigente desde 02/06/2025 (G.O. 43.140)",
                              "Agente de retención (firma y sello)",
                              "Recibido por / fecha de entrega",
                              "Página 1 de 1"})
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
    // The totals line: base, sustraendo, withheld, in that order.
    EXPECT_NE(text.find("Totales"), std::string::npos);
    // Both searches below start here because 262,87 also stands higher up, on the row of F-0001; a
    // search from the top would find that one first.
    const std::size_t totals = text.find("Totales");
    EXPECT_LT(text.find("14.580,17", totals), text.find("262,87", totals)) << text;
}

// The words of the first line of text that begins with first (blanks around it aside).
std::vector<std::string> LineWords(const std::string& text, const std::string& first) {
    // Holds the words of one line at a time. It is emptied after each line that does not match, so
    // the result is empty when no line begins with the wanted word, and a caller must check the
    // size before counting back from the end.
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The last line may have no line end; it then runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        std::istringstream line(text.substr(at, end - at));
        std::string word;
        while (line >> word) words.push_back(word);
        if (!words.empty() && words.front() == first) return words;
        words.clear();
        at = end + 1;
    }
    return words;
}

// Base × % = Impuesto and Impuesto − Sustraendo aplicado = Impuesto retenido, on each row and in the
// totals: a tax under the sustraendo takes only as much of it as there is.
TEST_F(CertificatePdf, EveryColumnSumsOnTheCertificateAndTheArcv) {
    // 3.500,00 at 3 % is 105,00, less than the full sustraendo of 107,50, so 105,00 is applied and
    // 0,00 withheld. 40.000,00 gives 1.200,00 and takes the full 107,50, leaving 1.092,50. The
    // totals follow: 105,00 + 105,00 + 107,50 = 317,50 applied, and 1.410,00 − 317,50 = 1.092,50
    // withheld.
    const std::string rows =
        "V123456789\tF-1\t00-1\t05/11/2026\t002\t3500\t3\tJosé Pérez\t\n"
        "V123456789\tF-2\t00-2\t06/11/2026\t002\t3500\t3\t\t\n"
        "V123456789\tF-3\t00-3\t07/11/2026\t002\t40000\t3\t\t\n";
    const auto certificates = Month(rows);
    ASSERT_EQ(certificates.size(), 1u);
    const std::string text = Text(Pdf(certificates[0]), true);
    EXPECT_NE(text.find("Sustraendo"), std::string::npos) << text;
    EXPECT_NE(text.find("aplicado"), std::string::npos) << text;
    struct Row {
        const char* first;
        std::vector<std::string> figures;  // base, %, impuesto, sustraendo aplicado, retenido
    } expected[] = {
        {"F-1", {"3.500,00", "3,00", "105,00", "105,00", "0,00"}},
        {"F-2", {"3.500,00", "3,00", "105,00", "105,00", "0,00"}},
        {"F-3", {"40.000,00", "3,00", "1.200,00", "107,50", "1.092,50"}},
        {"Totales", {"47.000,00", "1.410,00", "317,50", "1.092,50"}},
    };
    // Figures are compared from the end of the line, since the cells before them (invoice, control
    // number, date, concept) are not under test. The totals line has four figures and not five
    // because a rate has no sum.
    for (const Row& row : expected) {
        const std::vector<std::string> words = LineWords(text, row.first);
        // Stops the test if the line is missing or short; counting back from the end would
        // otherwise step before the first word.
        ASSERT_GE(words.size(), row.figures.size()) << row.first << "\n" << text;
        EXPECT_EQ(std::vector<std::string>(words.end() - static_cast<std::ptrdiff_t>(row.figures.size()),
                                           words.end()),
                  row.figures)
            << row.first << "\n"
            << text;
    }

    // The annual statement is built from the same rows, with the steps of Month up to the
    // grouping, so both documents must agree on the figures. The 11 is the month that the
    // withholdings are filed under.
    auto withholdings = ReadWithholdings(Table(rows));
    ApplySustraendo(withholdings, DefaultUtTable(), SustraendoMode::kPerPayment);
    Beneficiaries known;
    LearnFromTable(known, Table(rows));
    const auto statements = BuildAnnualStatements({{11, withholdings}}, kAgent, known, "2026", "15/01/2027");
    ASSERT_EQ(statements.size(), 1u);
    StringSink sink;
    WriteAnnualStatementPdf(statements[0], PdfCreated{}, sink);
    const std::string annual = Text(sink.text, true);
    // The month's line, its concept aside: paid, base, %, tax, sustraendo applied, withheld, accumulated.
    const std::vector<std::string> month = LineWords(annual, "Noviembre");
    ASSERT_GE(month.size(), 7u) << annual;
    // The three payments share concept and rate and so make one line, whose sustraendo is the sum
    // of what each payment took, 317,50, not one deduction from the month's 1.410,00. With a
    // single month, the accumulated amount equals the withheld one.
    EXPECT_EQ(std::vector<std::string>(month.end() - 7, month.end()),
              (std::vector<std::string>{"47.000,00", "47.000,00", "3,00", "1.410,00", "317,50", "1.092,50",
                                        "1.092,50"}))
        << annual;
    // Compared whole, so the line may hold nothing else: neither a rate nor an accumulated amount
    // has a total here.
    EXPECT_EQ(LineWords(annual, "Totales"), (std::vector<std::string>{"Totales", "47.000,00", "47.000,00",
                                                                      "1.410,00", "317,50", "1.092,50"}))
        << annual;
}

TEST_F(CertificatePdf, ThirtyWithholdingsGoOnTwoPagesWithEveryLine) {
    std::string rows;
    // Thirty invoices for one beneficiary, named on the first row alone. The day is 1 + i % 28,
    // which stays between 1 and 28 and so is valid in November: i = 27 gives 28, i = 28 starts
    // again at 1.
    for (int i = 1; i <= 30; ++i) {
        char row[200];
        std::snprintf(row, sizeof row, "J308554839\tFAC-%04d\t00-%06d\t%02d/11/2026\t002\t%d.25\t5\t%s\t\n",
                      i, i, 1 + i % 28, 1000 * i, i == 1 ? "Proveedor Largo de Nombre, S.A." : "");
        rows += row;
    }
    const auto certificates = Month(rows);
    const std::string text = Text(Pdf(certificates[0]));
    for (int i = 1; i <= 30; ++i) {
        char invoice[16];
        std::snprintf(invoice, sizeof invoice, "FAC-%04d", i);
        EXPECT_NE(text.find(invoice), std::string::npos) << invoice;
    }
    EXPECT_NE(text.find("Página 2 de 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("Página 3"), std::string::npos);
    // The foot once, on the last page; the header on both.
    const std::size_t second_page = text.find('\f');
    // pdftotext ends a page with a form feed, so a position after the first one is on the second
    // page. The first "Totales" being there means that page one has none.
    EXPECT_GT(text.find("Totales"), second_page);
    // Searches from the end, because the title is on page one too and a forward search would stop
    // there.
    EXPECT_GT(text.rfind("COMPROBANTE DE RETENCIÓN"), second_page);
}

TEST_F(CertificatePdf, TextOutsideTheCodePageIsAQuestionMarkNotALostField) {
    // This calls the PDF writer directly, which replaces a character it cannot show. A batch is
    // stricter: its Plan refuses such a name, as WhatThePageCannotShowStopsThePlanBeforeAnyNumber
    // checks.
    const auto certificates = Month("V123456789\tF€1\t00-1\t05/11/2026\t001\t100\t3\tŁódź Ltd. 😀\t\n");
    const std::string text = Text(Pdf(certificates[0]));
    EXPECT_NE(text.find("F€1"), std::string::npos);  // the euro sign is in the code page
    // ó is in the code page and stays, while Ł and ź around it become question marks. The emoji is
    // four bytes in UTF-8 and is looked for as one mark.
    EXPECT_NE(text.find("?ód? Ltd. ?"), std::string::npos) << text;
}

// Adds what a batch needs on disk: the lists (names and log) go in the test's own folder and the
// PDFs in "salida" below it, so a listing of "salida" shows the PDFs and nothing of the lists.
class CertificateFiles : public CertificatePdf {
  protected:
    // A new job each time, which a test may change before giving it to a batch. The grouping is
    // left at its default, which puts a beneficiary's withholdings on one certificate, as the
    // first batch test shows with F-1 and F-3.
    CertificateJob Job() {
        CertificateJob job;
        job.lists_folder = dir_ + "/";
        job.folder = Path("salida");
        job.agent = kAgent;
        job.year = "2026";
        job.month = "11";
        job.issued = "01/12/2026";
        return job;
    }
    void SetUp() override {
        // The base must run first: it creates dir_, and Path builds on it.
        CertificatePdf::SetUp();
        std::filesystem::create_directory(Utf8Path(Path("salida")));
    }
};

// Three withholdings of two beneficiaries, so the two groupings give different counts: two
// certificates by beneficiary, three by withholding. F-1 and F-3 each withhold 150,00 − 107,50 =
// 42,50, together 85,00; F-2 withholds 20,00 with no sustraendo. The whole month is 105,00.
const std::string kMonth =
    "V123456789\tF-1\t00-1\t05/11/2026\t002\t5000\t3\tJosé Pérez\tMaracaibo\n"
    "J000000019\tF-2\t00-2\t06/11/2026\t001\t1000\t2\tOtra, C.A.\t\n"
    "V123456789\tF-3\t00-3\t07/11/2026\t002\t5000\t3\t\t\n";

TEST_F(CertificateFiles, ABatchWritesEachPdfThePrintingPdfTheLogAndTheNames) {
    // The order of use: Missing can be asked at once, Plan gives the numbers and paths, Existing
    // then tells which of those files are already there, and Write creates them.
    CertificateBatch batch(Table(kMonth), Job());
    EXPECT_TRUE(batch.Missing().empty());
    batch.Plan();
    EXPECT_TRUE(batch.Existing().empty());
    batch.Write();
    // Names sorts by byte, and "S" comes before "_", so the file for printing stands ahead of the
    // single certificates.
    EXPECT_EQ(Names(Path("salida")),
              (std::vector<std::string>{"COMPROBANTES_202611_J308554839.pdf",
                                        "COMPROBANTE_202611_20261100000001_V123456789.pdf",
                                        "COMPROBANTE_202611_20261100000002_J000000019.pdf"}));
    const std::string all = Text(ReadFile(Path("salida/COMPROBANTES_202611_J308554839.pdf")));
    EXPECT_NE(all.find("José Pérez"), std::string::npos);
    EXPECT_NE(all.find("Otra, C.A."), std::string::npos);
    // The lists are compared byte for byte: a UTF-8 byte order mark, semicolons and CRLF line
    // ends. An unknown address stays as an empty last cell.
    EXPECT_EQ(
        ReadFile(Path("Morvak_Anexo_Beneficiarios.csv")),
        "\xEF\xBB\xBFRIF;Nombre;Dirección\r\nV123456789;José Pérez;Maracaibo\r\nJ000000019;Otra, C.A.;\r\n");
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")),
              "\xEF\xBB\xBFRIF agente;Número;Fecha;Período;RIF retenido;Facturas;Total retenido;Archivo\r\n"
              "J308554839;20261100000001;01/12/2026;202611;V123456789;F-1 F-3;85,00;"
              "COMPROBANTE_202611_20261100000001_V123456789.pdf\r\n"
              "J308554839;20261100000002;01/12/2026;202611;J000000019;F-2;20,00;"
              "COMPROBANTE_202611_20261100000002_J000000019.pdf\r\n");
    EXPECT_EQ(batch.Summary(),
              "2 comprobantes (2 nuevos, 0 cambiados) en " + Path("salida") + " · Retención: 105,00");

    // The same month again, with no name column: the names are known, the numbers the same, the files there.
    CertificateBatch again(Table("V123456789\tF-1\t00-1\t05/11/2026\t002\t5000\t3\t\t\n"), Job());
    // This batch is planned but not written, so the checks below see the files and the log as the
    // first batch left them.
    again.Plan();
    EXPECT_EQ(again.Certificates()[0].number, "20261100000001");
    EXPECT_EQ(again.Numbers(), std::vector<Numbering>{Numbering::kChanged});  // F-3 is gone from it
    EXPECT_EQ(again.Summary(), "1 comprobante (0 nuevos, 1 cambiado: N° 20261100000001 de V-12345678-9) en " +
                                   Path("salida") + " · Retención: 42,50");
    EXPECT_EQ(again.Existing().size(), 2u);  // its certificate and the printing file
}

// A log line of the month as the batch writes it.
std::string LogLine(const std::string& number, const std::string& date, const std::string& rif,
                    const std::string& invoices, const std::string& withheld, const std::string& file = {}) {
    // A line that annuls a number has no file: its last cell carries the "ANULADO, sustituido por
    // ..." text instead, given here as file. Left empty, it becomes the certificate's usual file
    // name. Agent and period are the same for each line.
    return "J308554839;" + number + ";" + date + ";202611;" + rif + ";" + invoices + ";" + withheld + ";" +
           (file.empty() ? "COMPROBANTE_202611_" + number + "_" + rif + ".pdf" : file) + "\r\n";
}

// The month made, then made again another way or with another amount: the earlier certificates kept
// (the month made again their way) or annulled (each new one saying which it replaces), and a
// changed one issued again under its number. Never a withholding on two live numbers, and a third
// run the second's way finds nothing more to do.
TEST_F(CertificateFiles, AMonthMadeAgainKeepsOrAnnulsTheOtherWaysCertificates) {
    // F-3 now withholds 180,00 − 107,50 = 72,50, so the certificate goes from 85,00 to 72,50 +
    // 42,50 = 115,00 and the month from 105,00 to 135,00.
    const std::string changed =  // F-3 at 6.000,00
        "V123456789\tF-1\t00-1\t05/11/2026\t002\t5000\t3\tJosé Pérez\tMaracaibo\n"
        "J000000019\tF-2\t00-2\t06/11/2026\t001\t1000\t2\tOtra, C.A.\t\n"
        "V123456789\tF-3\t00-3\t07/11/2026\t002\t6000\t3\t\t\n";
    const std::string n1 = "20261100000001", n2 = "20261100000002", n3 = "20261100000003",
                      n4 = "20261100000004";
    const std::string v = "V123456789", j = "J000000019";
    // One pair of runs and what the second must leave behind. numbers and numbering go in the
    // order of its certificates; added is the exact text appended to the log, empty when nothing
    // may change. A choice of kAsk marks a case in which the batch has no question to ask.
    struct Case {
        const char* what;
        Grouping first, second;
        std::string rows;  // of the second run
        EarlierCertificates choice;
        Grouping made;  // the second run's grouping in the end
        std::vector<std::string> numbers;
        std::vector<Numbering> numbering;
        std::string added;                                       // to the log by the second run
        std::vector<std::pair<std::string, std::string>> notes;  // a certificate's file and what it says
        std::string summary;                                     // its end
    };
    const auto N = Numbering::kNew;
    const auto S = Numbering::kSame;
    const auto C = Numbering::kChanged;
    // By beneficiary, the first run gives V number 1 and J number 2; by withholding, it gives F-1,
    // F-2 and F-3 numbers 1, 2 and 3. J has a single invoice, so its certificate is the same
    // either way and keeps number 2. Annulling gives V the next free numbers: 3 and 4 in place of
    // 1, or 4 in place of 1 and 3. Numbers of annulled certificates are not used again. Keeping
    // returns to the first run's grouping and adds nothing to the log.
    const Case cases[] = {
        {"one per beneficiary, then per withholding, annulled",
         Grouping::kPerBeneficiary,
         Grouping::kPerWithholding,
         kMonth,
         EarlierCertificates::kAnnul,
         Grouping::kPerWithholding,
         {n3, n2, n4},
         {N, S, N},
         LogLine(n3, "02/12/2026", v, "F-1", "42,50") + LogLine(n4, "02/12/2026", v, "F-3", "42,50") +
             LogLine(n1, "02/12/2026", v, "F-1 F-3", "85,00", "ANULADO, sustituido por " + n3 + " " + n4),
         {{"COMPROBANTE_202611_" + n3 + "_" + v + ".pdf",
           "Sustituye al comprobante N° " + n1 + " del 01/12/2026."},
          {"COMPROBANTE_202611_" + n4 + "_" + v + ".pdf",
           "Sustituye al comprobante N° " + n1 + " del 01/12/2026."}},
         "(2 nuevos, 0 cambiados) en " + Path("salida") +
             " · Retención: 105,00 · Anulados y sustituidos: N° " + n1 + " de V-12345678-9"},
        {"one per beneficiary, then per withholding, kept",
         Grouping::kPerBeneficiary,
         Grouping::kPerWithholding,
         kMonth,
         EarlierCertificates::kKeep,
         Grouping::kPerBeneficiary,
         {n1, n2},
         {S, S},
         "",
         {},
         "(0 nuevos, 0 cambiados) en " + Path("salida") + " · Retención: 105,00"},
        {"one per withholding, then per beneficiary, annulled",
         Grouping::kPerWithholding,
         Grouping::kPerBeneficiary,
         kMonth,
         EarlierCertificates::kAnnul,
         Grouping::kPerBeneficiary,
         {n4, n2},
         {N, S},
         LogLine(n4, "02/12/2026", v, "F-1 F-3", "85,00") +
             LogLine(n1, "02/12/2026", v, "F-1", "42,50", "ANULADO, sustituido por " + n4) +
             LogLine(n3, "02/12/2026", v, "F-3", "42,50", "ANULADO, sustituido por " + n4),
         {{"COMPROBANTE_202611_" + n4 + "_" + v + ".pdf", "Sustituye al comprobante N° " + n1 +
                                                              " del 01/12/2026; al comprobante N° " + n3 +
                                                              " del 01/12/2026."}},
         "(1 nuevo, 0 cambiados) en " + Path("salida") +
             " · Retención: 105,00 · Anulados y sustituidos: N° " + n1 + " de V-12345678-9, N° " + n3 +
             " de V-12345678-9"},
        {"one per withholding, then per beneficiary, kept",
         Grouping::kPerWithholding,
         Grouping::kPerBeneficiary,
         kMonth,
         EarlierCertificates::kKeep,
         Grouping::kPerWithholding,
         {n1, n2, n3},
         {S, S, S},
         "",
         {},
         "(0 nuevos, 0 cambiados) en " + Path("salida") + " · Retención: 105,00"},
        {"the same way with a changed amount",
         Grouping::kPerBeneficiary,
         Grouping::kPerBeneficiary,
         changed,
         EarlierCertificates::kAsk,
         Grouping::kPerBeneficiary,
         {n1, n2},
         {C, S},
         LogLine(n1, "02/12/2026", v, "F-1 F-3", "115,00"),
         {{"COMPROBANTE_202611_" + n1 + "_" + v + ".pdf",
           "Reemisión del comprobante emitido el 01/12/2026."}},
         "(0 nuevos, 1 cambiado: N° " + n1 + " de V-12345678-9) en " + Path("salida") +
             " · Retención: 135,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Utf8Path(Path("salida")));
        std::filesystem::create_directory(Utf8Path(Path("salida")));
        // Without a log the next case starts again at number 1, which its expected numbers assume.
        // The list of names stays; the rows name the same beneficiaries each time.
        std::filesystem::remove(Utf8Path(Path("Morvak_Anexo_Comprobantes.csv")));
        CertificateJob job = Job();
        job.grouping = c.first;
        CertificateBatch first(Table(kMonth), job);
        first.Plan();
        first.Write();
        const std::string before = ReadFile(Path("Morvak_Anexo_Comprobantes.csv"));

        job.grouping = c.second;
        // A later date than the first run's, so that the notes (which cite the earlier date) and
        // the new log lines (which carry this one) can be told apart.
        job.issued = "02/12/2026";
        CertificateBatch second(Table(c.rows), job);
        second.Plan();  // asks first: nothing is numbered until told
        if (c.choice != EarlierCertificates::kAsk) {
            ASSERT_FALSE(second.Earlier().empty());
            // Until a choice is made, Write refuses too and leaves the log byte for byte as it
            // was.
            EXPECT_TRUE(ThrowsUserError([&] { second.Write(); }, {"no se numeró nada"}));
            EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), before);
            second.Decide(c.choice);
            // The plan has to be made again after Decide, because the grouping and the numbers
            // depend on the choice.
            second.Plan();
        }
        EXPECT_EQ(second.GroupedAs(), c.made);
        second.Write();
        std::vector<std::string> numbers;
        for (const Certificate& made : second.Certificates()) numbers.push_back(made.number);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(second.Numbers(), c.numbering);
        // The log only grows: the first run's lines stay untouched, and a change or an annulment
        // is a further line after them.
        EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), before + c.added);
        // Works the live numbers out again from the written log, without asking the batch; an
        // empty result means that no withholding is on two of them.
        EXPECT_EQ(OnTwoLiveCertificates(ReadFile(Path("Morvak_Anexo_Comprobantes.csv"))),
                  std::vector<std::string>{});
        for (const auto& [file, note] : c.notes) {
            std::string text = Text(ReadFile(Path("salida/" + file)));
            // A long note wraps on the page, so line ends are made blanks before searching for it
            // as one sentence.
            std::replace(text.begin(), text.end(), '\n', ' ');
            EXPECT_NE(text.find(note), std::string::npos) << file << "\n" << text;
        }
        if (c.notes.empty()) {  // a certificate issued the first time, or again the same, says neither
            const std::string text = Text(ReadFile(second.Paths().back()));
            EXPECT_EQ(text.find("Sustituye"), std::string::npos);
            EXPECT_EQ(text.find("Reemisión"), std::string::npos);
        }
        const std::string summary = second.Summary();
        // Only the end is compared; the count of certificates ahead of the parenthesis is left out
        // of the expected text.
        EXPECT_TRUE(summary.ends_with(c.summary)) << summary;
        EXPECT_EQ(second.Kept().empty(), c.choice != EarlierCertificates::kKeep);

        const std::string after = ReadFile(Path("Morvak_Anexo_Comprobantes.csv"));
        // The third run uses the grouping that the second ended with, not the one it asked for:
        // after keeping, these differ, and asking for the other way would raise the question
        // again.
        job.grouping = c.made;
        CertificateBatch third(Table(c.rows), job);
        third.Plan();
        EXPECT_TRUE(third.Earlier().empty());
        EXPECT_EQ(third.Numbers(), std::vector<Numbering>(c.numbers.size(), S));
        third.Write();
        // Certificates that come out the same add no line, so repeating a month leaves the log as
        // it is.
        EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), after);
    }
}

TEST_F(CertificateFiles, MissingNamesStopThePlanUntilGiven) {
    CertificateBatch batch(Table("V123456789\tF-1\t00-1\t05/11/2026\t001\t5000\t3\t\t\n"
                                 "J000000019\tF-2\t00-2\t06/11/2026\t001\t1000\t2\tOtra, C.A.\t\n"
                                 "G200000003\tF-3\t00-3\t06/11/2026\t001\t1000\t2\t\t\n"),
                           Job());
    // The beneficiaries without a name, in the order of the table. J000000019 has its name in its
    // row and is not among them.
    EXPECT_EQ(batch.Missing(), (std::vector<std::string>{"V123456789", "G200000003"}));
    // The message writes the RIFs with hyphens, as a person reads them, while Missing gives them
    // in the plain form that Name takes.
    EXPECT_TRUE(
        ThrowsUserError([&] { batch.Plan(); }, std::vector<std::string>{"V-12345678-9, G-20000000-3"}));
    // An empty address is accepted; the name alone is what was missing. The same batch can then be
    // planned, although its first Plan failed.
    batch.Name("V123456789", "Juan", "");
    batch.Name("G200000003", "Gobernación", "Mérida");
    EXPECT_TRUE(batch.Missing().empty());
    batch.Plan();
    batch.Write();
    // Names given by hand are saved to the list along with those from the table.
    EXPECT_NE(ReadFile(Path("Morvak_Anexo_Beneficiarios.csv")).find("G200000003;Gobernación;Mérida"),
              std::string::npos);
}

TEST_F(CertificateFiles, AnUnreadableLogStopsBeforeAnyFileIsWritten) {
    // The log tells which numbers are taken, so with a log that cannot be read Plan has to stop
    // instead of starting again at 1.
    WriteFile(Path("Morvak_Anexo_Comprobantes.csv"), "basura;sin;sentido\r\n");
    CertificateBatch batch(Table(kMonth), Job());
    EXPECT_TRUE(ThrowsUserError([&] { batch.Plan(); }, std::vector<std::string>{"no se numera nada"}));
    EXPECT_TRUE(Names(Path("salida")).empty());
}

TEST_F(CertificateFiles, TheYearGivesOneStatementPerBeneficiaryAndNamesTheMonthsMissing) {
    // January alone names V123456789, and March leaves the name empty, so the statement needs
    // names gathered across the months.
    const WithholdingsTable january =
        Table("V123456789\tF-1\t00-1\t05/01/2026\t002\t5000\t3\tJosé Pérez\t\n");
    const WithholdingsTable march = Table(
        "V123456789\tF-2\t00-2\t05/03/2026\t002\t10000\t3\t\t\n"
        "J000000019\tF-3\t00-3\t06/03/2026\t001\t1234.50\t2\tOtra, C.A.\t\n");
    CertificateJob job = Job();
    // March is given before January on purpose: the statement must not depend on the order in
    // which the files were chosen. Each entry carries a table with its agent, year, month and file
    // name.
    AnnualBatch batch({{&march, "J308554839", "2026", "03", "marzo.xml"},
                       {&january, "J308554839", "2026", "01", "enero.xml"}},
                      job);
    EXPECT_EQ(MissingMonthsText(batch.MissingMonths()),
              "Los archivos elegidos no tienen estos meses: febrero, abril, mayo, junio, julio, agosto, "
              "septiembre, "
              "octubre, noviembre, diciembre.");
    batch.Plan();
    batch.Write();
    // One statement for each beneficiary and one file with all of them; digits sort before
    // letters, so ARCV_2026 comes ahead of ARCV_TODOS.
    EXPECT_EQ(Names(Path("salida")),
              (std::vector<std::string>{"ARCV_2026_J000000019.pdf", "ARCV_2026_V123456789.pdf",
                                        "ARCV_TODOS_2026_J308554839.pdf"}));
    // The year's file for printing holds every statement.
    const std::string printing = Text(ReadFile(Path("salida/ARCV_TODOS_2026_J308554839.pdf")), true);
    for (const char* rif : {"V-12345678-9", "J-00000001-9"})
        EXPECT_NE(printing.find(rif), std::string::npos) << rif << "\n" << printing;
    const std::string text = Text(ReadFile(Path("salida/ARCV_2026_V123456789.pdf")), true);
    // January withholds 150,00 − 107,50 = 42,50 and March 300,00 − 107,50 = 192,50, so the
    // accumulated amount after March is 235,00 on 15.000,00 paid.
    for (const char* field : {"(AR-CV)", "desde 01/01/2026 hasta 31/12/2026", "José Pérez", "V-12345678-9",
                              "Distribuidora Morvak, C.A.", "J-30855483-9", "Enero 2026", "Marzo 2026",
                              "Concepto", "002 ", "5.000,00", "10.000,00", "42,50", "192,50", "235,00",
                              "15.000,00", "acumulado", "Agente de retención (firma y sello)"})
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
    // The running total after March is the year's.
    EXPECT_LT(text.find("42,50"), text.find("235,00"));

    // The constructor itself throws, before any plan. The message names b.xml, the file whose
    // agent differs from that of the first one.
    EXPECT_TRUE(ThrowsUserError(
        [&] {
            AnnualBatch({{&march, "J308554839", "2026", "03", "a.xml"},
                         {&january, "G200000003", "2026", "01", "b.xml"}},
                        job);
        },
        std::vector<std::string>{"agentes distintos", "b.xml"}));
    EXPECT_TRUE(ThrowsUserError(
        [&] {
            AnnualBatch({{&march, "J308554839", "2026", "03", "a.xml"},
                         {&january, "J308554839", "2025", "01", "b.xml"}},
                        job);
        },
        std::vector<std::string>{"años distintos"}));
}

TEST_F(CertificateFiles, WhatThePageCannotShowStopsThePlanBeforeAnyNumber) {
    // Each row breaks one rule, and the message must say which field of which beneficiary. A
    // visible character is quoted with its code point, but U+200B has no width, so its code point
    // is what a reader can go by. The literal is split after \x8B because a hex escape takes all
    // the hex digits that follow and would swallow the 1; the same holds for \x83 before "ez"
    // further down.
    const struct {
        std::string row;
        std::vector<std::string> says;
    } cases[] = {
        {"V123456789\tF-1\t00-1\t05/11/2026\t002\t5000\t3\t" + std::string(151, 'N') + "\t\n",
         {"El nombre del beneficiario V-12345678-9", "151 caracteres"}},
        {"V123456789\tF-1\t00-1\t05/11/2026\t002\t5000\t3\tJosé\tCalle " + std::string(250, 'x') + "\n",
         {"La dirección del beneficiario V-12345678-9"}},
        {"V123456789\tF-1\t00-1\t05/11/2026\t002\t5000\t3\tŁódź Ltd.\t\n", {"V-12345678-9", "«Ł» (U+0141)"}},
        {"V123456789\tF\xE2\x80\x8B"
         "1\t00-1\t05/11/2026\t002\t5000\t3\tJosé\t\n",
         {"El número de factura del beneficiario V-12345678-9", "U+200B"}},
    };
    for (const auto& c : cases) {
        CertificateBatch batch(Table(c.row), Job());
        EXPECT_TRUE(ThrowsUserError([&] { batch.Plan(); }, c.says)) << c.says.front();
        // No log at all, so the refused plan has used up no number.
        EXPECT_FALSE(std::filesystem::exists(Utf8Path(Path("Morvak_Anexo_Comprobantes.csv"))));
        EXPECT_TRUE(Names(Path("salida")).empty());
    }
    // Accents written apart are composed before the name is printed.
    CertificateBatch batch(
        Table("V123456789\tF-1\t00-1\t05/11/2026\t002\t5000\t3\tJose\xCC\x81 Nu\xCC\x81n\xCC\x83"
              "ez\t\n"),
        Job());
    // The name holds plain letters followed by combining marks (U+0301, U+0303). Plan must accept
    // it, although a mark on its own is not a character the page can show, and the text read back
    // has the composed letters.
    batch.Plan();
    batch.Write();
    EXPECT_NE(Text(ReadFile(batch.Paths().front())).find("José Núñez"), std::string::npos);
}

TEST_F(CertificateFiles, AStatementThatPassesAPageGoesOnToASecondWithTotalsAndSignatures) {
    // Four rates every month: 48 lines, more than one page holds.
    std::vector<WithholdingsTable> tables;
    for (int month = 1; month <= 12; ++month) {
        std::string rows;
        // Different rates keep the payments of a month on separate lines; with one rate they would
        // merge into a single line, as in the sums test above.
        for (const char* rate : {"1", "2", "3", "5"}) {
            char row[160];
            std::snprintf(row, sizeof row, "V123456789\tF-%02d%s\t00-1\t05/%02d/2026\t001\t1000\t%s\t%s\t\n",
                          month, rate, month, rate, month == 1 ? "José Pérez" : "");
            rows += row;
        }
        tables.push_back(Table(rows));
    }
    // Each entry points into tables, so this second loop waits until that vector is complete: a
    // push_back may move its elements and leave earlier pointers dangling.
    std::vector<RelationMonth> months;
    for (int month = 1; month <= 12; ++month) {
        char mm[4];
        std::snprintf(mm, sizeof mm, "%02d", month);
        months.push_back({&tables[static_cast<std::size_t>(month - 1)], "J308554839", "2026", mm, "m.xml"});
    }
    AnnualBatch batch(months, Job());
    batch.Plan();
    batch.Write();
    const std::string text = Text(ReadFile(Path("salida/ARCV_2026_V123456789.pdf")));
    const std::size_t second_page = text.find('\f');
    ASSERT_NE(second_page, std::string::npos) << text;
    EXPECT_NE(text.find("AR-CV 2026 de V-12345678-9 · Página 2 de 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("Página 3"), std::string::npos);
    // Every month is there, the header again on the second page, and the totals and signatures on it.
    for (int month = 1; month <= 12; ++month) {
        // The month goes in without a leading zero here, while the batch gets it as two digits;
        // the words must come out the same.
        const std::string when = PeriodInWords("2026", std::to_string(month));
        EXPECT_NE(text.find(when), std::string::npos) << when;
    }
    // The title is on both pages, so the last one is looked for. Totals and signatures are
    // searched from the start, which shows that page one does not have them.
    EXPECT_GT(text.rfind("COMPROBANTE ANUAL"), second_page);
    EXPECT_GT(text.find("Totales"), second_page);
    EXPECT_GT(text.find("Agente de retención (firma y sello)"), second_page);
}

}  // namespace
