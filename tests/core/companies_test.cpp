/*
 * Tests how company settings are loaded, edited, saved and checked. Loading and saving are
 * compared with the same work done through settings pages, so both routes must give the same
 * values and bytes. Companies are records in file order reached by position and typed field, so a
 * removal shifts the positions after it. The check for problems reads those records and returns
 * findings, which are then turned into lines for the user and used to write corrected RIFs back.
 */
#include "configurar/Companies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "configurar/SettingsFile.h"
#include "tests/TestFiles.h"

namespace {

// Takes the names from the folder itself, so a new settings fixture is tested without being
// listed. The directory gives them in no set order.
std::vector<std::string> SettingsFixtures() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FixturePath("settings")))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

// Every settings fixture loads into the model as into plain pages and saves to the same bytes; a
// file the program wrote itself comes back byte for byte.
TEST(Companies, EverySettingsFixtureLoadsAndSavesAsThePagesDo) {
    // For these files saving must give back the very bytes that were read. The others need only
    // save to the same bytes as the pages do.
    const std::vector<std::string> canonical = {"example.ini", "cp1252_letters.ini", "value_with_equals.ini"};
    const std::vector<std::string> fixtures = SettingsFixtures();
    // Without this an empty folder would pass, since the loop below would check nothing.
    ASSERT_FALSE(fixtures.empty());
    for (const std::string& name : fixtures) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFixture("settings/" + name);
        Companies companies;
        MemorySettingsPages pages;
        // Both readers get the same bytes and must return the same result before any field is
        // compared.
        ASSERT_EQ(companies.Load(bytes), LoadConfigurationText(bytes, pages));
        ASSERT_EQ(companies.Count(), pages.CompanyCount());
        EXPECT_EQ(companies.General(), pages.GeneralPage().Text(kFieldGeneral));
        for (int i = 0; i < companies.Count(); ++i) {
            for (const CompanyField field : kCompanyFields)
                EXPECT_EQ(companies.At(i).Get(field), pages.CompanyPage(i).Text(NameOf(field)))
                    << NameOf(field);
        }
        const std::string saved = companies.SaveBytes();
        EXPECT_EQ(saved, SaveConfigurationBytes(pages));
        if (std::find(canonical.begin(), canonical.end(), name) != canonical.end()) {
            EXPECT_EQ(saved, bytes);
        }
    }
}

// Records are kept in file order and read by typed field; removing one moves the later ones down in
// the next save, as removing a company page does.
TEST(Companies, RecordsInFileOrderByTypedField) {
    Companies companies;
    companies.Load(
        "generales_General=g\r\n"
        "empresa000_nombre=Alfa\r\nempresa000_rif=J1\r\nempresa000_codigo=A\r\n"
        "empresa001_nombre=Beta\r\nempresa001_rif=J2\r\nempresa001_codigo=B\r\n"
        "empresa002_nombre=Beta bis\r\nempresa002_rif=J3\r\nempresa002_codigo=B\r\n");
    ASSERT_EQ(companies.Count(), 3);
    EXPECT_EQ(companies.At(1).Get(CompanyField::kNombre), "Beta");
    EXPECT_EQ(companies.FindCode("B"), 1);  // the first of two with that code
    EXPECT_EQ(companies.FindCode("b"), std::nullopt);
    // The lookup in the saved bytes follows the same rule as FindCode: of the two companies with
    // code B, the first gives its RIF, J2 and not J3.
    EXPECT_EQ(FindCompanyRif(companies.SaveBytes(), "B"), "J2");

    // The order of these three steps matters. Once Alfa is removed, Beta is record 0 and Beta bis
    // record 1, so the new RIF goes to Beta, and cutting to one record drops Beta bis.
    companies.Remove(0);
    companies.At(0).Set(CompanyField::kRif, "J2-nuevo");
    companies.Truncate(1);
    EXPECT_EQ(companies.SaveBytes(),
              "generales_General=g\r\n"
              "empresa000_nombre=Beta\r\nempresa000_rif=J2-nuevo\r\nempresa000_codigo=B\r\n"
              "empresa000_direccion=\r\nempresa000_telefono=\r\n");
}

// A file saved before the company's address and telephone were fields loads with both empty and,
// saved unchanged, differs only by their empty lines after each company's code; typed, they come back.
TEST(Companies, AFileWithoutAddressAndTelephoneGainsOnlyTheirEmptyLines) {
    // Neither company has the two newer lines, so saving adds them after each company's own code
    // and not at the end of the file.
    const std::string before =
        "generales_General=g\r\n"
        "empresa000_nombre=Alfa\r\nempresa000_rif=J308554839\r\nempresa000_codigo=A\r\n"
        "empresa001_nombre=Beta\r\nempresa001_rif=J123456789\r\nempresa001_codigo=B\r\n";
    Companies companies;
    ASSERT_EQ(companies.Load(before), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(companies.At(i).Get(CompanyField::kDireccion), "");
        EXPECT_EQ(companies.At(i).Get(CompanyField::kTelefono), "");
    }
    EXPECT_EQ(companies.SaveBytes(),
              "generales_General=g\r\n"
              "empresa000_nombre=Alfa\r\nempresa000_rif=J308554839\r\nempresa000_codigo=A\r\n"
              "empresa000_direccion=\r\nempresa000_telefono=\r\n"
              "empresa001_nombre=Beta\r\nempresa001_rif=J123456789\r\nempresa001_codigo=B\r\n"
              "empresa001_direccion=\r\nempresa001_telefono=\r\n");

    // The escapes are the UTF-8 bytes of the accented letters, and the same bytes must come back
    // after a save and a load.
    companies.At(1).Set(CompanyField::kDireccion, "Av. Bol\xC3\xADvar, Torre \xC3\x91, M\xC3\xA9rida");
    companies.At(1).Set(CompanyField::kTelefono, "0274-2521234");
    Companies again;
    again.Load(companies.SaveBytes());
    EXPECT_EQ(again.At(1).Get(CompanyField::kDireccion), "Av. Bol\xC3\xADvar, Torre \xC3\x91, M\xC3\xA9rida");
    EXPECT_EQ(again.At(1).Get(CompanyField::kTelefono), "0274-2521234");
    EXPECT_EQ(again.At(0).Get(CompanyField::kTelefono), "");
}

// The schema names each field once; a name in other letter case or of no field is none.
TEST(Companies, FieldsByNameExactly) {
    struct Case {
        std::string name;
        std::optional<CompanyField> field;
    };
    const std::vector<Case> cases = {
        {"nombre", CompanyField::kNombre},
        {"rif", CompanyField::kRif},
        {"codigo", CompanyField::kCodigo},
        {"direccion", CompanyField::kDireccion},
        {"telefono", CompanyField::kTelefono},
        {"RIF", std::nullopt},
        {"lcodigo", std::nullopt},
        {"", std::nullopt},
    };
    // An unknown name gives an empty result and not an error, and the comparison is exact: rif is
    // a field, RIF is not.
    for (const auto& c : cases) EXPECT_EQ(CompanyFieldNamed(c.name), c.field) << c.name;
}

// Each record's code and RIF, and what the check at OK finds in them.
TEST(CompanyProblems, FoundRecordByRecordWithTheRifsSeniatFormWhenItCanBeTold) {
    using Kind = CompanyProblem::Kind;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> codeAndRif;
        // A problem reads as its kind, the record's position from 0, the position of the record
        // whose code it repeats or -1, and the RIF rewritten in the SENIAT form, left empty when
        // it cannot be told.
        std::vector<CompanyProblem> problems;
    };
    // Findings come record by record, with the code's problem before the RIF's. A repeated code
    // points to the first record that has it: with codes A, B, A the third record reports 0. An
    // empty code counts as missing and is never a repetition.
    const std::vector<Case> cases = {
        {"sound companies", {{"A", "J308554839"}, {"B", "V123456789"}}, {}},
        {"no companies", {}, {}},
        {"second with the first's code",
         {{"A", "J308554839"}, {"A", "J308554839"}},
         {{Kind::kRepeatedCode, 1, 0, ""}}},
        {"third repeats the first, not the second",
         {{"A", "J308554839"}, {"B", "J308554839"}, {"A", "J308554839"}},
         {{Kind::kRepeatedCode, 2, 0, ""}}},
        {"codes differing in case are two codes", {{"a", "J308554839"}, {"A", "J308554839"}}, {}},
        {"two empty codes are empty, not repeated",
         {{"", "J308554839"}, {"", "J308554839"}},
         {{Kind::kEmptyCode, 0, -1, ""}, {Kind::kEmptyCode, 1, -1, ""}}},
        {"empty RIF", {{"A", ""}}, {{Kind::kEmptyRif, 0, -1, ""}}},
        {"hyphens", {{"A", "J-30855483-9"}}, {{Kind::kRifForm, 0, -1, "J308554839"}}},
        {"dots, blanks, small letter", {{"A", "j 30.855.483 9"}}, {{Kind::kRifForm, 0, -1, "J308554839"}}},
        {"too few digits", {{"A", "J1"}}, {{Kind::kRifForm, 0, -1, ""}}},
        {"letter the SENIAT does not use", {{"A", "X308554839"}}, {{Kind::kRifForm, 0, -1, ""}}},
        {"no letter", {{"A", "308554839"}}, {{Kind::kRifForm, 0, -1, ""}}},
        {"a blank around a sound RIF", {{"A", " J308554839"}}, {{Kind::kRifForm, 0, -1, "J308554839"}}},
        {"every kind on one record, in order",
         {{"A", "J308554839"}, {"A", ""}, {"", "j-1"}},
         {{Kind::kRepeatedCode, 1, 0, ""},
          {Kind::kEmptyRif, 1, -1, ""},
          {Kind::kEmptyCode, 2, -1, ""},
          {Kind::kRifForm, 2, -1, ""}}},
    };
    for (const Case& c : cases) {
        Companies companies;
        for (const auto& [code, rif] : c.codeAndRif) {
            // Append adds an empty record at the end, so the position to fill is the new count
            // less one.
            companies.Append();
            companies.At(companies.Count() - 1).Set(CompanyField::kCodigo, code);
            companies.At(companies.Count() - 1).Set(CompanyField::kRif, rif);
        }
        EXPECT_EQ(FindCompanyProblems(companies), c.problems) << c.what;
    }
}

// The lines name each company by position and code and say what goes wrong; writing the SENIAT form
// touches only the RIFs that have one, and afterwards no problem is left with them.
TEST(CompanyProblems, LinesNameTheCompanyAndTheFixIsWrittenOnlyWhereItCanBeTold) {
    Companies companies;
    // The first RIF can be rewritten, the second company repeats a code and has a RIF too short to
    // mend, and the third has neither code nor RIF.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"A", "j-30855483-9"}, {"A", "J1"}, {"", ""}};
    for (const auto& [code, rif] : rows) {
        companies.Append();
        companies.At(companies.Count() - 1).Set(CompanyField::kCodigo, code);
        companies.At(companies.Count() - 1).Set(CompanyField::kRif, rif);
    }
    const std::vector<CompanyProblem> problems = FindCompanyProblems(companies);
    // The lines count companies from 1 while the problems count from 0, so the problem at index 1
    // that points to 0 reads as company 2 repeating company 1.
    EXPECT_EQ(
        CompanyProblemLines(companies, problems),
        "• Empresa 1 (código \"A\"): el RIF \"j-30855483-9\" no tiene la forma del SENIAT (una letra V, E, "
        "J, P o G y 9 dígitos); se puede escribir J308554839.\n"
        "• Empresa 2 (código \"A\"): la empresa 1 tiene el mismo código; al elegirlo se toma siempre "
        "aquella, nunca esta.\n"
        "• Empresa 2 (código \"A\"): el RIF \"J1\" no tiene la forma del SENIAT (una letra V, E, J, P o G y "
        "9 dígitos).\n"
        "• Empresa 3: no tiene código; no se podrá elegir en \"Empresa\".\n"
        "• Empresa 3: no tiene RIF; el archivo para el SENIAT saldría sin RIF del agente.\n");

    // The result is the number of RIFs written. Of the three RIF problems only the first carries a
    // SENIAT form, so J1 and the empty RIF stay as they were.
    EXPECT_EQ(WriteRifsInSeniatForm(companies, problems), 1);
    EXPECT_EQ(companies.At(0).Get(CompanyField::kRif), "J308554839");
    EXPECT_EQ(companies.At(1).Get(CompanyField::kRif), "J1");
    EXPECT_EQ(companies.At(2).Get(CompanyField::kRif), "");
    // The other two companies still have problems, so the check is that none is left at index 0,
    // the record just corrected.
    for (const CompanyProblem& p : FindCompanyProblems(companies)) EXPECT_NE(p.index, 0);
}
