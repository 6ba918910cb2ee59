/*
 * Runs settings text through loading, lookup and saving with in-memory pages in place of a window.
 * Bytes are decoded from code page 1252 and cut into lines, a list finds lines by name or company
 * prefix, and loading copies values into one general page and a row of company pages. Saving goes
 * the other way, from the pages alone to bytes. The helpers at the top fill pages and copy them
 * out as plain values, so that whole states can be compared. Many expectations are round trips:
 * what a save writes, a load must read back unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "configurar/Companies.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsPages.h"
#include "tests/TestFiles.h"
#include "tests/UserErrors.h"

namespace {

std::string FixtureBytes(const std::string& name) { return ReadFixture("settings/" + name); }

// Holds three of the five fields that a company page saves. Comparisons made through it therefore
// say nothing about direccion or telefono; those show only where saved bytes are compared.
struct Company {
    std::string nombre, rif, codigo;
    bool operator==(const Company&) const = default;
};

// GoogleTest picks this up to print a company when a comparison fails, instead of dumping its raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Company& c) {
    return out << "{" << c.nombre << " | " << c.rif << " | " << c.codigo << "}";
}

std::vector<Company> Companies(MemorySettingsPages& pages) {
    std::vector<Company> result;
    for (int i = 0; i < pages.CompanyCount(); ++i) {
        const MemorySettingsPage& page = pages.CompanyPage(i);
        result.push_back({page.Text("nombre"), page.Text("rif"), page.Text("codigo")});
    }
    return result;
}

// The new page is always the last one, so its index is the count after the append, less one. The
// caption is set to the code, as a load leaves it, and tests that need another caption change it
// afterwards.
void AddCompany(MemorySettingsPages& pages, const Company& c) {
    pages.AppendCompanyPage();
    MemorySettingsPage& page = pages.CompanyPage(pages.CompanyCount() - 1);
    page.SetText("nombre", c.nombre);
    page.SetText("rif", c.rif);
    page.SetText("codigo", c.codigo);
    page.SetCaption(c.codigo);
}

// Copies each line, so the result stays valid when the list passed in is a temporary.
std::vector<std::string> Lines(const SettingsList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.LineCount(); ++i) lines.emplace_back(list.Line(i));
    return lines;
}

// The sign is not part of the three digits: -7 gives "-007", four characters. INT_MIN is the edge
// case, because its positive value does not fit in an int and cannot be had by plain negation.
TEST(ZeroPad3, PadsToThreeDigitsAndKeepsLongerNumbers) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "000"},
        {7, "007"},
        {9, "009"},
        {10, "010"},
        {42, "042"},
        {100, "100"},
        {999, "999"},
        {1000, "1000"},
        {123456, "123456"},
        {-7, "-007"},
        {-1234, "-1234"},
        {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(ZeroPad3(n), text) << n;
    EXPECT_EQ(CompanyPrefix(1), "empresa001");
}

// The folder must already end with its own separator, slash or backslash, since the name follows
// with nothing put in between.
TEST(SettingsPath, JoinsProgramDirAndName) {
    EXPECT_EQ(SettingsFilePath("/opt/morvak/"), "/opt/morvak/Morvak_Anexo.ini");
    EXPECT_EQ(SettingsFilePath("C:\\Morvak\\"), "C:\\Morvak\\Morvak_Anexo.ini");
}

// CR LF counts as one break, while a lone CR or a lone LF is a break of its own. In "a\r\r\nb" the
// first CR ends "a", the CR LF pair then ends an empty line, and "b" is left: three lines.
TEST(SettingsList, SplitsAtEveryKindOfLineBreak) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR: two breaks
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},                            // only the very last break adds no line
        {"\ta = b \xC3\xB1\r\n", {"\ta = b \xC3\xB1"}},  // blanks, tabs and letters stay
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(SettingsList::FromText(c.text)), c.lines) << c.text;
}

TEST(SettingsList, FileBytesAreCutAtTheFirstNulAndReadAsCodePage1252) {
    // The length is passed because a string built from the bare literal would end at the zero
    // byte, and "c=y" would never reach the code under test.
    const SettingsList list = SettingsList::FromFileBytes(std::string("a=\xF1\r\nb=x\0c=y\r\n", 15));
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a=\xC3\xB1", "b=x"}));
}

// A name is everything before the first "=", blanks included, and the first line whose name
// matches is returned whole. No match gives an empty string.
TEST(SettingsList, FindSettingLineComparesTheWholeNameIgnoringCase) {
    const SettingsList list = SettingsList::FromText(
        "generales_General\r\n"  // no "=": never a match
        "empresa000_nombre = blanks\r\n"
        "EMPRESA000_NOMBRE=upper\r\n"
        "empresa000_nombre=second\r\n"
        "empresa000_rif=a=b=c\r\n"
        "=no name\r\n"
        "A\xC3\x91O=latin upper\r\n"  // AÑO
        "caf\xC3\xA9=cafe\r\n"
        "x\xC5\xB8=y diaeresis\r\n"  // xŸ
        "\xC3\x97=times\r\n"         // × has no lower case
        "generales_General=g\r\n");
    struct Case {
        std::string key, line;
    };
    // The key "generales_General=g" finds nothing although such a line exists: names stop at the
    // first "=", so no name can contain one. For the same reason "empresa000_rif=a=b=c" has the
    // name "empresa000_rif" and the value "a=b=c".
    const std::vector<Case> cases = {
        {"empresa000_nombre", "EMPRESA000_NOMBRE=upper"},
        {"Empresa000_Nombre", "EMPRESA000_NOMBRE=upper"},
        {"empresa000_nombre ", "empresa000_nombre = blanks"},
        {"empresa000_rif", "empresa000_rif=a=b=c"},
        {"", "=no name"},
        {"generales_general", "generales_General=g"},
        {"generales_General=g", ""},
        {"a\xC3\xB1o", "A\xC3\x91O=latin upper"},  // año
        {"CAF\xC3\x89", "caf\xC3\xA9=cafe"},       // CAFÉ
        {"cafe", ""},                              // accents count
        {"X\xC3\xBF", "x\xC5\xB8=y diaeresis"},    // Xÿ
        {"\xC3\xB7", ""},                          // ÷ is not the lower case of ×
        {"empresa001_nombre", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(list.FindSettingLine(c.key), c.line) << c.key;
}

// Unlike the name lookup, this one heeds case and needs no "=". It is a pure prefix test, so
// longer numbers count for shorter ones: "empresa1000_codigo" makes both 100 and 1000 true, and
// "empresa5000" makes 500 true. A leading blank is enough to prevent a match, as with 4.
TEST(SettingsList, HasCompanyEntriesMatchesTheLowerCasePrefixByteForByte) {
    const SettingsList list = SettingsList::FromText(
        "empresa000\r\n"
        "EMPRESA003_nombre=x\r\n"
        " empresa004_nombre=x\r\n"
        "empresa0010_x=y\r\n"  // begins with empresa001, not with empresa010
        "empresa1000_codigo=z\r\n"
        "empresa5000\r\n"
        "empresa-007=neg\r\n");
    const std::vector<std::pair<int, bool>> cases = {
        {0, true},     {1, true},      {2, false},   {3, false},  {4, false},
        {10, false},   {100, true},    {1000, true}, {500, true}, {5000, true},
        {5001, false}, {10000, false}, {-7, true},   {-1, false}, {INT_MAX, false},
    };
    for (const auto& [index, expected] : cases) EXPECT_EQ(list.HasCompanyEntries(index), expected) << index;
}

// The lookups answer from an index built once per list; on any mix of names they must give what a
// plain scan of the lines gives.
TEST(SettingsList, IndexedLookupsAgreeWithAPlainScan) {
    // The fixed seed, with plain remainders instead of a library distribution, gives the same
    // texts on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    // The few short pieces make equal names, names differing only in case and company prefixes
    // likely. None holds a line break, so each round adds exactly 40 lines.
    const std::vector<std::string> pieces = {"e",        "E", "=", "_",       "a",         "A", "\xC3\xA1",
                                             "\xC3\x81", "0", "1", "empresa", "empresa00", " "};
    auto randomText = [&](int maxPieces) {
        std::string text;
        const int count = static_cast<int>(random() % (maxPieces + 1));
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        std::string text;
        std::vector<std::string> keys;
        for (int i = 0; i < 40; ++i) {
            text += randomText(6) + "\r\n";
            keys.push_back(randomText(4));
        }
        const SettingsList list = SettingsList::FromText(text);
        for (const std::string& key : keys) {
            std::string expected;
            // An empty result can stand for "not found yet", because a matching line contains at
            // least its "=" and is never empty.
            for (std::size_t i = 0; i < list.LineCount() && expected.empty(); ++i) {
                const std::string_view line = list.Line(i);
                const std::size_t eq = line.find('=');
                if (eq != std::string_view::npos && FoldsEqual(line.substr(0, eq), key)) expected = line;
            }
            ASSERT_EQ(list.FindSettingLine(key), expected) << text << "\nkey: " << key;
        }
        // Indexes up to 119 take in prefixes the pieces can form, such as "empresa", "1", "1", "0"
        // for 110, and others they cannot, such as 002, which must come out false.
        for (int index = 0; index < 120; ++index) {
            bool expected = false;
            for (std::size_t i = 0; i < list.LineCount(); ++i) {
                expected = expected || list.Line(i).starts_with(CompanyPrefix(index));
            }
            ASSERT_EQ(list.HasCompanyEntries(index), expected) << text << "\nindex: " << index;
        }
    }
}

TEST(SettingsList, AppendedLinesAreFoundToo) {
    SettingsList list;
    list.Append("a=1");
    EXPECT_EQ(list.FindSettingLine("A"), "a=1");
    // This append comes after a lookup on purpose: an index already built by that lookup has to
    // take in the new line as well.
    list.Append("empresa000_b=2");
    EXPECT_EQ(list.FindSettingLine("EMPRESA000_B"), "empresa000_b=2");
    EXPECT_TRUE(list.HasCompanyEntries(0));
}

TEST(LoadConfiguration, FilesWithFaults) {
    struct Case {
        std::string file;
        std::string general;
        std::vector<Company> companies;
    };
    const std::vector<Case> cases = {
        {"example.ini", "", {{"Distribuidora Ejemplo", "J123456789", "CE01"}}},
        {"gap.ini", "x", {{"Primera", "J1", "A"}}},
        {"lone_prefix.ini", "g", {{"", "", ""}}},
        {"upper_case_prefix.ini", "g", {}},
        {"mixed_case_names.ini", "g", {{"B", "", "A"}}},
        {"blanks_around_equals.ini", "", {{"", "R", ""}}},
        {"value_with_equals.ini", "a=b", {{"X==Y=", "=J1", "C=D"}}},
        {"duplicate_names.ini", "", {{"Primero", "J1", "C"}}},
        {"utf8_bom.ini", "", {{"N", "R", "C"}}},
        {"nul_byte.ini", "g", {{"N", "J1", ""}}},
        {"no_final_break.ini", "", {{"Distribuidora Ejemplo", "J123456789", "CE01"}}},
        {"cp1252_letters.ini",
         "",
         {{"Compa\xC3\xB1\xC3\xAD"
           "a An\xC3\xB3nima \xC3\x81guila \xE2\x82\xAC",
           "J-12345678-9", "\xC3\x91U"}}},
        {"line_breaks.ini", "g", {{"N", "R", "C"}, {"", "", "D"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        MemorySettingsPages pages;
        // A value left from before must not survive the load, even when the expected general value
        // is empty.
        pages.GeneralPage().SetText("General", "stale");
        LoadConfigurationText(FixtureBytes(c.file), pages);
        EXPECT_EQ(pages.GeneralPage().Text("General"), c.general);
        EXPECT_EQ(Companies(pages), c.companies);
        // Loading sets the caption from the code, and an empty code gives an empty caption.
        for (int i = 0; i < pages.CompanyCount(); ++i) {
            EXPECT_EQ(pages.CompanyPage(i).Caption(), pages.CompanyPage(i).Text("codigo"));
        }
    }
}

TEST(SaveConfiguration, WritesTheExactBytes) {
    MemorySettingsPages pages;
    EXPECT_EQ(SaveConfigurationBytes(pages), "generales_General=\r\n");

    pages.GeneralPage().SetText("General", " kept as is ");
    AddCompany(pages, {"Distribuidora Ejemplo", "J123456789", "CE01"});
    // The literal is split after \xAD because a hex escape takes in every hex digit that follows,
    // and the letter "a" is one.
    AddCompany(pages, {"Compa\xC3\xB1\xC3\xAD"
                       "a \xE2\x82\xAC",
                       "", " B\t"});
    pages.CompanyPage(1).SetCaption("not stored");
    // Values are written untrimmed, and fields without a value still get their line. The caption
    // set above appears nowhere, and the euro sign becomes the single byte \x80.
    EXPECT_EQ(SaveConfigurationBytes(pages),
              "generales_General= kept as is \r\n"
              "empresa000_nombre=Distribuidora Ejemplo\r\n"
              "empresa000_rif=J123456789\r\n"
              "empresa000_codigo=CE01\r\n"
              "empresa000_direccion=\r\n"
              "empresa000_telefono=\r\n"
              "empresa001_nombre=Compa\xF1\xED"
              "a \x80\r\n"
              "empresa001_rif=\r\n"
              "empresa001_codigo= B\t\r\n"
              "empresa001_direccion=\r\n"
              "empresa001_telefono=\r\n");
}

// This holds only for files already in the form a save writes, with the same line order, line
// breaks and full set of fields.
TEST(SaveConfiguration, CanonicalFilesComeBackByteForByte) {
    for (const std::string file : {"example.ini", "cp1252_letters.ini", "value_with_equals.ini"}) {
        const std::string bytes = FixtureBytes(file);
        MemorySettingsPages pages;
        LoadConfigurationText(bytes, pages);
        EXPECT_EQ(SaveConfigurationBytes(pages), bytes) << file;
    }
}

TEST(SaveConfiguration, OnlyWhatThePagesHoldIsWritten) {
    MemorySettingsPages pages;
    // The result is the number of companies read from the file. Saving sees only the pages, so
    // whatever a load did not place on one is lost when the file is written again.
    EXPECT_EQ(LoadConfigurationText(FixtureBytes("gap.ini"), pages), 1);
    EXPECT_EQ(
        SaveConfigurationBytes(pages),
        "generales_General=x\r\nempresa000_nombre=Primera\r\nempresa000_rif=J1\r\nempresa000_codigo=A\r\n"
        "empresa000_direccion=\r\nempresa000_telefono=\r\n");
}

TEST(SaveConfiguration, AFieldThatIsNoEditSavesEmptyAndLoadsUntouched) {
    // The flag tells whether a field is an edit. For "boton" it is false, so a save writes its
    // name with no value and a load leaves its text alone, even when the file has a value for it.
    MemorySettingsPage page({{"nombre", true, "N"}, {"boton", false, "hidden"}, {"codigo", true, "C"}});
    SettingsList saved;
    SavePageFields(saved, page, "empresa000");
    EXPECT_EQ(Lines(saved),
              (std::vector<std::string>{"empresa000_nombre=N", "empresa000_boton=", "empresa000_codigo=C"}));

    LoadPageFields(SettingsList::FromText("empresa000_boton=new\r\nempresa000_codigo=D\r\n"), page,
                   "empresa000");
    EXPECT_EQ(page.Text("nombre"), "");
    EXPECT_EQ(page.Text("boton"), "hidden");
    EXPECT_EQ(page.Text("codigo"), "D");
    EXPECT_EQ(page.Caption(), "D");
}

TEST(SaveConfiguration, ThousandsOfCompaniesComeBack) {
    MemorySettingsPages pages;
    // Going past 999 matters because the prefix then grows to four digits, and "empresa100" also
    // begins the lines of company 1000. Whole-name lookups must still give company 100 its own
    // values.
    for (int i = 0; i < 1002; ++i) {
        const std::string n = std::to_string(i);
        AddCompany(pages,
                   {std::string("N").append(n), std::string("J").append(n), std::string("C").append(n)});
    }
    const std::string bytes = SaveConfigurationBytes(pages);
    EXPECT_NE(bytes.find("\r\nempresa1001_codigo=C1001\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nempresa100_codigo=C100\r\n"), std::string::npos);

    MemorySettingsPages loaded;
    LoadConfigurationText(bytes, loaded);
    EXPECT_EQ(Companies(loaded), Companies(pages));
}

TEST(SaveConfiguration, ValuesTheFileCannotHoldStopTheSaveNamingCompanyAndField) {
    struct Case {
        std::string code, field, value;
        std::vector<std::string> inMessage;
    };
    // Each value would not come back as typed. A break would start a new line on loading, so the
    // second case would even add a setting for another company; a zero byte would cut the file
    // there; other characters have no byte in code page 1252. Companies without a code are named
    // by position counted from 1, so page index 1 is "n.º 2".
    const std::vector<Case> cases = {
        {"CE02", "nombre", "Empresa \xE4\xB8\xAD", {"«Nombre»", "«CE02»", "«\xE4\xB8\xAD»", "U+4E2D"}},
        {"CE02", "rif", "J1\r\nempresa000_rif=X", {"«Rif»", "«CE02»", "salto de línea"}},
        {"CE02", "rif", "J1\n", {"«Rif»", "salto de línea"}},
        {"CE02", "rif", "J1\r", {"«Rif»", "salto de línea"}},
        {"CE02", "nombre", std::string("A\0B", 3), {"«Nombre»", "carácter nulo"}},
        {"CE02", "nombre", "\xC2\x85", {"«Nombre»", "carácter de control (U+0085)"}},
        {"CE02", "nombre", "bad \xFF", {"«Nombre»", "carácter no válido"}},
        {"CE02", "codigo", "C\xE2\x80\x8B", {"«Código»", "U+200B"}},  // an invisible space
        {"", "nombre", "\xE4\xB8\xAD", {"«Nombre»", "empresa n.º 2 (sin código)"}},
        {"", "codigo", "X\nY", {"«Código»", "empresa n.º 2 (sin código)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field + ": " + c.value);
        MemorySettingsPages pages;
        AddCompany(pages, {"Primera", "J0", "CE01"});
        AddCompany(pages, {"Segunda", "J2", c.code});
        // Only the second company gets the bad value, so the message has to pick out the right one
        // of two.
        pages.CompanyPage(1).SetText(c.field, c.value);
        const std::string message = ErrorOf([&] { SaveConfigurationBytes(pages); });
        EXPECT_TRUE(message.starts_with("No se puede guardar la configuración")) << message;
        for (const auto& part : c.inMessage) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

TEST(LoadConfiguration, ThreePagesAndAFileWithOneCompany) {
    MemorySettingsPages pages;
    AddCompany(pages, {"Uno", "J1", "A"});
    AddCompany(pages, {"Dos", "J2", "B"});
    AddCompany(pages, {"Tres", "J3", "C"});
    // A caption that differs from the code shows whether a load touches pages beyond those in the
    // file. It must not: with one company in the file, pages 1 and 2 keep text and caption, and
    // the next save writes all three.
    pages.CompanyPage(2).SetCaption("typed");

    LoadConfigurationText(FixtureBytes("example.ini"), pages);
    ASSERT_EQ(pages.CompanyCount(), 3);
    EXPECT_EQ(Companies(pages),
              (std::vector<Company>{
                  {"Distribuidora Ejemplo", "J123456789", "CE01"}, {"Dos", "J2", "B"}, {"Tres", "J3", "C"}}));
    EXPECT_EQ(pages.CompanyPage(0).Caption(), "CE01");
    EXPECT_EQ(pages.CompanyPage(1).Caption(), "B");
    EXPECT_EQ(pages.CompanyPage(2).Caption(), "typed");

    EXPECT_EQ(
        SaveConfigurationBytes(pages),
        "generales_General=\r\n"
        "empresa000_nombre=Distribuidora Ejemplo\r\nempresa000_rif=J123456789\r\nempresa000_codigo=CE01\r\n"
        "empresa000_direccion=\r\nempresa000_telefono=\r\n"
        "empresa001_nombre=Dos\r\nempresa001_rif=J2\r\nempresa001_codigo=B\r\n"
        "empresa001_direccion=\r\nempresa001_telefono=\r\n"
        "empresa002_nombre=Tres\r\nempresa002_rif=J3\r\nempresa002_codigo=C\r\n"
        "empresa002_direccion=\r\nempresa002_telefono=\r\n");
}

// The general value is always taken from the file, so a missing one clears it. Company pages are
// changed only when the file has entries for them, hence the result 0 and the page left as it was.
TEST(LoadConfiguration, AnEmptyFileClearsTheGeneralValueAndKeepsThePages) {
    MemorySettingsPages pages;
    pages.GeneralPage().SetText("General", "g");
    AddCompany(pages, {"Uno", "J1", "A"});
    EXPECT_EQ(LoadConfigurationText("", pages), 0);
    EXPECT_EQ(pages.GeneralPage().Text("General"), "");
    EXPECT_EQ(Companies(pages), (std::vector<Company>{{"Uno", "J1", "A"}}));
}

TEST(LoadConfiguration, AKeyMissingFromTheFileClearsItsFieldAndTheCaption) {
    MemorySettingsPages pages;
    AddCompany(pages, {"Uno", "J1", "A"});
    AddCompany(pages, {"Dos", "J2", "B"});
    // A single entry is enough for a company to count, so both pages are loaded, and the keys it
    // lacks empty their fields instead of keeping old text.
    EXPECT_EQ(LoadConfigurationText("empresa000_nombre=Nuevo\r\nempresa001_rif=R\r\n", pages), 2);
    EXPECT_EQ(Companies(pages), (std::vector<Company>{{"Nuevo", "", ""}, {"", "R", ""}}));
    EXPECT_EQ(pages.CompanyPage(0).Caption(), "");
}

// Codes are compared with case and blanks counting, unlike setting names. The bytes are in code
// page 1252 but the code asked for is UTF-8, so \xD1 in the file matches \xC3\x91. The search ends
// at the first index without entries: 004 is absent, so 005 is never reached.
TEST(FindCompanyRif, FirstCompanyWithExactlyThatCode) {
    const std::string bytes =
        "empresa000_rif=J0\r\nempresa000_codigo=ab\r\n"
        "empresa001_rif=J1\r\nempresa001_codigo=AB\r\n"
        "empresa002_rif=J2\r\nempresa002_codigo=AB\r\n"
        "empresa003_rif=J3\r\nempresa003_codigo=\xD1U\r\n"
        "empresa005_rif=J5\r\nempresa005_codigo=Z\r\n";
    EXPECT_EQ(FindCompanyRif(bytes, "AB"), "J1");
    EXPECT_EQ(FindCompanyRif(bytes, "ab"), "J0");
    EXPECT_EQ(FindCompanyRif(bytes, "\xC3\x91U"), "J3");
    EXPECT_EQ(FindCompanyRif(bytes, "AB "), std::nullopt);
    EXPECT_EQ(FindCompanyRif(bytes, "Z"), std::nullopt);  // beyond the gap
    // With no companies there is nothing to compare, so even an empty code finds no match.
    EXPECT_EQ(FindCompanyRif("", ""), std::nullopt);
}

}  // namespace
