// morvak-retenciones --comprobantes and --arcv, run as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/TempFolderTest.h"
#include "tests/comprobantes/PdfText.h"
#include "tests/tools/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// What one run left behind. The status stays -1 when the program could not be started, and
// WaitForProgram also gives -1 for one that did not exit normally, so neither can pass for a real
// exit status.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Gives each test a settings file with one complete company, code DM, and two folders: io for the
// programs' streams and scratch files, salida for the certificates. Keeping them apart lets the
// tests compare the exact list of files in salida.
class CertificatesCommand : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        fs::create_directory(Path("io"));
        fs::create_directory(Path("salida"));
        WriteFile(Path("Morvak_Anexo.ini"),
                  "generales_General=\r\n"
                  "empresa000_nombre=Distribuidora Morvak, C.A.\r\nempresa000_rif=J308554839\r\n"
                  "empresa000_codigo=DM\r\nempresa000_direccion=Av. Urdaneta, Caracas\r\n"
                  "empresa000_telefono=0212-5551234\r\n");
    }
    // Runs the program to its end with the test's own settings file put before the given
    // arguments. A failed start is recorded without throwing, and the default Outcome then fails
    // the caller's status check as well.
    Outcome Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--config", Path("Morvak_Anexo.ini")});
        const std::string program = std::string(MORVAK_BIN_DIR) + "/morvak-retenciones" + MORVAK_EXE_SUFFIX;
        // StartProgram opens the input file without creating it, so an empty one has to exist
        // before the start.
        WriteFile(Path("io/stdin"), "");
        const StartedProgram started =
            StartProgram(program, args, Path("io/stdin"), Path("io/stdout"), Path("io/stderr"));
        Outcome o;
        if (started.id == -1) {
            ADD_FAILURE() << "cannot start " << program;
            return o;
        }
        o.status = WaitForProgram(started);
        o.out = ReadFile(Path("io/stdout"));
        o.err = ReadFile(Path("io/stderr"));
        return o;
    }
    // The scratch path lies in io, so that it cannot turn up among the names listed in salida.
    std::string Text(const std::string& pdf_path) {
        return PdfText(ReadFile(pdf_path), Path("io/scratch.pdf"), true);
    }
};

// Ends without a line break, so that a test can add the optional name and address columns before
// closing the header line.
const std::string kHeader =
    "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\tPorcentajeRet"
    "encion";

// Follows one month through two runs: the first learns the names and gives the numbers, the second
// gets a table without names and must come to the same certificates, numbers and log.
TEST_F(CertificatesCommand, TheMonthsCertificatesTheSameNumbersAgainAndTheXmlWithoutTheNames) {
    // The same two retentions are written twice, here with names and address and below without
    // them. The second beneficiary's address is left empty, which does not stop its certificate.
    WriteFile(Path("nov.txt"), kHeader +
                                   "\tNombreRetenido\tDireccionRetenido\n"
                                   "V123456781\t101\t101\t05/11/2026\t002\t5000\t3\tJosé Pérez\tMaracaibo\n"
                                   "J000000018\t102\t102\t06/11/2026\t053\t1000\t1\tConstructora Sur\t\n");
    WriteFile(Path("plain.txt"), kHeader +
                                     "\n"
                                     "V123456781\t101\t101\t05/11/2026\t002\t5000\t3\n"
                                     "J000000018\t102\t102\t06/11/2026\t053\t1000\t1\n");
    const std::vector<std::string> period = {"--empresa", "DM", "--mes", "11", "--ano", "2026"};
    // Copies the period on each call, so options added for one run do not carry over to the next.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = period;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    Outcome r = Run(with({"--comprobantes", Path("salida"), "-o", Path("nov.xml"), Path("nov.txt")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("2 comprobantes (2 nuevos, 0 cambiados)"), std::string::npos) << r.err;
    // Two beneficiaries give two numbered certificates, plus one joint file named after the
    // agent's RIF. The number is year, month and an eight-digit counter: 2026, 11, 00000001.
    EXPECT_EQ(Names(Path("salida")),
              (std::vector<std::string>{"COMPROBANTES_202611_J308554839.pdf",
                                        "COMPROBANTE_202611_20261100000001_V123456781.pdf",
                                        "COMPROBANTE_202611_20261100000002_J000000018.pdf"}));
    const std::string text = Text(Path("salida/COMPROBANTE_202611_20261100000001_V123456781.pdf"));
    // The amounts belong together: 3 % of 5.000,00 is 150,00, and less 107,50 that leaves 42,50
    // withheld.
    for (const char* field :
         {"Distribuidora Morvak, C.A.", "Av. Urdaneta, Caracas", "0212-5551234", "José Pérez", "V-12345678-1",
          "Maracaibo", "5.000,00", "107,50", "42,50", "202611"})
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
    // The relation file is the one the table without the two columns gives.
    ASSERT_EQ(Run(with({"-o", Path("plain.xml"), Path("plain.txt")})).status, 0);
    EXPECT_EQ(ReadFile(Path("nov.xml")), ReadFile(Path("plain.xml")));

    // Next run: the names are known, the numbers the same, nothing new in the log.
    const std::string log = ReadFile(Path("Morvak_Anexo_Comprobantes.csv"));
    // This table has no name columns, so the run can only succeed with the names kept from the
    // first one.
    r = Run(with({"--comprobantes", Path("salida"), Path("plain.txt")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("2 comprobantes (0 nuevos, 0 cambiados)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), log);
    // The window's content: the PDF's text is the library's (its creation date aside).
    EXPECT_EQ(Text(Path("salida/COMPROBANTE_202611_20261100000001_V123456781.pdf")), text);
}

// No question on the command line: certificates made the other way are kept, with a warning, unless
// --anular-anteriores annuls them.
TEST_F(CertificatesCommand, TheOtherWaysCertificatesAreKeptUnlessAnnulled) {
    // Both rows belong to one beneficiary and only the first carries the name, so a single named
    // row must be enough for all of that beneficiary's rows.
    WriteFile(Path("nov.txt"), kHeader +
                                   "\tNombreRetenido\n"
                                   "V123456781\t101\t101\t05/11/2026\t002\t5000\t3\tJosé Pérez\n"
                                   "V123456781\t103\t103\t09/11/2026\t002\t5000\t3\t\n");
    const std::vector<std::string> month = {"--empresa", "DM",   "--mes",          "11",
                                            "--ano",     "2026", "--comprobantes", Path("salida")};
    // Unlike the helper in the test above, this one puts the table itself last, after the added
    // options.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = month;
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(Path("nov.txt"));
        return args;
    };
    // Without --por-retencion both rows land on one certificate, 20261100000001, which the runs
    // below then come up against.
    ASSERT_EQ(Run(with({})).status, 0);
    const std::string log = ReadFile(Path("Morvak_Anexo_Comprobantes.csv"));

    // Asking for the other way alone is not an error: the status is 0, but the run keeps the old
    // certificate, says so, and leaves the log as it was.
    Outcome r = Run(with({"--por-retencion"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.err.find("aviso: Estas retenciones ya están en el comprobante N° 20261100000001 de V-12345678-1, "
                   "hecho uno por beneficiario: se conservan y el mes se hace otra vez uno por "
                   "beneficiario, con sus mismos números. Para anularlos y hacerlos uno por retención, "
                   "use --anular-anteriores."),
        std::string::npos)
        << r.err;
    // Still one certificate for two retentions, which shows that --por-retencion was not applied.
    EXPECT_NE(r.err.find("1 comprobante (0 nuevos, 0 cambiados)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("Morvak_Anexo_Comprobantes.csv")), log);

    // With the annulment allowed, each retention gets its own certificate under a fresh number, 2
    // and 3; number 1 is not used again. The total is unchanged: two times 42,50 is 85,00.
    r = Run(with({"--por-retencion", "--anular-anteriores"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("aviso"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 comprobantes (2 nuevos, 0 cambiados) en " + Path("salida") +
                         " · Retención: 85,00 · Anulados y sustituidos: N° 20261100000001 de V-12345678-1"),
              std::string::npos)
        << r.err;
    // The annulled certificate keeps its line in the log, with its invoices 101 and 103 and its
    // amount, and now names both replacements.
    EXPECT_NE(
        ReadFile(Path("Morvak_Anexo_Comprobantes.csv"))
            .find(
                ";202611;V123456781;101 103;85,00;ANULADO, sustituido por 20261100000002 20261100000003\r\n"),
        std::string::npos)
        << ReadFile(Path("Morvak_Anexo_Comprobantes.csv"));
    const std::string text = Text(Path("salida/COMPROBANTE_202611_20261100000003_V123456781.pdf"));
    // The text looked for stops before the date, which depends on the day the test runs.
    EXPECT_NE(text.find("Sustituye al comprobante N° 20261100000001 del "), std::string::npos) << text;

    // The option asks for --comprobantes.
    r = Run({"--empresa", "DM", "--anular-anteriores", Path("nov.txt")});
    // Status 2 stands for a mistake in the options, as opposed to 1 for missing data and 3 for
    // errors found by the review.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--anular-anteriores solo tiene sentido con --comprobantes"), std::string::npos)
        << r.err;
}

// Takes the refusals in turn and checks after the first two that salida is still empty, so a
// refused run may not leave even part of the certificates behind.
TEST_F(CertificatesCommand, MissingNamesOrReviewErrorsMakeNothing) {
    WriteFile(Path("sin.txt"), kHeader +
                                   "\nV123456781\t101\t101\t05/11/2026\t002\t5000\t3\n"
                                   "G200000003\t102\t102\t06/11/2026\t001\t1000\t3\n");
    Outcome r = Run({"--empresa", "DM", "--mes", "11", "--ano", "2026", "--comprobantes", Path("salida"),
                     Path("sin.txt")});
    EXPECT_EQ(r.status, 1);
    // Both beneficiaries must be named in the one message, so that the user can supply all the
    // names at once.
    EXPECT_NE(r.err.find("faltan los nombres de estos beneficiarios: V-12345678-1, G-20000000-3"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(Names(Path("salida")).empty());
    // Nor may the refused run create the log, since that would use up numbers for certificates
    // nobody has.
    EXPECT_FALSE(fs::exists(Path("Morvak_Anexo_Comprobantes.csv")));

    // The name is given here; the error is the control number 00-101, which --corregir is able to
    // put right further down.
    WriteFile(Path("mal.txt"),
              kHeader + "\tNombreRetenido\nV123456781\t101\t00-101\t05/11/2026\t002\t5000\t3\tJosé\n");
    r = Run({"--empresa", "DM", "--mes", "11", "--ano", "2026", "--comprobantes", Path("salida"),
             Path("mal.txt")});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("no se hizo ningún comprobante"), std::string::npos) << r.err;
    EXPECT_TRUE(Names(Path("salida")).empty());
    // --corregir writes the corrections first, and the certificates are made.
    r = Run({"--empresa", "DM", "--mes", "11", "--ano", "2026", "--corregir", "--comprobantes",
             Path("salida"), Path("mal.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    // One certificate and the joint file.
    EXPECT_EQ(Names(Path("salida")).size(), 2u);

    // An agent the settings file does not hold: its name cannot be printed.
    r = Run({"--rif", "J000000018", "--mes", "11", "--ano", "2026", "--comprobantes", Path("salida"),
             Path("mal.txt")});
    EXPECT_EQ(r.status, 3);  // its RIF is fine, but the control number still is not
    // With --corregir the control number no longer stops the run, so it gets as far as looking up
    // the agent, and the status changes from 3 to 1.
    r = Run({"--rif", "G200000003", "--mes", "11", "--ano", "2026", "--corregir", "--comprobantes",
             Path("salida"), Path("mal.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No hay ninguna empresa con el RIF G-20000000-3"), std::string::npos) << r.err;
}

// The certificates print the agent's address and telephone: the settings file lacking them is said,
// once, on a line of its own; the certificates are made.
TEST_F(CertificatesCommand, AnAgentWithoutAddressOrTelephoneIsWarnedAbout) {
    // Replaces the settings from SetUp with the same company less its address line; the telephone
    // stays, so the warning expected below speaks of the address alone.
    WriteFile(Path("Morvak_Anexo.ini"),
              "generales_General=\r\nempresa000_nombre=Distribuidora Morvak, C.A.\r\n"
              "empresa000_rif=J308554839\r\nempresa000_codigo=DM\r\nempresa000_telefono=0212-5551234\r\n");
    WriteFile(Path("nov.txt"),
              kHeader + "\tNombreRetenido\nV123456781\t101\t101\t05/11/2026\t002\t5000\t3\tJosé\n");
    const Outcome r = Run({"--empresa", "DM", "--mes", "11", "--ano", "2026", "--comprobantes",
                           Path("salida"), Path("nov.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.err.find("morvak-retenciones: aviso: La empresa con RIF J-30855483-9 no tiene dirección fiscal "
                   "en la configuración; los comprobantes la llevan"),
        std::string::npos)
        << r.err;
    // One certificate and the joint file: the warning takes nothing away from the result.
    EXPECT_EQ(Names(Path("salida")).size(), 2u);
}

// Builds the relation files of January and March first, then asks for the yearly statement from
// them, once before and once after the beneficiary's name is known.
TEST_F(CertificatesCommand, TheYearFromItsRelationFilesNamesTheMissingMonths) {
    const std::string names = kHeader + "\tNombreRetenido\n";
    WriteFile(Path("ene.txt"), names + "V123456781\t1\t1\t10/01/2026\t002\t5000\t3\tJosé Pérez\n");
    WriteFile(Path("mar.txt"), names + "V123456781\t2\t2\t10/03/2026\t002\t10000\t3\t\n");
    ASSERT_EQ(Run({"--empresa", "DM", "--mes", "1", "--ano", "2026", "-o", Path("ene.xml"), Path("ene.txt")})
                  .status,
              0);
    ASSERT_EQ(Run({"--empresa", "DM", "--mes", "3", "--ano", "2026", "-o", Path("mar.xml"), Path("mar.txt")})
                  .status,
              0);
    // The relation files carry no names: the first run learns none, so the name comes from a certificate run.
    Outcome r = Run({"--arcv", Path("salida"), Path("ene.xml"), Path("mar.xml")});
    // The RIF in the message tells the user whose name is lacking.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("V-12345678-1"), std::string::npos) << r.err;
    // These certificates are made only to teach the program the name. They go to io because salida
    // is compared as a whole below.
    ASSERT_EQ(
        Run({"--empresa", "DM", "--mes", "1", "--ano", "2026", "--comprobantes", Path("io"), Path("ene.txt")})
            .status,
        0);
    // The files are given with March before January, so the result may not hang on their order.
    r = Run({"--arcv", Path("salida"), Path("mar.xml"), Path("ene.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    // April closes the gap after March, so the list is more than the hole between the two files;
    // the months after it are not compared.
    EXPECT_NE(r.err.find("aviso: Los archivos elegidos no tienen estos meses: febrero, abril"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Names(Path("salida")),
              (std::vector<std::string>{"ARCV_2026_V123456781.pdf", "ARCV_TODOS_2026_J308554839.pdf"}));
    const std::string text = Text(Path("salida/ARCV_2026_V123456781.pdf"));
    // January gives 42,50 as in the monthly test; March gives 3 % of 10.000,00 less 107,50, which
    // is 192,50. Together they make 235,00 withheld on 15.000,00.
    for (const char* field :
         {"José Pérez", "Enero 2026", "Marzo 2026", "42,50", "192,50", "235,00", "15.000,00"})
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
}

}  // namespace
