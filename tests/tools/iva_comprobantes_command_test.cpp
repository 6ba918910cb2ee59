// morvak-iva --comprobantes, run as a user runs it: the certificates, their numbers in the log and in
// the TXT.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/comprobantes/PdfText.h"
#include "tests/tools/ProgramTest.h"

namespace {

bool Exists(const std::string& path) { return std::filesystem::exists(Utf8Path(path)); }

class IvaCertificatesCommand : public ProgramTest {
  protected:
    IvaCertificatesCommand() : ProgramTest("morvak-iva") {}
    void SetUp() override {
        ProgramTest::SetUp();
        std::filesystem::create_directory(Utf8Path(Path("salida")));
        WriteFile(Path("Morvak_Anexo.ini"),
                  "generales_General=\r\n"
                  "empresa000_nombre=Distribuidora Morvak, C.A.\r\nempresa000_rif=J308554839\r\n"
                  "empresa000_codigo=DM\r\nempresa000_direccion=Av. Urdaneta, Caracas\r\n"
                  "empresa000_telefono=0212-5551234\r\n");
    }
    Outcome Make(const std::vector<std::string>& more, const std::string& sheet) {
        std::vector<std::string> args = {"--config",   Path("Morvak_Anexo.ini"),
                                         "--empresa",  "DM",
                                         "--mes",      "11",
                                         "--ano",      "2026",
                                         "--quincena", "2"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args, sheet);
    }
    std::string Log() { return ReadFile(Path("Morvak_Anexo_Comprobantes.csv")); }
};

// The fixture sheet with its NumeroComprobante cells emptied: the numbers it carried are the ones the
// certificates give, so the TXT must come out byte for byte as the fixture's.
std::string WithoutNumbers(const std::string& sheet) {
    std::string out;
    std::size_t at = 0;
    bool header = true;
    while (at < sheet.size()) {
        std::size_t end = sheet.find("\r\n", at);
        if (end == std::string::npos) end = sheet.size();
        std::string line = sheet.substr(at, end - at);
        if (!header) line.erase(line.rfind('\t') + 1);  // NumeroComprobante is the last column
        header = false;
        out += line + "\r\n";
        at = end + 2;
    }
    return out;
}

TEST_F(IvaCertificatesCommand, TheCertificatesNumberTheRowsAndTheTxtCarriesTheNumbers) {
    const std::string sheet = WithoutNumbers(ReadFixture("iva_quincena.txt"));
    ASSERT_EQ(sheet.find("202611000000"), std::string::npos);
    const std::string expected = ReadFixture("iva_quincena_J308554839_202611_Q2.txt");

    Outcome r = Make({"--comprobantes", Path("salida"), "-o", Path("q2.txt")}, sheet);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("2 comprobantes de IVA (2 nuevos, 0 cambiados)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("q2.txt")), expected);
    EXPECT_EQ(TempFolderTest::Names(Path("salida")),
              (std::vector<std::string>{"COMPROBANTES_IVA_202611Q2_J308554839.pdf",
                                        "COMPROBANTE_IVA_202611Q2_20261100000001_V114702834.pdf",
                                        "COMPROBANTE_IVA_202611Q2_20261100000002_J300000010.pdf"}));
    const std::string text =
        PdfText(ReadFile(Path("salida/COMPROBANTE_IVA_202611Q2_20261100000002_J300000010.pdf")),
                Path("io/x.pdf"), true);
    for (const char* field : {"Distribuidora Andina", "J-30000001-0", "Distribuidora Morvak, C.A.", "F-77"})
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
    const std::string log = Log();
    EXPECT_NE(log.find(";Impuesto\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("J308554839;20261100000002;"), std::string::npos) << log;
    EXPECT_NE(ReadFile(Path("Morvak_Anexo_Beneficiarios.csv")).find("J300000010;Distribuidora Andina;"),
              std::string::npos);

    // Made again, to standard output this time: the same numbers, nothing new in the log.
    r = Make({"--comprobantes", Path("salida"), "-o", Path("q2-otra.txt")}, sheet);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("(0 nuevos, 0 cambiados)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("q2-otra.txt")), expected);
    EXPECT_EQ(Log(), log);

    // Without -o no TXT is written. One certificate per document: the first supplier's documents are on
    // its certificate made per supplier, which is kept, the fortnight made again per supplier, and a
    // warning says so.
    r = Make({"--comprobantes", Path("salida"), "--por-documento", "-o", Path("q2-doc.txt")}, sheet);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("aviso: Estas retenciones ya están en el comprobante N° 20261100000001 de "
                         "V-11470283-4, hecho uno por proveedor: se conservan y la quincena se hace otra "
                         "vez uno por proveedor, con sus mismos números. Para anularlos y hacerlos uno por "
                         "documento, use --anular-anteriores."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("2 comprobantes de IVA (0 nuevos, 0 cambiados)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("q2-doc.txt")), expected);
    EXPECT_EQ(Log(), log);
    // Annulled: F-77, its supplier's only document, is found again under its number; the other three
    // documents are new, the sequence goes on, and the log says what replaced the first certificate.
    r = Make({"--comprobantes", Path("salida"), "--por-documento", "--anular-anteriores"}, sheet);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("4 comprobantes de IVA (3 nuevos, 0 cambiados)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Anulados y sustituidos: N° 20261100000001 de V-11470283-4"), std::string::npos)
        << r.err;
    EXPECT_NE(Log().find(";20261100000001;"), std::string::npos);
    EXPECT_NE(Log().find("ANULADO, sustituido por 20261100000003 20261100000004 20261100000005;IVA"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(Exists(Path("salida/COMPROBANTE_IVA_202611Q2_20261100000005_V114702834.pdf")));
    // Without --comprobantes the option means nothing.
    EXPECT_EQ(Make({"--anular-anteriores", "-o", Path("q2-x.txt")}, sheet).status, 2);

    // Without --comprobantes a row without a number still stops the TXT.
    r = Make({"-o", Path("q2-sin.txt")}, sheet);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--comprobantes"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(Path("q2-sin.txt")));
}

TEST_F(IvaCertificatesCommand, NothingIsMadeWhenANameIsMissingOrTheReviewFindsAnError) {
    const std::string header =
        "FechaDocumento\tTipoDocumento\tRifProveedor\tNumeroDocumento\tNumeroControl\tMontoTotal\tBaseImponib"
        "le\t"
        "MontoExento\tAlicuota\tPorcentajeRetencion\r\n";
    struct Case {
        std::string rows;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"20/11/2026\t01\tV114702834\tA-1\t00-1\t1276\t1100\t0\t16\t75\r\n"
         "20/11/2026\t01\tJ300000010\tF-1\t00-2\t116\t100\t0\t16\t75\r\n",
         1, "faltan los nombres de estos proveedores: V-11470283-4, J-30000001-0"},
        {"20/11/2026\t01\tV114702834\tA-1\t00-1\t1276\t1100\t0\t16\t75\r\n"
         "20/12/2026\t01\tV114702834\tA-2\t00-2\t116\t100\t0\t16\t75\r\n",  // after the fortnight
         3, "no se hizo ningún comprobante: la revisión halló errores"},
    };
    for (const Case& c : cases) {
        const Outcome r = Make({"--comprobantes", Path("salida"), "-o", Path("q2.txt")}, header + c.rows);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(TempFolderTest::Names(Path("salida")).empty());
        EXPECT_FALSE(Exists(Path("q2.txt")));
        EXPECT_FALSE(Exists(Path("Morvak_Anexo_Comprobantes.csv")));
    }
}

}  // namespace
