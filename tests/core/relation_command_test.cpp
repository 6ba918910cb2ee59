/*
 * Runs ParseRelationCommand on argument lists and compares the RelationCommand it returns, or the
 * UsageError it throws. Calls go through Parse, which fixes the date, so the default period does
 * not depend on the day the tests run. Accepted lists are compared field by field. Refused ones go
 * to ThrowsUserError with a fragment of the Spanish message, so rewording a message can break a
 * case here. The two table tests grow by adding a row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "retenciones/RelationCommand.h"
#include "tests/UserErrors.h"

namespace {

using Args = std::vector<std::string>;

// The date is 15 January on purpose: the month before it is December 2010, so the default period
// has to step back a year as well as a month.
RelationCommand Parse(const Args& args) { return ParseRelationCommand(args, 2011, 1, 15); }

TEST(RelationCommand, OptionsAndDefaults) {
    RelationCommand c = Parse({"--rif", "J123"});
    EXPECT_EQ(c.rif, "J123");
    EXPECT_EQ(c.period, (Period{"12", "2010"}));  // the month before the date given
    EXPECT_EQ(c.input, "-");
    EXPECT_EQ(c.output, "");
    EXPECT_FALSE(c.help);
    EXPECT_FALSE(c.version);

    // Covers both ways to give a value, "--mes=3" and "--ano 2012", and an input standing before
    // the options. The month is padded to "03", while the RIF keeps its hyphen and blank.
    c = Parse({"entrada.txt", "--mes=3", "--ano", "2012", "-o", "salida.xml", "--rif=J-1 2"});
    EXPECT_EQ(c.rif, "J-1 2");
    EXPECT_EQ(c.period, (Period{"03", "2012"}));
    EXPECT_EQ(c.input, "entrada.txt");
    EXPECT_EQ(c.output, "salida.xml");

    // An empty RIF still counts as given, and a lone "-" is an input, not an option.
    EXPECT_EQ(Parse({"--rif", "", "-"}).input, "-");
    // After "--" a name that begins with a hyphen is taken as the input instead of an unknown
    // option.
    EXPECT_EQ(Parse({"--rif", "J", "--", "-raro.txt"}).input, "-raro.txt");
    c = Parse({"--rif", "J", "--formato", "ods", "--hoja=Hoja 2"});
    EXPECT_EQ(c.format, "ods");
    EXPECT_EQ(c.sheet, "Hoja 2");
    EXPECT_EQ(Parse({"--rif", "J"}).format, "");
    // A relation file brings its own agent and period, each unless an option gives it.
    c = Parse({"anterior.XML", "--mes", "3"});
    // The extension counts in capitals too. No --rif is given and none is missed, and since --mes
    // gives the month, only the year is left to the file.
    EXPECT_TRUE(c.rif_from_input);
    EXPECT_TRUE(c.period_from_input.year);
    EXPECT_FALSE(c.period_from_input.month);
    c = Parse({"--formato", "xml", "--rif", "J"});
    // With no input named, --formato xml alone marks standard input as a relation. Here the RIF
    // comes from its option and the period from the input.
    EXPECT_FALSE(c.rif_from_input);
    EXPECT_TRUE(c.period_from_input.month);
    c = Parse({"--rif", "J", "filas.txt"});
    // A text file brings no period, so the default one applies and neither flag is set.
    EXPECT_FALSE(c.period_from_input.year || c.period_from_input.month);
    EXPECT_TRUE(Parse({"--rif", "J", "--help"}).help);
    // Help wins over the unknown option after it and over the missing --rif, neither of which is
    // reported.
    EXPECT_TRUE(Parse({"-h", "--no-existe"}).help);
    EXPECT_TRUE(Parse({"--version", "--no-existe"}).version);
    // Behind "--" the word is an input name and no longer asks for the version.
    EXPECT_FALSE(Parse({"--rif", "J", "--", "--version"}).version);

    c = Parse({"--empresa", "CE01", "--config=/tmp/m.ini"});
    EXPECT_EQ(c.company, "CE01");
    EXPECT_EQ(c.config, "/tmp/m.ini");
    // The company code takes the place of --rif, so the RIF stays empty and nothing is reported
    // missing.
    EXPECT_EQ(c.rif, "");
    EXPECT_EQ(Parse({"--empresa", "CE01"}).config, "");  // the file beside the program
    EXPECT_FALSE(Parse({"--rif", "J"}).company.has_value());
    // An empty code is a code to look up, not a missing option.
    for (const Args& args : {Args{"--empresa", ""}, Args{"--empresa="}}) {
        c = Parse(args);
        // Has to be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(c.company.has_value()) << ::testing::PrintToString(args);
        EXPECT_EQ(*c.company, "");
    }
}

TEST(RelationCommand, MonthAndYearAreCheckedAndMonthHasTwoDigits) {
    // The loop chooses by fragment: when it is empty the period must equal expected, otherwise the
    // message must contain it and expected is not read.
    struct Case {
        std::string month, year;
        Period expected;  // empty month: a usage error naming the option at fault
        std::string fragment;
    };
    // A month is one or two digits from 1 to 12, so "012" fails although its value is 12. A year
    // is exactly four digits: "0999" passes, and "2O24" fails for its letter O.
    const std::vector<Case> cases = {
        {"1", "2024", {"01", "2024"}, ""},
        {"01", "2024", {"01", "2024"}, ""},
        {"5", "2024", {"05", "2024"}, ""},
        {"9", "0999", {"09", "0999"}, ""},
        {"10", "2024", {"10", "2024"}, ""},
        {"12", "9999", {"12", "9999"}, ""},
        {"0", "2024", {}, "--mes admite un mes del 1 al 12"},
        {"00", "2024", {}, "se recibió \"00\""},
        {"13", "2024", {}, "--mes admite"},
        {"012", "2024", {}, "--mes admite"},
        {"", "2024", {}, "se recibió \"\""},
        {" 5", "2024", {}, "--mes admite"},
        {"5 ", "2024", {}, "--mes admite"},
        {"+5", "2024", {}, "--mes admite"},
        {"-1", "2024", {}, "--mes admite"},
        {"Ù¥", "2024", {}, "--mes admite"},  // an Arabic-Indic five is not a digit here
        {"5", "24", {}, "--ano admite un año de cuatro cifras"},
        {"5", "20245", {}, "se recibió \"20245\""},
        {"5", "", {}, "--ano admite"},
        {"5", "2O24", {}, "--ano admite"},
        {"5", " 2024", {}, "--ano admite"},
    };
    for (const auto& c : cases) {
        // The month goes as an argument of its own, so "-1" must be read as the value of --mes and
        // not as an option. The year is joined with "=", so an empty one becomes "--ano=", given
        // but empty.
        const Args args = {"--rif", "J", "--mes", c.month, "--ano=" + c.year};
        if (c.fragment.empty()) {
            EXPECT_EQ(Parse(args).period, c.expected) << c.month << " " << c.year;
            continue;
        }
        EXPECT_TRUE(ThrowsUserError<UsageError>([&] { Parse(args); }, {c.fragment}))
            << ::testing::PrintToString(args);
    }
    // Either option alone keeps the other's default from the month before today.
    EXPECT_EQ(Parse({"--rif", "J", "--mes", "3"}).period, (Period{"03", "2010"}));
    // Only the year is replaced; December stays from the default, which gives 12/2030.
    EXPECT_EQ(Parse({"--rif", "J", "--ano", "2030"}).period, (Period{"12", "2030"}));
}

TEST(RelationCommand, CertificatesTakeAFolderAndSeveralInputs) {
    const RelationCommand month =
        Parse({"--empresa", "A", "--comprobantes", "salida", "--por-retencion", "a.txt"});
    EXPECT_EQ(month.certificates, "salida");
    EXPECT_TRUE(month.per_withholding);
    EXPECT_EQ(month.inputs, std::vector<std::string>{"a.txt"});
    // With a single entry, input and inputs name the same file.
    EXPECT_EQ(month.input, "a.txt");
    const RelationCommand year = Parse({"--arcv=anual", "enero.xml", "FEBRERO.XML"});
    EXPECT_EQ(year.annual, "anual");
    EXPECT_EQ(year.inputs, (std::vector<std::string>{"enero.xml", "FEBRERO.XML"}));
    // Both names end in .xml, in either case, so --rif can be left out. One .txt among them makes
    // it required again, as "febrero.txt" does in the next test.
    EXPECT_TRUE(year.rif_from_input);
    // Without an input, standard input, as for the relation.
    EXPECT_EQ(Parse({"--rif", "J", "--comprobantes", "c"}).inputs, std::vector<std::string>{"-"});
}

TEST(RelationCommand, MistakesAreUsageErrors) {
    struct Case {
        Args args;
        std::string fragment;
    };
    // An explicit format outranks the extension: "--formato csv relacion.xml" is not read as a
    // relation, so --rif is missing. A list should break one rule only, or the fragment may come
    // from another error than the one meant.
    const std::vector<Case> cases = {
        {{}, "Falta --rif"},
        {{"entrada.txt"}, "Falta --rif"},
        {{"--formato", "csv", "relacion.xml"}, "Falta --rif"},
        {{"--rif"}, "Falta el valor de la opción --rif"},
        {{"--rif", "J", "-o"}, "Falta el valor de la opción -o"},
        {{"--rif", "J", "--mes"}, "Falta el valor"},
        {{"--rif", "J", "--banco", "x"}, "Opción desconocida: --banco"},
        {{"--rif", "J", "--formato", "x"}, "--formato admite xlsx, ods, csv, tsv o xml; se recibió \"x\""},
        {{"--rif", "J", "--formato", "XLSX"}, "--formato admite"},
        {{"--rif", "J", "--hoja", ""}, "--hoja está vacío"},
        {{"--rif", "J", "--hoja", "A", "--hoja=B"}, "--hoja aparece más de una vez"},
        {{"--rif", "J", "-x"}, "Opción desconocida: -x"},
        {{"--rif", "J", "a.txt", "b.txt"}, "Sobra el argumento \"b.txt\""},
        {{"--rif", "J", "--rif", "K"}, "--rif aparece más de una vez"},
        {{"--rif", "J", "-o", ""}, "-o está vacío"},
        {{"--rif", "J", "--empresa", "A"}, "no ambos"},
        {{"--rif", "J", "--config", "m.ini"}, "--config solo tiene sentido con --empresa"},
        {{"--empresa", "A", "--config", ""}, "--config está vacío"},
        {{"--empresa", "A", "--empresa", "B"}, "--empresa aparece más de una vez"},
        // The certificates.
        {{"--rif", "J", "--comprobantes", "c", "--arcv", "d", "a.xml"}, "--comprobantes o --arcv, no ambos"},
        {{"--rif", "J", "--comprobantes", "", "a.txt"}, "carpeta de --comprobantes está vacío"},
        {{"--rif", "J", "--arcv=", "a.xml"}, "carpeta de --arcv está vacío"},
        {{"--rif", "J", "--por-retencion", "a.txt"}, "--por-retencion solo tiene sentido con --comprobantes"},
        {{"--rif", "J", "--comprobantes", "c", "--revisar", "a.txt"}, "Con --revisar no se hace nada"},
        {{"--rif", "J", "--arcv", "c", "-o", "x.xml", "a.xml"}, "Con --arcv no se escribe ningún XML"},
        {{"--rif", "J", "--comprobantes", "c", "-o", "x.xml", "a.txt", "b.txt"}, "Con varias entradas"},
        {{"--rif", "J", "--arcv", "c"}, "--arcv no lee la entrada estándar"},
        {{"--arcv", "c", "enero.xml", "febrero.txt"}, "Falta --rif"},
        {{"--rif", "J", "--comprobantes", "c", "--por-retencion", "--por-retencion"},
         "aparece más de una vez"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ThrowsUserError<UsageError>([&] { Parse(c.args); }, {c.fragment}))
            << ::testing::PrintToString(c.args);
    }
}

}  // namespace
