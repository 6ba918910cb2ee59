#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "retenciones/RelationCommand.h"

namespace {

using Args = std::vector<std::string>;

RelationCommand Parse(const Args& args) { return ParseRelationCommand(args, 2011, 1, 15); }

TEST(RelationCommand, OptionsAndDefaults) {
    RelationCommand c = Parse({"--rif", "J123"});
    EXPECT_EQ(c.rif, "J123");
    EXPECT_EQ(c.period, (Period{"12", "2010"}));  // the month before the date given
    EXPECT_EQ(c.input, "-");
    EXPECT_EQ(c.output, "");
    EXPECT_FALSE(c.help);
    EXPECT_FALSE(c.version);

    c = Parse({"entrada.txt", "--mes=3", "--ano", "2012", "-o", "salida.xml", "--rif=J-1 2"});
    EXPECT_EQ(c.rif, "J-1 2");
    EXPECT_EQ(c.period, (Period{"3", "2012"}));  // used as typed
    EXPECT_EQ(c.input, "entrada.txt");
    EXPECT_EQ(c.output, "salida.xml");

    EXPECT_EQ(Parse({"--rif", "", "-"}).input, "-");
    EXPECT_EQ(Parse({"--rif", "J", "--", "-raro.txt"}).input, "-raro.txt");
    EXPECT_EQ(Parse({"--rif", "J", "--mes", ""}).period.month, "");
    EXPECT_TRUE(Parse({"--rif", "J", "--help"}).help);
    EXPECT_TRUE(Parse({"-h", "--no-existe"}).help);
    EXPECT_TRUE(Parse({"--version", "--no-existe"}).version);
    EXPECT_FALSE(Parse({"--rif", "J", "--", "--version"}).version);

    c = Parse({"--empresa", "CE01", "--config=/tmp/m.ini"});
    EXPECT_EQ(c.company, "CE01");
    EXPECT_EQ(c.config, "/tmp/m.ini");
    EXPECT_EQ(c.rif, "");
    EXPECT_EQ(Parse({"--empresa", "CE01"}).config, "");  // the file beside the program
}

TEST(RelationCommand, MistakesAreUsageErrors) {
    struct Case {
        Args args;
        std::string fragment;
    };
    const std::vector<Case> cases = {
        {{}, "Falta --rif"},
        {{"entrada.txt"}, "Falta --rif"},
        {{"--rif"}, "Falta el valor de la opción --rif"},
        {{"--rif", "J", "-o"}, "Falta el valor de la opción -o"},
        {{"--rif", "J", "--mes"}, "Falta el valor"},
        {{"--rif", "J", "--formato", "x"}, "Opción desconocida: --formato"},
        {{"--rif", "J", "-x"}, "Opción desconocida: -x"},
        {{"--rif", "J", "a.txt", "b.txt"}, "Sobra el argumento \"b.txt\""},
        {{"--rif", "J", "--rif", "K"}, "--rif aparece más de una vez"},
        {{"--rif", "J", "-o", ""}, "-o está vacío"},
        {{"--rif", "J", "--empresa", "A"}, "no ambos"},
        {{"--rif", "J", "--config", "m.ini"}, "--config solo tiene sentido con --empresa"},
        {{"--empresa", "A", "--config", ""}, "--config está vacío"},
        {{"--empresa", "A", "--empresa", "B"}, "--empresa aparece más de una vez"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.args);
            ADD_FAILURE() << "no error for " << ::testing::PrintToString(c.args);
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

}  // namespace
