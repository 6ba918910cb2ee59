/*
 * Runs morvak-iva as a separate program and checks its exit status, its messages and the bytes it
 * writes, from a whole fortnight's sheet down to refused command lines. Most runs start from the
 * arguments in kFortnight, which With extends, and Run takes the sheet's text as standard input.
 * The listing from Names then shows whether a run left files it should not have.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "fiscal/Fortnight.h"
#include "tests/tools/ProgramTest.h"

namespace {

class MorvakIvaTest : public ProgramTest {
  protected:
    MorvakIvaTest() : ProgramTest("morvak-iva") {}
};

const std::vector<std::string> kFortnight = {"--rif", "J308554839", "--mes",      "11",
                                             "--ano", "2026",       "--quincena", "2"};

// The base list is taken by value, so kFortnight itself never changes between runs.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(MorvakIvaTest, SheetInTheFortnightsBytesOut) {
    const std::string expected = ReadFixture("iva_quincena_J308554839_202611_Q2.txt");
    const std::string sheet = ReadFixture("iva_quincena.txt");
    const std::string target = Path("RETENCIONES_IVA.TXT");
    WriteFile(target, std::string(5000, 'x'));  // a longer old file is replaced whole

    Outcome r = Run(With(kFortnight, {"-o", target, FixturePath("iva_quincena.txt").string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    // A clean sheet must produce no messages at all, not even a summary.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(target), expected);
    // The exact listing also catches a temporary file left beside the target.
    EXPECT_EQ(Names(), std::vector<std::string>{"RETENCIONES_IVA.TXT"});

    // Standard input to standard output; the options' other spelling.
    r = Run({"--rif=J308554839", "--mes=11", "--ano=2026", "--quincena=2"}, sheet);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST_F(MorvakIvaTest, AFortnightWithoutRowsGivesItsLineAtOnce) {
    const std::string line = "J308554839\t202611\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
    // Empty input and a header alone both count as no rows. The header may even lack RifProveedor
    // here, while the same header followed by a row is refused in
    // MistakesAndRefusalsHaveTheirStatus.
    for (const std::string& input : {std::string(), std::string("FechaDocumento\tTipoDocumento\r\n")}) {
        const Outcome r = Run(kFortnight, input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, line);
    }
    // Without a period: the last fortnight ended.
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    // std::tm counts years from 1900 and months from zero, so November 2026 arrives as 126 and 10.
    const Fortnight proposed = ProposeFortnight({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
    const Outcome r = Run({"--rif", "J308554839"});
    EXPECT_EQ(r.status, 0) << r.err;
    // 18 characters cover the ten of the RIF, a tab, the six of the period and another tab.
    EXPECT_EQ(r.out.substr(0, 18), "J308554839\t" + proposed.Periodo() + "\t") << r.out;
}

// Sends one faulty sheet through the review options. The right figure follows from the row: 16 %
// of 1100 is 176, and 75 % of that is 132.00, not 131.00.
TEST_F(MorvakIvaTest, ReviewOptionsDecideWhatIsWritten) {
    const std::string header =
        "FechaDocumento\tTipoDocumento\tRifProveedor\tNumeroDocumento\tNumeroControl\tMontoTotal\tBaseImponib"
        "le\t"
        "MontoExento\tAlicuota\tPorcentajeRetencion\tIvaRetenido\tNumeroComprobante\r\n";
    // A line the portal would refuse (IVA withheld 131.00) with a comma in its base.
    const std::string wrong = header +
                              "20/11/2026\t01\tV114702834\tA-1\t00-1\t1276\t1.100,00\t0\t16\t75\t131.00\t"
                              "20261100000001\r\n";
    const std::string target = Path("iva.txt");
    struct Case {
        std::vector<std::string> options;
        int status;
        bool written;
        std::string in_err;
    };
    // With no option the errors are reported but the file is still written with status 0.
    // --revisar and --estricto both end in 3 without a file, and --corregir mends the row first,
    // so --estricto finds nothing left to refuse.
    const std::vector<Case> cases = {
        {{}, 0, true, "morvak-iva: error: fila 2, BaseImponible «1.100,00»"},
        {{"--revisar"}, 3, false, "1 línea"},
        {{"--estricto"}, 3, false, "no se escribió ningún archivo"},
        {{"--corregir", "--estricto"}, 0, true, "corregido: fila 2, IvaRetenido «131.00» → 132.00"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = With(kFortnight, c.options);
        // --revisar is run without an output file, since it only reviews.
        if (std::find(c.options.begin(), c.options.end(), "--revisar") == c.options.end())
            args = With(args, {"-o", target});
        const Outcome r = Run(args, wrong);
        EXPECT_EQ(r.status, c.status) << c.options.size() << r.err;
        EXPECT_NE(r.err.find(c.in_err), std::string::npos) << r.err;
        EXPECT_EQ(Names(), c.written ? std::vector<std::string>{"iva.txt"} : std::vector<std::string>{})
            << r.err;
        // Two options mark the --corregir case, the only one whose file must hold the corrected
        // amounts.
        if (c.written && c.options.size() == 2) {
            EXPECT_NE(ReadFile(target).find("\t1276.00\t1100.00\t132.00\t0\t20261100000001\t"),
                      std::string::npos);
        }
        // Clears the file so that the next case's listing starts empty; removing one that was not
        // written is no error.
        std::filesystem::remove(target);
    }
}

// Status 2 goes with command lines refused as such, status 1 with acceptable options whose sheet,
// input file or company code fails.
TEST_F(MorvakIvaTest, MistakesAndRefusalsHaveTheirStatus) {
    const std::string no_number =
        "FechaDocumento\tTipoDocumento\tRifProveedor\tNumeroDocumento\tNumeroControl\tMontoTotal\tBaseImponib"
        "le\t"
        "MontoExento\tAlicuota\tPorcentajeRetencion\r\n"
        "20/11/2026\t01\tV114702834\tA-1\t00-1\t1276\t1100\t0\t16\t75\r\n";
    // A real row is needed here, because a header without rows would pass as an empty fortnight.
    const std::string no_base = "FechaDocumento\tTipoDocumento\r\n20/11/2026\t01\r\n";
    // Kept under io so that it does not show in the listing, which must be empty after each case.
    WriteFile(Path("io/m.ini"),
              "empresa000_nombre=Una\r\nempresa000_rif=J308554839\r\nempresa000_codigo=CE01\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--rif", "J308554839", "--quincena", "3"}, "", 2, "--quincena admite 1"},
        {{"--rif", "J308554839", "--mes", "11"}, "", 2, "indique también --quincena"},
        {{"--rif", "J308554839", "--quincena", "1", "--quincena", "2"}, "", 2, "más de una vez"},
        {{"--mes", "11", "--ano", "2026", "--quincena", "2"}, "", 2, "Falta --rif o --empresa"},
        {{"--rif", "J308554839", "--formato", "xml"}, "", 2, "no sirve de entrada"},
        {With(kFortnight, {"--otra"}), "", 2, "Opción desconocida"},
        {With(kFortnight, {"-o", Path("salida.txt")}), no_number, 1, "la fila 2: haga los comprobantes"},
        {With(kFortnight, {"--por-documento"}), "", 2,
         "--por-documento solo tiene sentido con --comprobantes"},
        {With(kFortnight, {"--arcv", Path("x"), Path("in.txt")}), "", 2,
         "--arcv es de las retenciones de ISLR"},
        {With(kFortnight, {"--comprobantes", Path("x"), "--por-retencion"}), "", 2, "use --por-documento"},
        {With(kFortnight, {"-o", Path("salida.txt")}), no_base, 1, "Falta la columna RifProveedor"},
        {With(kFortnight, {Path("no-existe.xlsx")}), "", 1, "no-existe.xlsx"},
        {{"--empresa", "CE02", "--config", Path("io/m.ini")}, "", 1, "CE02"},
    };
    for (const Case& c : cases) {
        const Outcome r = Run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        // Whatever the status, the message opens with the program's name, and standard output
        // stays empty so that no partial result can be taken for a fortnight's file.
        EXPECT_TRUE(r.err.starts_with("morvak-iva: ")) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Names(), std::vector<std::string>{}) << c.message;
    }
    // The company's RIF from the settings file.
    const Outcome r = Run({"--empresa", "CE01", "--config", Path("io/m.ini"), "--mes", "3", "--ano", "2026",
                           "--quincena", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The RIF can only have come from the settings file, as CE01 is all the command line gives.
    EXPECT_TRUE(r.out.starts_with("J308554839\t202603\t0\t")) << r.out;

    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--quincena 1|2"), std::string::npos);
}

}  // namespace
