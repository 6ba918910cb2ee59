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
    const std::vector<std::string> canonical = {"example.ini", "cp1252_letters.ini", "value_with_equals.ini"};
    const std::vector<std::string> fixtures = SettingsFixtures();
    ASSERT_FALSE(fixtures.empty());
    for (const std::string& name : fixtures) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFixture("settings/" + name);
        Companies companies;
        MemorySettingsPages pages;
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
    EXPECT_EQ(FindCompanyRif(companies.SaveBytes(), "B"), "J2");

    companies.Remove(0);
    companies.At(0).Set(CompanyField::kRif, "J2-nuevo");
    companies.Truncate(1);
    EXPECT_EQ(companies.SaveBytes(),
              "generales_General=g\r\n"
              "empresa000_nombre=Beta\r\nempresa000_rif=J2-nuevo\r\nempresa000_codigo=B\r\n");
}

// The schema names each field once; a name in other letter case or of no field is none.
TEST(Companies, FieldsByNameExactly) {
    struct Case {
        std::string name;
        std::optional<CompanyField> field;
    };
    const std::vector<Case> cases = {
        {"nombre", CompanyField::kNombre}, {"rif", CompanyField::kRif},
        {"codigo", CompanyField::kCodigo}, {"RIF", std::nullopt},
        {"lcodigo", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CompanyFieldNamed(c.name), c.field) << c.name;
}
