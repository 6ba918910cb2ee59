#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comprobantes/CertificateSettings.h"
#include "configurar/Companies.h"
#include "configurar/GeneralSettings.h"
#include "configurar/SettingsFile.h"
#include "tests/UserErrors.h"

namespace {

const std::string kCompany =
    "empresa000_nombre=Alfa\r\nempresa000_rif=J308554839\r\nempresa000_codigo=A\r\n"
    "empresa000_direccion=\r\nempresa000_telefono=\r\n";

// The UT rows and the sustraendo come through a load and a save of the model: rows in date order,
// values in the file's plain form, the certificates reading what was kept. Lines the model does not
// know go; the company is untouched.
TEST(GeneralSettings, TheUtRowsAndTheSustraendoComeBackThroughTheModel) {
    Companies companies;
    companies.Load(
        "generales_General=\r\n"
        "generales_ut000_desde=16/11/2026\r\ngenerales_ut000_valor=50.00\r\ngenerales_ut000_gaceta=G.O. "
        "99.999\r\n"
        "generales_ut001_desde=02/06/2025\r\ngenerales_ut001_valor=43\r\ngenerales_ut001_gaceta=G.O. "
        "43.140\r\n"
        "generales_sustraendo=mensual\r\n" +
        kCompany);
    ASSERT_TRUE(companies.Settings().ut);
    EXPECT_EQ(*companies.Settings().ut, (std::vector<UtRowText>{{"16/11/2026", "50,00", "G.O. 99.999"},
                                                                {"02/06/2025", "43,00", "G.O. 43.140"}}));
    EXPECT_TRUE(companies.Settings().SustraendoPerMonth());

    const std::string saved = companies.SaveBytes();
    EXPECT_EQ(saved,
              "generales_General=\r\n"
              "generales_ut000_desde=02/06/2025\r\ngenerales_ut000_valor=43\r\ngenerales_ut000_gaceta=G.O. "
              "43.140\r\n"
              "generales_ut001_desde=16/11/2026\r\ngenerales_ut001_valor=50\r\ngenerales_ut001_gaceta=G.O. "
              "99.999\r\n"
              "generales_sustraendo=mensual\r\n" +
                  kCompany);
    const CertificateSettings read = ReadCertificateSettings(SettingsList::FromFileBytes(saved));
    EXPECT_EQ(read.ut, (UtTable{{{2025, 6, 2}, 4300, "G.O. 43.140"}, {{2026, 11, 16}, 5000, "G.O. 99.999"}}));
    EXPECT_EQ(read.mode, SustraendoMode::kPerMonth);
    Companies again;
    again.Load(saved);
    EXPECT_EQ(again.SaveBytes(), saved);

    // A file without them shows the program's table to confirm and writes none of it back; a
    // sustraendo the model does not know goes back as it came.
    companies.Load("generales_General=\r\ngenerales_sustraendo=otro\r\n" + kCompany);
    EXPECT_EQ(companies.Settings().ut, std::nullopt);
    EXPECT_EQ(companies.Settings().ShownUtRows(),
              (std::vector<UtRowText>{{"02/06/2025", "43,00", "G.O. 43.140"}}));
    EXPECT_FALSE(companies.Settings().SustraendoPerMonth());
    EXPECT_EQ(companies.SaveBytes(), "generales_General=\r\ngenerales_sustraendo=otro\r\n" + kCompany);

    // The user's table is saved even when it is the program's; the user's choice of per payment too.
    companies.Settings().ut = companies.Settings().ShownUtRows();
    companies.Settings().sustraendo = std::string(kSustraendoPerPayment);
    EXPECT_EQ(companies.SaveBytes(),
              "generales_General=\r\n"
              "generales_ut000_desde=02/06/2025\r\ngenerales_ut000_valor=43\r\ngenerales_ut000_gaceta=G.O. "
              "43.140\r\n"
              "generales_sustraendo=pago\r\n" +
                  kCompany);
}

// A row removed by hand leaves a gap in the keys' numbering; the rows after it still show, and the
// save numbers them again without it.
TEST(GeneralSettings, RowsAfterAGapInTheNumberingShowAndSaveWithoutIt) {
    Companies companies;
    companies.Load(
        "generales_General=\r\ngenerales_ut000_desde=02/06/2025\r\ngenerales_ut000_valor=43\r\n"
        "generales_ut003_desde=16/11/2026\r\ngenerales_ut003_valor=50\r\n" +
        kCompany);
    ASSERT_TRUE(companies.Settings().ut);
    EXPECT_EQ(*companies.Settings().ut,
              (std::vector<UtRowText>{{"02/06/2025", "43,00", ""}, {"16/11/2026", "50,00", ""}}));
    EXPECT_NE(companies.SaveBytes().find("generales_ut001_desde=16/11/2026\r\n"), std::string::npos);
}

// What the user types is read as an accountant writes it, and a row that is wrong is named with what
// is wrong in it; nothing is saved then.
TEST(GeneralSettings, RowsAreCheckedAndOrderedWithSpanishMessages) {
    EXPECT_EQ(OrderedUtRows({{"1/1/2027", "1.234,5", " G.O. 1 "}, {"2025-06-02", "43", ""}}),
              (std::vector<UtRowText>{{"02/06/2025", "43,00", ""}, {"01/01/2027", "1.234,50", "G.O. 1"}}));
    struct Case {
        std::vector<UtRowText> rows;
        std::vector<std::string> message;
    };
    const UtRowText good{"02/06/2025", "43,00", "G.O. 43.140"};
    const std::vector<Case> cases = {
        {{}, {"está vacía"}},
        {{good, {"", "50,00", ""}}, {"la fila 2", "no tiene la fecha"}},
        {{{"31/02/2026", "50,00", ""}}, {"la fila 1", "«31/02/2026»", "dd/mm/aaaa"}},
        {{{"mañana", "50,00", ""}}, {"«mañana»"}},
        {{good, {"01/01/2026", "", ""}}, {"la fila 2", "no tiene el valor"}},
        {{{"01/01/2026", "43.5", ""}}, {"«43.5»", "no es un monto", "43,00"}},
        {{{"01/01/2026", "1.234", ""}}, {"«1.234»", "no es un monto"}},
        {{{"01/01/2026", "-43,00", ""}}, {"«-43,00»"}},
        {{{"01/01/2026", "0,00", ""}}, {"la fila 1", "cero"}},
        {{good, {"01/01/2026", "1.000.000,01", ""}}, {"la fila 2", "más de 1.000.000,00"}},
        {{good, {"01/01/2026", "50", ""}, {"2/6/2025", "44", ""}}, {"las filas 1 y 3", "02/06/2025"}},
        {{{"01/01/2026", "50", "G.O. \xE2\x86\x92 1"}}, {"la fila 1", "«\xE2\x86\x92»"}},
        {{{"01/01/2026", "50", "G.O.\n1"}}, {"la fila 1", "salto de línea"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ThrowsUserError([&] { CheckedUtTable(c.rows); }, c.message)) << c.message.front();
        Companies companies;
        companies.Settings().ut = c.rows;
        EXPECT_TRUE(ThrowsUserError([&] { companies.SaveBytes(); }, c.message)) << c.message.front();
    }
}

}  // namespace
