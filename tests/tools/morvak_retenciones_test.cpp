/*
 * Runs the morvak-retenciones program, which turns a table of retentions into an XML relation, and
 * checks exit status, standard output, standard error and the files left behind. Input arrives as
 * a file or on standard input, in several encodings, line ends and workbook formats, and equal
 * content has to give equal XML. Many outputs also go through an XML parser that counts the detail
 * blocks. Tests that write a file put an old one in its place first, so that a failed run can be
 * seen to leave it untouched. Supporting files go into the io subfolder, apart from the outputs
 * whose folder listing is compared.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/Sanitized.h"
#include "tests/TempFolderTest.h"
#include "tests/XmlJudge.h"
#include "tests/tools/ProgramTest.h"
#include "tests/tools/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// The name of the executable on disk, needed where a test copies the program or hands its path to
// a shell. The suffix is empty on POSIX systems.
const std::string kProgramName = std::string("morvak-retenciones") + MORVAK_EXE_SUFFIX;

class MorvakRetencionesTest : public ProgramTest {
  protected:
    MorvakRetencionesTest() : ProgramTest("morvak-retenciones") {}
};

// Two companies in the settings file's own code page; the second shares the first one's code.
const std::string kSettings =
    "generales_General=\r\n"
    "empresa000_nombre=Compa\xF1\xED"
    "a Ejemplo\r\nempresa000_rif=J123456789\r\nempresa000_codigo=CE01\r\n"
    "empresa001_nombre=Otra\r\nempresa001_rif=J999\r\nempresa001_codigo=CE01\r\n";

// Agent and period of the sample relation whose expected bytes are in the fixture; other values
// would change the XML and break the exact comparisons.
const std::vector<std::string> kPeriod = {"--rif", "J123456789", "--mes", "05", "--ano", "2010"};

// Works on its own copy of the first list, so kPeriod can be extended again and again. Appending
// keeps options and their values together.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(MorvakRetencionesTest, SampleFileInExactBytesOut) {
    const std::string expected = ReadFixture("ejemplo_retenciones_J123456789_201005.xml");
    // A folder name outside ASCII: on Windows it reaches the system only through the wide calls.
    const std::string folder = Path("Año 2026");
    // The folder has to exist beforehand, since the program does not create a missing output
    // folder but ends with an error.
    fs::create_directory(Utf8Path(folder));
    const std::string target = folder + "/RETENCIONES_SENIAT.XML";
    WriteFile(Utf8Path(target), std::string(5000, 'x'));  // a longer old file is replaced whole

    Outcome r = Run(With(kPeriod, {"-o", target, FixturePath("ejemplo_retenciones.txt").string()}));
    // Errors found in the rows do not change the status unless --estricto or --revisar is given,
    // so seven of them still end in 0.
    EXPECT_EQ(r.status, 0) << r.err;
    // The sample's lower-case RIFs, its "na" and its missing FechaOperacion are reported, and the file
    // is written all the same.
    EXPECT_TRUE(
        r.err.ends_with("morvak-retenciones: 4 retenciones · Monto: 493.425,80 · Retención: 80.181,70 · "
                        "7 errores · 4 avisos\n"))
        << r.err;
    EXPECT_EQ(r.out, "");
    // Compared byte for byte, so line ends, indentation and encoding count as well as the values.
    EXPECT_EQ(ReadFile(Utf8Path(target)), expected);
    // The target must be alone in its folder: a temporary file left beside it would show up here.
    EXPECT_EQ(TempFolderTest::Names(folder), std::vector<std::string>{"RETENCIONES_SENIAT.XML"});
    ExpectWellFormedRelationFile(target, 4);

    // Standard input to standard output, with and without "-".
    const std::string sample = ReadFixture("ejemplo_retenciones.txt");
    // No input is named, so the program reads standard input, and without -o the XML goes to
    // standard output.
    r = Run(kPeriod, sample);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    r = Run(With(kPeriod, {"-"}), sample);
    EXPECT_EQ(r.out, expected);
    ExpectWellFormedRelation(r.out, 4);
}

// Both companies in kSettings have the code CE01, with the RIFs J123456789 and J999. The expected
// bytes carry the first RIF, so taking the last match would fail the comparison.
TEST_F(MorvakRetencionesTest, CompanyCodeGivesTheRifOfTheFirstCompanyWithIt) {
    const std::string expected = ReadFixture("ejemplo_retenciones_J123456789_201005.xml");
    WriteFile(Path("io/m.ini"), kSettings);
    const std::vector<std::string> period = {"--mes", "05", "--ano", "2010"};
    Outcome r = Run(With(period, {"--empresa", "CE01", "--config", Path("io/m.ini"),
                                  FixturePath("ejemplo_retenciones.txt").string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);

    // Without --config the settings file beside the program is read.
    const std::string copy = Path("io/" + kProgramName);
    // The program looks for its settings beside its own executable, so a copy is run from a folder
    // where the test may put a settings file without touching the build folder.
    fs::copy_file(std::string(MORVAK_BIN_DIR) + "/" + kProgramName, copy);
    WriteFile(Path("io/Morvak_Anexo.ini"), kSettings);
    // The empty second argument is standard input, and the third makes Run start the copy in place
    // of the built program.
    r = Run(With(period, {"--empresa", "CE01", FixturePath("ejemplo_retenciones.txt").string()}), "", copy);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST_F(MorvakRetencionesTest, RowsFromAnySpreadsheetGiveTheSameRelation) {
    const std::string expected = ReadFixture("clipboard-calc-linux-es_VE_J308554839_202611.xml");
    const std::vector<std::string> args = {"--rif", "J308554839", "--mes", "11", "--ano", "2026"};
    const std::string calc = ReadFixture("clipboard-calc-linux-es_VE.txt");  // LF line ends
    // Rewrites the fixture with another line end. This relies on the fixture holding plain LF:
    // with CRLF in it, each CR would stay in front of the new end.
    auto with_ends = [&](const std::string& end) {
        std::string text;
        for (const char c : calc) text += c == '\n' ? end : std::string(1, c);
        return text;
    };
    Outcome r = Run(With(args, {FixturePath("clipboard-calc-linux-es_VE.txt").string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    ExpectWellFormedRelation(r.out, 4);
    // The four inputs are LF, CRLF, CR alone, and LF with the last line end cut off. All have to
    // give the bytes that the file on disk gave.
    for (const std::string& input :
         {calc, with_ends("\r\n"), with_ends("\r"), calc.substr(0, calc.size() - 1)}) {
        r = Run(args, input);
        EXPECT_EQ(r.status, 0) << r.err;
        // The last eight bytes, printed with escapes, tell which line-end variant failed.
        EXPECT_EQ(r.out, expected) << ::testing::PrintToString(input.substr(input.size() - 8));
    }

    // A row that begins with an empty cell keeps its invoice number under NumeroFactura.
    r = Run(args, "RifRetenido\tNumeroFactura\tMontoOperacion\nV1\tF-1\t100.00\n\tF-2\t200.00\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const ParsedRelation parsed = ExpectWellFormedRelation(r.out, 2);
    ASSERT_EQ(parsed.details.size(), 2u);
    // The empty first cell must come back as an element with empty text. If it were dropped, F-2
    // would slide into RifRetenido and the amount into NumeroFactura.
    const std::vector<std::pair<std::string, std::string>> second = {
        {"RifRetenido", ""}, {"NumeroFactura", "F-2"}, {"MontoOperacion", "200.00"}};
    EXPECT_EQ(parsed.details[1], second);
}

TEST_F(MorvakRetencionesTest, EmptyCompanyCodeIsLookedUpLikeAnyOther) {
    // The company without a code is the second one; the first with a code must not be taken.
    WriteFile(Path("io/m.ini"),
              kSettings + "empresa002_nombre=Sin\r\nempresa002_rif=J555\r\nempresa002_codigo=\r\n");
    // The empty string after --empresa is a real argument, a code to search for, and differs from
    // leaving the option out.
    const Outcome r =
        Run({"--empresa", "", "--config", Path("io/m.ini"), "--mes", "5", "--ano", "2010"}, "A\r\n1\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const ParsedRelation parsed = ExpectWellFormedRelation(r.out, 1);
    EXPECT_EQ(parsed.rif_agente, "J555");
    // The month was given as 5, and the period pads it to two digits.
    EXPECT_EQ(parsed.periodo, "201005");
}

TEST_F(MorvakRetencionesTest, SpreadsheetEncodingsAllGiveUtf8) {
    // The sample saved as "Unicode text" (UTF-16 LE with its mark) gives the same file.
    const std::string sample = ReadFixture("ejemplo_retenciones.txt");
    std::string utf16 = "\xFF\xFE";
    // Each byte becomes a UTF-16 unit with its low byte first, so A turns into 41 00. That is
    // right only for ASCII text, which the sample must therefore be. The braces matter: they build
    // a string of these two characters, while parentheses would read the first as a count.
    for (const char c : sample) utf16 += std::string{c, '\0'};
    Outcome r = Run(kPeriod, utf16);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadFixture("ejemplo_retenciones_J123456789_201005.xml"));
    ExpectWellFormedRelation(r.out, 4);

    // Code page 1252 text and UTF-8 text with its mark: accented letters arrive as UTF-8.
    for (const std::string& input : {std::string("Nombre\r\nPe\xF1"
                                                 "a\r\n"),
                                     std::string("\xEF\xBB\xBFNombre\r\nPe\xC3\xB1"
                                                 "a\r\n")}) {
        r = Run(kPeriod, input);
        EXPECT_EQ(r.status, 0) << r.err;
        // F1 is ñ in code page 1252 and C3 B1 is the same letter in UTF-8, so both inputs must end
        // in one form. The literal is split before the a because a hex escape takes in every hex
        // digit that follows it.
        EXPECT_NE(r.out.find("\t\t<Nombre>Pe\xC3\xB1"
                             "a</Nombre>\r\n"),
                  std::string::npos)
            << r.out;
        const ParsedRelation parsed = ExpectWellFormedRelation(r.out, 1);
        ASSERT_EQ(parsed.details.size(), 1u);
        EXPECT_EQ(parsed.details[0][0].second,
                  "Pe\xC3\xB1"
                  "a");
    }
}

TEST_F(MorvakRetencionesTest, PeriodDefaultsToThePreviousMonth) {
    const std::time_t now = std::time(nullptr);
    const std::tm today = *std::localtime(&now);            // one thread: the shared result is safe here
    int year = today.tm_year + 1900, month = today.tm_mon;  // tm_mon counts from 0: this is the month before
    // In January tm_mon is 0, so the previous month is December of the year before. In May it is
    // 4, which is already April's number.
    if (month == 0) month = 12, --year;
    char periodo[32];
    // The text takes 16 characters for a four-digit year, well within the buffer. The month is
    // padded to two digits as in the relation.
    std::snprintf(periodo, sizeof periodo, "Periodo=\"%d%02d\"", year, month);

    const Outcome r = Run({"--rif", "J1"}, "A\r\n1\r\n");
    // Neither --mes nor --ano is given, so the period in the XML can come only from the program's
    // clock.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(periodo), std::string::npos) << r.out;
    ExpectWellFormedRelation(r.out, 1);
}

TEST_F(MorvakRetencionesTest, EscapedOutputReadsBackThroughAnXmlParser) {
    const std::string target = Path("r.xml");
    // The RIF holds the characters that need escaping in an attribute. The tab is the subtle one:
    // an XML parser turns a bare tab in an attribute into a space, so it survives only as a
    // character reference.
    const Outcome r = Run({"--rif", "J\"<&>\t", "--mes", "1", "--ano", "2024", "-o", target},
                          "Rif\tNombre\tÑandú\r\nV1\tA & B <C> \"D\"\tx]]>y\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const ParsedRelation parsed = ExpectWellFormedRelationFile(target, 1);
    EXPECT_EQ(parsed.rif_agente, "J\"<&>\t");
    EXPECT_EQ(parsed.periodo, "202401");
    ASSERT_EQ(parsed.details.size(), 1u);
    // The header Ñandú becomes an element name, for XML allows letters outside ASCII there. In the
    // cell, the > of ]]> has to be escaped, because XML forbids that sequence in plain text.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Rif", "V1"}, {"Nombre", "A & B <C> \"D\""}, {"Ñandú", "x]]>y"}};
    EXPECT_EQ(parsed.details[0], expected);
}

TEST_F(MorvakRetencionesTest, InputIsReadByItsExtensionOrByFormato) {
    const std::string workbook = FixturePath("import/retenciones.xlsx").string();
    const std::string relation = FixturePath("ejemplo_retenciones_J123456789_201005.xml").string();
    const std::vector<std::string> period = {"--rif", "J308554839", "--mes", "11", "--ano", "2026"};
    // The workbook's first sheet, the same as its rows pasted as text.
    const std::string as_text =
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\r\nV114702834\t00012345\t00000001\t03/11/2026\t002\t1234.5\t3\r\n"
        "J308554839\tA-0099\tNA\t30/11/2026\t53\t1000.3\t2\r\nE812345670\t0\t00001234\t03/11/"
        "2026\t1\t0.3\t0.5\r\n";
    // This output is the yardstick for the workbook runs below, so it is asserted first: two equal
    // failures would otherwise look like a match.
    const Outcome pasted = Run(period, as_text);
    ASSERT_EQ(pasted.status, 0) << pasted.err;
    ExpectWellFormedRelation(pasted.out, 3);
    Outcome r = Run(With(period, {workbook}));
    EXPECT_EQ(r.status, 0) << r.err;
    // Equal bytes mean that the workbook's cells arrive as the pasted text has them: 00012345
    // keeps its zeros, the date reads 03/11/2026 and the amount stays 1234.5.
    EXPECT_EQ(r.out, pasted.out);
    // Without an extension, or on standard input, --formato says how to read it.
    WriteFile(Path("libro"), ReadFile(workbook));
    r = Run(With(period, {"--formato", "xlsx", Path("libro")}));
    EXPECT_EQ(r.out, pasted.out) << r.err;
    // The joined form with an equals sign has to work like the two separate arguments above, here
    // with the workbook's bytes on standard input.
    r = Run(With(period, {"--formato=xlsx"}), ReadFile(workbook));
    EXPECT_EQ(r.out, pasted.out) << r.err;
    r = Run(With(period, {"--hoja", "Notas", workbook}));
    EXPECT_EQ(r.status, 0) << r.err;
    // The element occurs only if the named sheet was read, since the first sheet has no Nota
    // column.
    EXPECT_NE(r.out.find("<Nota>solo en la segunda hoja</Nota>"), std::string::npos) << r.out;
    // A relation file gives back the same bytes for the same agent and period.
    r = Run(With(kPeriod, {relation}));
    EXPECT_EQ(r.status, 0) << r.err;
    // Reading a relation and writing it again loses nothing: the output equals the input to the
    // byte.
    EXPECT_EQ(r.out, ReadFile(relation));
    r = Run(With(kPeriod, {"--formato", "xml"}), ReadFile(relation));
    EXPECT_EQ(r.out, ReadFile(relation)) << r.err;
}

TEST_F(MorvakRetencionesTest, ReviewOfARelationFileUsesItsOwnAgentAndPeriod) {
    std::string relation = ReadFile(FixturePath("ejemplo_retenciones_J123456789_201005.xml").string());
    relation.replace(relation.find("J123456789"), 10, "J308554839");  // a RIF whose check digit is right
    // Five characters take the place of six, giving a period without a full two-digit month. It is
    // the fault that the review must report below.
    relation.replace(relation.find("201005"), 6, "20245");
    WriteFile(Path("io/relacion.xml"), relation);
    Outcome r = Run({"--revisar", Path("io/relacion.xml")});
    EXPECT_EQ(r.status, 3) << r.err;  // the sample's lower-case RIFs are errors
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("error: Periodo «20245»"), std::string::npos) << r.err;
    // The agent's RIF now has a valid check digit, so the review must not mention it. A mention
    // would mean that the file's own agent was not the one reviewed.
    EXPECT_EQ(r.err.find("RifAgente"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("4 retenciones"), std::string::npos) << r.err;
    // --mes and --ano take the place of the file's period; --rif of its agent.
    r = Run({"--revisar", "--mes", "6", "--ano", "2024", "--rif", "J123456789", Path("io/relacion.xml")});
    EXPECT_EQ(r.err.find("Periodo"), std::string::npos) << r.err;
    // With the options in place the findings swap: the period 202406 is fine, while the RIF from
    // the command line has a wrong check digit.
    EXPECT_NE(r.err.find("RifAgente «J123456789»"), std::string::npos) << r.err;
    // Written again without options, it keeps its own agent and period.
    r = Run({Path("io/relacion.xml")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The faulty period 20245 is written back unchanged. Findings are only reported here, and
    // nothing is corrected without --corregir.
    EXPECT_EQ(r.out, relation);
}

// Hostile inputs end in the program's own message, within 1 GB of memory (a shell's ulimit on the
// child): an endless device, a workbook named .csv that is an .xls one, a workbook whose revision log
// once made liborcus print on standard output. Only the relation reaches standard output.
TEST_F(MorvakRetencionesTest, HostileInputsEndInTheirMessageUnder1GB) {
    if (!kCanInterruptPrograms) GTEST_SKIP() << "ulimit and /dev/zero exist on Linux only";
    if (kSanitized) GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
    const std::string program = std::string(MORVAK_BIN_DIR) + "/" + kProgramName;
    // Runs the program through a shell that first caps its address space; ulimit -v counts in KB,
    // so 1048576 is 1 GB. The first word after the script becomes $0, hence the program, and the
    // rest arrive as "$@" without being split again. With exec the program takes the shell's
    // place, so the status seen is its own.
    auto capped = [&](const std::vector<std::string>& args) {
        std::vector<std::string> shell = {"-c", "ulimit -v 1048576; exec \"$0\" \"$@\"", program};
        shell.insert(shell.end(), args.begin(), args.end());
        return Run(shell, "", "/bin/sh");
    };
    // This device never reaches an end, so the program has to stop at its own 512 MB limit, before
    // the memory cap is hit.
    Outcome r = capped(With(kPeriod, {"/dev/zero"}));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tiene más de 512 MB"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // --formato insists on csv, yet the content is recognised as an .xls workbook and named as
    // such.
    r = capped(With(kPeriod, {"--formato", "csv", FixturePath("import/antiguo.xls").string()}));
    EXPECT_NE(r.err.find("es un libro .xls"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    r = capped(With(kPeriod, {FixturePath("import/revisiones.xlsx").string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match only at the very start, so nothing may come before the XML
    // declaration. The next check looks for a second one.
    EXPECT_EQ(r.out.rfind("<?xml", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("<?xml", 1), std::string::npos) << r.out;
}

TEST_F(MorvakRetencionesTest, HelpIsSpanish) {
    const Outcome r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Uso: morvak-retenciones (--rif RIF | --empresa CODIGO"), std::string::npos);
    EXPECT_NE(r.out.find("mes anterior"), std::string::npos);
    EXPECT_NE(r.out.find("--formato FORMATO"), std::string::npos);
    EXPECT_NE(r.out.find("--hoja NOMBRE"), std::string::npos);
    // The version macro is a string literal and joins its neighbours, so the help must open with
    // exactly the line that --version prints.
    EXPECT_EQ(r.out.rfind("morvak-retenciones (Morvak Anexo) " MORVAK_PROJECT_VERSION "\n", 0), 0u);
}

// The version is the project's, as CMake knows it, and nothing else is printed.
TEST_F(MorvakRetencionesTest, VersionIsTheProjects) {
    const Outcome r = Run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "morvak-retenciones (Morvak Anexo) " MORVAK_PROJECT_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

// Goes through the ways a run can fail and asks the same of each: the right status, one line of
// Spanish on standard error, nothing on standard output and the old output file intact. Status 2
// stands for a faulty command line, 1 for trouble with settings, input or output.
TEST_F(MorvakRetencionesTest, ErrorsExitWithTheirStatusAndWriteNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // "{out}" stands for the existing output file
        std::string input;
        int status;
        // May hold the same placeholders as the arguments, since messages quote the paths they
        // were given.
        std::string fragment;
    };
    // A valid table, so that a case using it can fail only through its arguments or files.
    const std::string good = "A\tB\r\n1\t2\r\n";
    // The table is not const because one more case may be added below. Codes are matched by exact
    // case, so ce01 does not find CE01, and a line break in a code has to be shown as \n or the
    // message would take two lines.
    std::vector<Case> cases = {
        {"no RIF", {"-o", "{out}"}, good, 2, "Falta --rif"},
        {"unknown option",
         {"--rif", "J", "--banco", "X", "-o", "{out}"},
         good,
         2,
         "Opción desconocida: --banco"},
        {"RIF and company both", {"--rif", "J", "--empresa", "CE01", "-o", "{out}"}, good, 2, "no ambos"},
        {"unknown company code",
         {"--empresa", "ce01", "--config", "{dir}/io/m.ini", "-o", "{out}"},
         good,
         1,
         "No hay ninguna empresa con el código \"ce01\" en el archivo de configuración \"{dir}/io/m.ini\""},
        {"unknown code holding a line break",
         {"--empresa", "C\nE", "--config", "{dir}/io/m.ini", "-o", "{out}"},
         good,
         1,
         "con el código \"C\\nE\""},
        {"empty code, no company without a code",
         {"--empresa", "", "--config", "{dir}/io/m.ini", "-o", "{out}"},
         good,
         1,
         "No hay ninguna empresa con el código \"\" en el archivo de configuración"},
        {"month 13",
         {"--rif", "J", "--mes", "13", "-o", "{out}"},
         good,
         2,
         "--mes admite un mes del 1 al 12"},
        {"month 0", {"--rif", "J", "--mes=0", "-o", "{out}"}, good, 2, "se recibió \"0\""},
        {"two-digit year",
         {"--rif", "J", "--ano", "26", "-o", "{out}"},
         good,
         2,
         "--ano admite un año de cuatro cifras"},
        {"settings file missing",
         {"--empresa", "CE01", "--config", "{dir}/no.ini", "-o", "{out}"},
         good,
         1,
         "No se pudo leer el archivo de configuración \"{dir}/no.ini\": no existe"},
        {"option without value", {"-o", "{out}", "--rif"}, good, 2, "Falta el valor de la opción --rif"},
        {"two inputs", {"--rif", "J", "-o", "{out}", "a", "b"}, good, 2, "Sobra el argumento"},
        {"missing input file",
         {"--rif", "J", "-o", "{out}", "{dir}/no-existe.txt"},
         good,
         1,
         "No se pudo leer el archivo de entrada \"{dir}/no-existe.txt\": no existe"},
        {"header is not an XML name",
         {"--rif", "J", "-o", "{out}"},
         "A\tMonto Bs\r\n1\t2\r\n",
         1,
         "El encabezado de la columna 2 (fila 1), \"Monto Bs\""},
        {"control character in a cell",
         {"--rif", "J", "-o", "{out}"},
         "A\tB\r\n1\t2\x01x\r\n",
         1,
         "La celda de la fila 2, columna 2"},
        {"lone UTF-16 surrogate",
         {"--rif", "J", "-o", "{out}"},
         std::string("\xFF\xFE"
                     "A\0\x00\xD8",
                     6),
         1,
         "sustituto sin pareja"},
        {"output folder missing",
         {"--rif", "J", "-o", "{dir}/falta/r.xml"},
         good,
         1,
         "No se pudo crear el archivo \"{dir}/falta/r.xml\": no existe"},
        {"output is a folder", {"--rif", "J", "-o", "{dir}/io"}, good, 1, "es una carpeta"},
        {"unknown format",
         {"--rif", "J", "--formato", "pdf", "-o", "{out}"},
         good,
         2,
         "--formato admite xlsx"},
        {"sheet of a text", {"--rif", "J", "--hoja", "Notas", "-o", "{out}"}, good, 1, "Solo los libros"},
        {"unknown sheet",
         {"--rif", "J", "--hoja", "Hoja9", "-o", "{out}", "{fixtures}/import/retenciones.xlsx"},
         "",
         1,
         "no tiene ninguna hoja llamada «Hoja9»"},
        {"broken workbook",
         {"--rif", "J", "-o", "{out}", "{fixtures}/import/cortado.xlsx"},
         "",
         1,
         "está dañado"},
        {"text on standard input read as a workbook",
         {"--rif", "J", "--formato", "ods", "-o", "{out}"},
         good,
         1,
         "la entrada estándar no es un libro .ods"},
    };
    // Only a POSIX name can hold bytes that are not UTF-8; Windows hands over UTF-16 arguments.
    if (std::string_view(MORVAK_EXE_SUFFIX).empty()) {
        // E1 followed by a point is not valid UTF-8. The message must show the byte as the four
        // characters \xE1 so that the text on standard error stays readable.
        cases.push_back({"input name that is not UTF-8, shown escaped",
                         {"--rif", "J", "-o", "{out}", "{dir}/entrada-\xE1.txt"},
                         good,
                         1,
                         "No se pudo leer el archivo de entrada \"{dir}/entrada-\\xE1.txt\": no existe"});
    }
    const std::string out = Path("salida.xml");
    // Fills in the placeholders one key after another, replacing until none is left. A value must
    // not contain its own key, or the inner loop would never end.
    auto expand = [&](std::string s) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{out}", out},
                                         {"{dir}", dir_},
                                         {"{fixtures}", MORVAK_FIXTURES_DIR}}) {
            for (std::size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
        }
        return s;
    };
    WriteFile(Path("io/m.ini"), kSettings);
    for (const auto& c : cases) {
        // Put back before each case, so that one case which damages the file does not spoil the
        // checks of those after it.
        WriteFile(out, "archivo anterior");
        std::vector<std::string> args;
        for (const auto& a : c.args) args.push_back(expand(a));
        const Outcome r = Run(args, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(expand(c.fragment)), std::string::npos) << c.what << ": " << r.err;
        EXPECT_TRUE(r.err.starts_with("morvak-retenciones: ")) << c.what;
        // One line end in all: a message that spread over several lines, or a review printed
        // beside the error, would fail.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": one line";
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(ReadFile(out), "archivo anterior") << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"salida.xml"}) << c.what;
    }
    // Without -o, a bad table writes nothing to standard output either.
    const Outcome r = Run({"--rif", "J"}, "A\t\r\n1\t2\r\n");
    // The second header cell is empty, and that is found before any XML has gone out, so standard
    // output stays empty rather than cut short.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

// The review: findings on standard error, and what each option makes of them.
TEST_F(MorvakRetencionesTest, ReviewReportsAndItsOptionsDecideWhatIsWritten) {
    const std::string header =
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\r\n";
    // A row that the review accepts without a word. The other two inputs extend it, so their
    // findings all concern row 3, counting the header as row 1.
    const std::string clean = header + "V114702834\t0000012345\t00001234\t15/05/2010\t002\t100.00\t3\r\n";
    // Two correctable errors in one row: a control number with a series prefix and an amount with
    // a decimal comma.
    const std::string comma = clean + "J308554839\t77\t00-001234\t16/05/2010\t002\t1.234,50\t3\r\n";
    // The RIF ends in 3 where its check digit is 4. That is only an aviso, as no correction can be
    // offered.
    const std::string aviso = clean + "V114702833\t77\t00001234\t16/05/2010\t002\t50\t3\r\n";
    const std::string comma_line =
        "morvak-retenciones: error: fila 3, NumeroControl «00-001234»: El número de control es solo su parte "
        "numérica, de 1 a 8 dígitos, sin el prefijo de serie ni separadores (NA si no hay); corrección: "
        "001234\n"
        "morvak-retenciones: error: fila 3, MontoOperacion «1.234,50»: El monto usa coma decimal o separador "
        "de miles: el SENIAT lo pide con punto decimal y sin separador de miles; corrección: 1234.50\n";
    // The amount is understood in spite of its notation: 100,00 + 1.234,50 = 1.334,50. At 3 % that
    // is 3,00 + 37,035, shown as 40,04.
    const std::string comma_summary =
        "morvak-retenciones: 2 retenciones · Monto: 1.334,50 · Retención: 40,04 · 2 errores · 0 avisos\n";
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string input;
        int status;
        std::string err;         // standard error, whole
        const char* file_holds;  // in the written file; nullptr: the old file stays
    };
    // The same inputs go through different options, so the cases can be read against each other:
    // errors alone do not stop a write, --estricto refuses errors but lets avisos pass, and
    // --corregir removes the errors before --estricto judges.
    const std::vector<Case> cases = {
        {"nothing found: silent as ever", {}, clean, 0, "", "<MontoOperacion>100.00<"},
        {"errors reported, file written unchanged", {}, comma, 0, comma_line + comma_summary, "1.234,50"},
        {"--estricto with errors writes nothing",
         {"--estricto"},
         comma,
         3,
         comma_line + comma_summary +
             "morvak-retenciones: no se escribió ningún archivo: la revisión halló errores y se pidió "
             "--estricto.\n",
         nullptr},
        {"--estricto with avisos only writes",
         {"--estricto"},
         aviso,
         0,
         "morvak-retenciones: aviso: fila 3, RifRetenido «V114702833»: El último dígito del RIF no es el "
         "verificador que corresponde (4): revise que esté bien copiado.\n"
         "morvak-retenciones: 2 retenciones · Monto: 150,00 · Retención: 4,50 · 0 errores · 1 aviso\n",
         "V114702833"},
        {"--corregir writes the corrections and reports each",
         {"--corregir"},
         comma,
         0,
         "morvak-retenciones: corregido: fila 3, NumeroControl «00-001234» → 001234\n"
         "morvak-retenciones: corregido: fila 3, MontoOperacion «1.234,50» → 1234.50\n"
         "morvak-retenciones: 2 retenciones · Monto: 1.334,50 · Retención: 40,04 · sin errores ni avisos\n",
         "<MontoOperacion>1234.50<"},
        {"--corregir --estricto: nothing left, so written",
         {"--corregir", "--estricto"},
         comma,
         0,
         "morvak-retenciones: corregido: fila 3, NumeroControl «00-001234» → 001234\n"
         "morvak-retenciones: corregido: fila 3, MontoOperacion «1.234,50» → 1234.50\n"
         "morvak-retenciones: 2 retenciones · Monto: 1.334,50 · Retención: 40,04 · sin errores ni avisos\n",
         "<NumeroControl>001234<"},
    };
    const std::string out = Path("salida.xml");
    const std::vector<std::string> period = {"--rif", "J308554839", "--mes", "05", "--ano", "2010"};
    for (const Case& c : cases) {
        WriteFile(out, "archivo anterior");
        const Outcome r = Run(With(With(period, c.options), {"-o", out}), c.input);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // A null pointer marks the cases where nothing may be written; there the old text has to
        // be found instead.
        if (c.file_holds) {
            EXPECT_NE(ReadFile(out).find(c.file_holds), std::string::npos) << c.what;
            // Only the clean input has one row; the other two have two.
            ExpectWellFormedRelationFile(out, c.input == clean ? 1 : 2);
        } else {
            EXPECT_EQ(ReadFile(out), "archivo anterior") << c.what;
        }
    }

    // --revisar writes nothing at all and tells by its status whether errors were found.
    for (const auto& [input, status] : {std::pair{clean, 0}, std::pair{aviso, 0}, std::pair{comma, 3}}) {
        const Outcome r = Run(With(period, {"--revisar"}), input);
        EXPECT_EQ(r.status, status) << r.err;
        EXPECT_EQ(r.out, "");
        // With --revisar the summary comes even for the clean input, on which a normal run stays
        // silent.
        EXPECT_NE(r.err.find(" · Monto: "), std::string::npos) << r.err;
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"salida.xml"});
    // Asking for a review and for an output file at once is a contradiction, so it counts as a
    // usage error, not as a finding.
    const Outcome usage = Run(With(period, {"--revisar", "-o", out}), clean);
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("Con --revisar no se escribe ningún archivo"), std::string::npos) << usage.err;

    // Past a thousand findings only their count by kind is given, before the summary.
    std::string many = header;
    // Each row yields one error, 1200 in all, which is 200 more than are printed one by one.
    for (int i = 0; i < 1200; ++i)
        many += "V114702834\t" + std::to_string(i) + "\t1\t15/05/2010\t2\t1\t3\r\n";
    const Outcome r = Run(With(period, {"--revisar"}), many);
    EXPECT_EQ(r.status, 3);
    // 1000 findings, the line that counts the other 200, and the summary make 1002 lines.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1002);
    EXPECT_NE(
        r.err.find("morvak-retenciones: … y 200 hallazgos más que no se muestran (200 errores, 0 avisos)\n"
                   "morvak-retenciones: 1200 retenciones"),
        std::string::npos)
        << r.err.substr(r.err.size() - 300);
}

TEST_F(MorvakRetencionesTest, HelpNamesTheReviewOptions) {
    const Outcome r = Run({"--help"});
    for (const char* option : {"--revisar", "--estricto", "--corregir", "3 si la revisión halló errores"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// Inputs no spreadsheet writes on purpose. Each ends in a result or a one-line Spanish error, with
// the exit status to match; bench/hostile_inputs runs the 100 MB versions and measures memory.
TEST_F(MorvakRetencionesTest, HostileInputsGiveAResultOrASpanishError) {
    // 4 << 20 is 4194304 bytes, all in one cell without a line end.
    const std::string huge(4 << 20, 'x');
    struct Case {
        const char* what;
        std::string input;
        int status;
        std::string fragment;  // in standard error, or in the XML when status is 0
        std::size_t details;   // DetalleRetencion blocks when status is 0
    };
    // Inputs with a NUL byte give their length, since a literal's text would otherwise end there.
    // Byte positions in messages count from 0 and include the mark: after three bytes of mark,
    // Nombre and CRLF, the bad C3 is byte 11. Without a mark, the same kind of bytes is taken as
    // code page 1252, where C3 is Ã and FF is ÿ. A table with a header only is valid and gives no
    // detail blocks.
    const std::vector<Case> cases = {
        {"one line of 4 MB", huge, 0, "<RelacionRetencionesISLR", 0},
        {"a data cell of 4 MB", "Dato\r\n" + huge, 0, "<Dato>xxxx", 1},
        {"a million TABs in the header", "A" + std::string(1000000, '\t') + "B\r\n1\r\n", 1,
         "El encabezado de la columna 2 (fila 1) está vacío", 0},
        {"NUL in a cell", std::string("A\r\nx\0y\r\n", 8), 1, "fila 2, columna 1 contiene un carácter", 0},
        {"invalid UTF-8 without a mark is code page 1252", "Nombre\r\nx\xC3\x28\xFF\r\n", 0,
         "<Nombre>x\xC3\x83(\xC3\xBF</Nombre>", 1},
        {"invalid UTF-8 after its mark", "\xEF\xBB\xBFNombre\r\n\xC3\x28\r\n", 1,
         "no es UTF-8 válido (byte 11)", 0},
        {"lone low surrogate, big-endian",
         std::string("\xFE\xFF\x00"
                     "A\xDC\x00",
                     6),
         1, "sustituto sin pareja en el byte 4", 0},
        {"high surrogate at the end",
         std::string("\xFF\xFE"
                     "A\x00\x00\xD8",
                     6),
         1, "sustituto sin pareja en el byte 4", 0},
        {"odd UTF-16 length",
         std::string("\xFF\xFE"
                     "A\x00"
                     "B",
                     5),
         1, "número impar de bytes", 0},
    };
    for (const auto& c : cases) {
        const Outcome r = Run({"--rif", "J1", "--mes", "01", "--ano", "2024"}, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        if (c.status == 0) {
            // Only the review speaks, and its summary comes last.
            EXPECT_NE(r.err.rfind("morvak-retenciones: " + std::to_string(c.details) + " retenci"),
                      std::string::npos)
                << c.what << ": " << r.err.substr(0, 500);
            EXPECT_NE(r.out.find(c.fragment), std::string::npos) << c.what;
            ExpectWellFormedRelation(r.out, c.details);
        } else {
            EXPECT_EQ(r.out, "") << c.what;
            EXPECT_TRUE(r.err.starts_with("morvak-retenciones: ")) << c.what;
            EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.what << ": " << r.err;
            // Even for the header with a million tabs only the first empty column is reported, in
            // a single line.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": one line";
        }
    }
}

// Signals while the program writes its file, and a file-size limit: the old file stays, no
// temporary file is left, and but for kill -9 the usual Spanish message says why (exit status 1).
TEST_F(MorvakRetencionesTest, SignalsDuringTheWriteLeaveTheOldFileAndNoTemporaryFile) {
    if (!kCanInterruptPrograms)
        GTEST_SKIP() << "This system has no signals, process stops or file-size limits to test with; the "
                        "console's Ctrl+C reaches the same writer code through FileSystemWindows.cpp.";
    // Writes a table of the wanted size, so that the loop below can make the program's write last
    // longer.
    auto writeRows = [&](int count) {
        std::string rows = "RifRetenido\tNumeroFactura\tMontoOperacion\r\n";
        for (int i = 0; i < count; ++i)
            rows += "V" + std::to_string(i) + "\tA" + std::to_string(i) + "\t10.50\r\n";
        WriteFile(Path("io/filas.txt"), rows);
    };
    const std::string target = Path("RETENCIONES.XML");
    const struct {
        const char* what;
        // Empty in the file-size case, where the limit itself breaks off the write.
        std::optional<Interruption> interruption;  // sent while the program is stopped in its write
        bool sizeLimit;
        // -1 is expected after kill -9, as a process ended by that signal has no exit status of
        // its own.
        int status;
        std::string message;
    } cases[] = {
        {"Ctrl+C", Interruption::CtrlC, false, 1,
         "se interrumpió con Ctrl+C (SIGINT). El archivo anterior quedó como estaba."},
        {"SIGTERM", Interruption::Terminate, false, 1, "(SIGTERM). El archivo anterior quedó como estaba."},
        {"SIGHUP", Interruption::HangUp, false, 1, "(SIGHUP). El archivo anterior quedó como estaba."},
        {"kill -9", Interruption::Kill, false, -1, ""},
        {"file-size limit", std::nullopt, true, 1,
         "es demasiado grande. El archivo anterior quedó como estaba."},
    };
    for (const auto& c : cases) {
        // A machine that writes faster than the polling sees the write gets more rows to write.
        Outcome outcome;
        // Tries 60000 rows, then 240000, 960000 and 3840000. A try that was missed above a million
        // rows ends the loop with a failure instead of going on without end.
        for (int rows = 60000;; rows *= 4) {
            writeRows(rows);
            WriteFile(target, "viejo");
            StartedProgram program;
            {
                // The limit object lives only while the program is being started, so it is gone
                // again before the test writes its next input. The limit of 1 MB is far below the
                // size of the XML for 60000 rows.
                std::optional<FileSizeLimit> limit;
                if (c.sizeLimit) limit.emplace(1 << 20);
                program = Start({"--rif", "J123456789", "--mes", "05", "--ano", "2010", "-o", target,
                                 Path("io/filas.txt")});
            }
            // Without an interruption there is no need to stop the program: the condition holds at
            // once and the run just goes to its end.
            if (!c.interruption || StopWhileWritingIn(program, dir_, "io")) {
                if (c.interruption) InterruptAndResume(program, *c.interruption);
                outcome = Wait(program);
                break;
            }
            // The write was missed and the program may have finished normally. It still has to be
            // waited for before another one is started on the same target.
            outcome = Wait(program);
            if (rows > 1000000) {
                ADD_FAILURE() << c.what << ": the write was never seen in progress";
                break;
            }
            // The missed run may have replaced the old file with a complete new one; the next
            // round starts again from the old content.
            fs::remove(target);
        }
        EXPECT_EQ(outcome.status, c.status) << c.what << ": " << outcome.err;
        // SIGKILL cannot be caught, so that case has no message to look for.
        if (!c.message.empty()) {
            EXPECT_NE(outcome.err.find("\"" + target + "\""), std::string::npos)
                << c.what << ": " << outcome.err;
            EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.what << ": " << outcome.err;
        }
        EXPECT_EQ(ReadFile(target), "viejo") << c.what;
        // This holds for kill -9 too, where the program gets no chance to clean up. Its unfinished
        // output must therefore never be visible in the folder under a name of its own.
        EXPECT_EQ(Names(), std::vector<std::string>{"RETENCIONES.XML"}) << c.what;
    }
}

}  // namespace
