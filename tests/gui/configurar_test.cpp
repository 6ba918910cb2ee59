#include "configurar/ui/Configurar.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "configurar/ProgramDir.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsLocation.h"
#include "configurar/SettingsSave.h"
#include "configurar/ui/Forma_Configurar_Empresa.h"
#include "configurar/ui/Forma_Configurar_Generales.h"
#include "files/AtomicFile.h"
#include "platform/PageControl.h"
#include "platform/Program.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tabla/ui/TV_Revision.h"
#include "tests/InjectedFaults.h"
#include "tests/ScopedEnvironment.h"
#include "tests/TestFiles.h"
#include "tests/gui/AnotherCopy.h"
#include "tests/gui/FocusChain.h"
#include "tests/gui/Keys.h"
#include "tests/gui/Modal.h"
#include "tests/gui/ProgramFolderTest.h"
#include "tests/gui/QuestionRecorder.h"
#include "tests/gui/SaveDialogDouble.h"

namespace fs = std::filesystem;

namespace {

// Every test gets its own program folder (see ProgramFolderTest), holding the program's file and,
// when the test writes one, the settings file beside it.
class ConfigWindow : public ProgramFolderTest {
  public:
    // Start-up as the program runs it.
    void Start() {
        CreateProgramWindows();
        ASSERT_NE(V_Principal, nullptr);
        ASSERT_NE(V_Configurar, nullptr);
    }
    void Restart() {
        DestroyForms();
        Start();
    }

    void WriteIni(const std::string& bytes) { WriteFile(SettingsPath(), bytes); }
    std::string ReadIni() const { return ReadFile(SettingsPath()); }
    fs::path Root() const { return dir_; }
    // Moves the program into a folder that does not exist, so none can be written beside it.
    void ProgramWhereNothingCanBeWritten() {
        const std::string program = Path("no existe/Morvak_Anexo");
        SetProgramPathProvider([program] { return program; });
    }

    PageControl* Tabs() const { return V_Configurar->Empresas; }
    TV_Forma_Configurar_Empresa* Page(int i) const {
        QWidget* sheet = Tabs()->widget(i);
        return sheet ? sheet->findChild<TV_Forma_Configurar_Empresa*>() : nullptr;
    }
    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < Tabs()->count(); ++i) captions << Tabs()->tabText(i);
        return captions;
    }
    QStringList SelectorItems() const {
        QStringList items;
        for (int i = 0; i < V_Principal->Empresa->count(); ++i) items << V_Principal->Empresa->itemText(i);
        return items;
    }
    QString SelectorText() const { return V_Principal->Empresa->currentText(); }

    // Shows the configuration window modally and, once it runs, does action; gives how it ended,
    // or nothing when action did not close it.
    std::optional<ModalResult> ShowAnd(const std::function<void()>& action) {
        return ShowModalAnd(V_Configurar, action);
    }
    // Presses "Configurar" on the main window and does action while the window is open. False
    // when action did not close it.
    bool ConfigureAnd(const std::function<void()>& action) {
        return RunWhileModal(
                   V_Configurar,
                   [] {
                       V_Principal->Configurar->click();
                       return ModalResult::None;
                   },
                   action)
            .has_value();
    }

    // Presses "Configurar" and does one step at each showing of the window, in order; each step must
    // close it. False when a step left the window open or it was shown fewer times than there are steps.
    bool ConfigureInSteps(const std::vector<std::function<void()>>& steps) {
        const ModalSteps run = RunModalSteps(
            V_Configurar,
            [] {
                V_Principal->Configurar->click();
                return ModalResult::None;
            },
            steps, 5000);
        return run.result && run.done == steps.size() && !V_Configurar->isVisible();
    }

    // Another copy of the program saving the file: it loads it, changes it and saves it, as the window
    // does, between this window's load and its OK.
    void SaveFromAnotherCopy(const std::function<void(MemorySettingsPages&)>& change) {
        MemorySettingsPages pages;
        LoadConfigurationText(ReadIni(), pages);
        change(pages);
        SaveSettingsFile(Utf8Of(SettingsPath()), pages);
    }

    // Most tests store RIFs like "J1": the question about companies that would export wrong is not
    // what they are about, so it is answered "Guardar igual", saving exactly what was typed. Tests
    // about it clear passWith.
    QuestionRecorder questions;
    ConfigWindow() { questions.passWith = "Guardar igual"; }
};
const std::string kThree =
    "generales_General=\r\n"
    "empresa000_nombre=Alfa\r\nempresa000_rif=J1\r\nempresa000_codigo=A\r\nempresa000_direccion="
    "\r\nempresa000_telefono=\r\n"
    "empresa001_nombre=Beta\r\nempresa001_rif=J2\r\nempresa001_codigo=B\r\nempresa001_direccion="
    "\r\nempresa001_telefono=\r\n"
    "empresa002_nombre=Gama\r\nempresa002_rif=J3\r\nempresa002_codigo=C\r\nempresa002_direccion="
    "\r\nempresa002_telefono=\r\n";

TEST_F(ConfigWindow, StartUpLoadsTheFileBesideTheProgramAndFillsTheSelector) {
    WriteIni(
        "generales_General=v=1 \xE9\r\n"
        "empresa000_nombre=Compa\xF1\xED"
        "a "
        "Uno\r\nempresa000_rif=J123456789\r\nempresa000_codigo=CE01\r\nempresa000_direccion=\r\nempresa000_"
        "telefono=\r\n"
        "empresa001_nombre=Otra\r\nempresa001_rif=V-1\r\nempresa001_codigo=X2\r\nempresa001_direccion="
        "\r\nempresa001_telefono=\r\n");
    Start();
    EXPECT_EQ(MainForm(), V_Principal);
    EXPECT_FALSE(V_Configurar->isVisible());
    EXPECT_TRUE(errors.texts.isEmpty());
    EXPECT_EQ(Captions(), (QStringList{"CE01", "X2"}));
    EXPECT_EQ(Tabs()->currentIndex(), 1);  // the last page created is the active one
    EXPECT_EQ(Page(0)->nombre->text(), "Compañía Uno");
    EXPECT_EQ(Page(0)->rif->text(), "J123456789");
    EXPECT_EQ(Page(1)->codigo->text(), "X2");
    EXPECT_EQ(V_Configurar->findChild<QLineEdit*>("General")->text(), "v=1 é");
    EXPECT_EQ(SelectorItems(), (QStringList{"CE01", "X2"}));
    EXPECT_EQ(SelectorText(), "CE01");
    EXPECT_EQ(V_Configurar->GetCompanyField("nombre"), "Compañía Uno");
    EXPECT_EQ(V_Configurar->GetCompanyField("rif"), "J123456789");
}

TEST_F(ConfigWindow, WithoutAFileThereAreNoCompaniesAndNothingIsWritten) {
    Start();
    EXPECT_TRUE(errors.texts.isEmpty());
    EXPECT_EQ(Tabs()->count(), 0);
    EXPECT_EQ(V_Principal->Empresa->count(), 0);
    EXPECT_EQ(V_Configurar->FindSelectedCompanyPage(), nullptr);
    EXPECT_EQ(V_Configurar->GetCompanyField("rif"), "");
    EXPECT_FALSE(fs::exists(SettingsPath()));
    // Removing with no page does nothing.
    V_Configurar->EliminarEmpresa->click();
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(ConfigWindow, CompanyPageCreatesItsEditsInFileOrderAndShowsTheCodeOnTop) {
    Start();
    V_Configurar->AgregarEmpresa->click();
    TV_Forma_Configurar_Empresa* page = Page(0);
    ASSERT_NE(page, nullptr);
    QStringList created;
    for (QLineEdit* e : page->findChildren<QLineEdit*>()) created << e->objectName();
    EXPECT_EQ(created, (QStringList{"nombre", "rif", "codigo", "direccion", "telefono"}));
    QStringList fields;
    for (QWidget* w : page->Fields()) fields << w->objectName();
    EXPECT_EQ(fields, created);
    EXPECT_EQ(page->Label1->text(), "Nombre:");
    EXPECT_EQ(page->Label2->text(), "Rif:");
    EXPECT_EQ(page->lcodigo->text(), "Código");
    EXPECT_EQ(page->ldireccion->text(), "Dirección fiscal:");
    EXPECT_EQ(page->ltelefono->text(), "Teléfono:");
    EXPECT_EQ(page->codigo->geometry(), QRect(40, 24, 121, 21));
    EXPECT_EQ(page->nombre->geometry(), QRect(40, 100, 377, 21));
    EXPECT_EQ(page->rif->geometry(), QRect(40, 136, 121, 21));
    EXPECT_EQ(page->direccion->geometry(), QRect(40, 174, 600, 21));
    EXPECT_EQ(page->telefono->geometry(), QRect(40, 212, 161, 21));
    // Tab goes from the code, shown on top, down the page.
    EXPECT_EQ(page->codigo->nextInFocusChain(), page->nombre);
    EXPECT_EQ(page->nombre->nextInFocusChain(), page->rif);
    EXPECT_EQ(page->rif->nextInFocusChain(), page->direccion);
    EXPECT_EQ(page->direccion->nextInFocusChain(), page->telefono);
    EXPECT_FALSE(page->isWindow());

    auto* general = V_Configurar->Panel_Generales->findChild<TV_Forma_Configurar_Generales*>();
    ASSERT_NE(general, nullptr);
    EXPECT_FALSE(general->isWindow());
    EXPECT_TRUE(general->General->isHidden());
}

TEST_F(ConfigWindow, WindowHasItsButtonsAndBands) {
    Start();
    // The title names the file the window shows.
    EXPECT_EQ(V_Configurar->windowTitle(),
              "V_Configurar — " + QString::fromStdString(Utf8Of(SettingsPath())));
    EXPECT_EQ(V_Configurar->Ok->text(), "OK");
    EXPECT_TRUE(V_Configurar->Ok->isDefault());
    EXPECT_FALSE(V_Configurar->Ok->icon().isNull());
    EXPECT_EQ(V_Configurar->Cancelar->text(), "Cancelar");
    EXPECT_TRUE(V_Configurar->Cancelar->property("cancel").toBool());
    EXPECT_EQ(V_Configurar->AgregarEmpresa->text(), "Agregar Empresa");
    EXPECT_EQ(V_Configurar->EliminarEmpresa->text(), "Eliminar Empresa");
    V_Configurar->resize(698, 711);
    V_Configurar->show();
    QApplication::processEvents();
    EXPECT_EQ(V_Configurar->Panel_Superior->geometry(), QRect(0, 0, 698, 41));
    EXPECT_EQ(V_Configurar->Panel_Generales->geometry(), QRect(0, 41, 698, 164));
    EXPECT_EQ(Tabs()->geometry(), QRect(0, 205, 698, 506));
    EXPECT_EQ(V_Configurar->Ok->geometry(), QRect(8, 8, 101, 25));
    EXPECT_EQ(V_Configurar->Cancelar->geometry(), QRect(120, 8, 101, 25));
    EXPECT_EQ(V_Configurar->AgregarEmpresa->geometry(), QRect(238, 8, 147, 25));
    EXPECT_EQ(V_Configurar->EliminarEmpresa->geometry(), QRect(390, 8, 161, 25));
    V_Configurar->hide();
}

TEST_F(ConfigWindow, TabGoesFromTheTabsThroughTheCompanyShownToTheButtons) {
    WriteIni(kThree);
    Start();
    V_Configurar->show();
    const std::string order =
        "Empresas codigo nombre rif direccion telefono Ok Cancelar AgregarEmpresa EliminarEmpresa TablaUT "
        "AgregarUT QuitarUT Sustraendo";
    EXPECT_EQ(TabChain(V_Configurar), order);
    Tabs()->setCurrentIndex(0);
    EXPECT_EQ(TabChain(V_Configurar), order);
    QApplication::setActiveWindow(V_Configurar);
    V_Configurar->AgregarEmpresa->click();
    EXPECT_EQ(TabChain(V_Configurar), order);
    // The new company's code is typed first.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "codigo");
    EXPECT_TRUE(Tabs()->currentWidget()->isAncestorOf(QApplication::focusWidget()));
    V_Configurar->EliminarEmpresa->click();
    EXPECT_EQ(TabChain(V_Configurar), order);
    V_Configurar->hide();
}

// The company's address and telephone are typed on its page and saved after its code.
TEST_F(ConfigWindow, AddressAndTelephoneAreSavedAfterTheCode) {
    WriteIni(kThree);
    Start();
    ASSERT_TRUE(ConfigureAnd([&] {
        Type(Page(1)->direccion, "Av. Bolívar, Mérida");
        Type(Page(1)->telefono, "0274-2521234");
        V_Configurar->Ok->click();
    }));
    const std::string empty = "empresa001_direccion=\r\nempresa001_telefono=";
    std::string expected = kThree;
    expected.replace(expected.find(empty), empty.size(),
                     "empresa001_direccion=Av. Bol\xEDvar, M\xE9rida\r\nempresa001_telefono=0274-2521234");
    EXPECT_EQ(ReadIni(), expected);
    V_Principal->Empresa->setCurrentIndex(1);
    EXPECT_EQ(V_Configurar->GetCompanyField(CompanyField::kDireccion), "Av. Bolívar, Mérida");
    EXPECT_EQ(V_Configurar->GetCompanyField("telefono"), "0274-2521234");
}

TV_Forma_Configurar_Generales* GeneralForm() {
    return V_Configurar->Panel_Generales->findChild<TV_Forma_Configurar_Generales*>();
}

// The UT rows and the sustraendo stored in the file show on the general page, and a save from the
// window keeps them: once it dropped them, and the certificates went back to the program's UT.
TEST_F(ConfigWindow, ASaveFromTheWindowKeepsTheUtTableAndTheSustraendo) {
    const std::string general =
        "generales_General=\r\n"
        "generales_ut000_desde=02/06/2025\r\ngenerales_ut000_valor=43\r\ngenerales_ut000_gaceta=G.O. "
        "43.140\r\n"
        "generales_ut001_desde=16/11/2026\r\ngenerales_ut001_valor=1234.5\r\ngenerales_ut001_gaceta=G.O. "
        "99.999\r\n"
        "generales_sustraendo=mensual\r\n";
    const std::string companies = kThree.substr(kThree.find("empresa000"));
    WriteIni(general + companies);
    Start();
    EXPECT_EQ(GeneralForm()->Rows(), (std::vector<UtRowText>{{"02/06/2025", "43,00", "G.O. 43.140"},
                                                             {"16/11/2026", "1.234,50", "G.O. 99.999"}}));
    EXPECT_EQ(GeneralForm()->Sustraendo->currentText(), "mensual por beneficiario y concepto");
    ASSERT_TRUE(ConfigureAnd([&] {
        Page(0)->nombre->setText("Alfa nueva");
        V_Configurar->Ok->click();
    }));
    std::string expected = companies;
    expected.replace(expected.find("Alfa"), 4, "Alfa nueva");
    EXPECT_EQ(ReadIni(), general + expected);
    EXPECT_TRUE(errors.texts.isEmpty());
}

// Without rows in the file the page shows the program's UT, with the note asking to confirm it, and
// saves none of it. Rows added through the window are checked at OK: a wrong one is named and the
// window shows again with nothing saved; once right they are saved in date order, with the
// sustraendo chosen.
TEST_F(ConfigWindow, UtRowsTypedInTheWindowAreCheckedAtOkAndSavedInDateOrder) {
    WriteIni(kThree);
    Start();
    TV_Forma_Configurar_Generales* page = GeneralForm();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Rows(), (std::vector<UtRowText>{{"02/06/2025", "43,00", "G.O. 43.140"}}));
    EXPECT_TRUE(page->NotaUT->text().startsWith("Confirme cada valor con su Gaceta Oficial"));
    EXPECT_EQ(page->Sustraendo->currentText(), "por pago");
    ASSERT_TRUE(ConfigureAnd([&] { V_Configurar->Ok->click(); }));
    EXPECT_EQ(ReadIni(), kThree);

    auto type = [&](int row, int column, const char* text) {
        page->TablaUT->item(row, column)->setText(text);
    };
    ASSERT_TRUE(
        ConfigureInSteps({[&] {
                              page->AgregarUT->click();
                              ASSERT_EQ(page->TablaUT->rowCount(), 2);
                              EXPECT_EQ(page->TablaUT->currentRow(), 1);
                              type(1, 0, "1/1/2025");
                              type(1, 1, "1.5");
                              page->Sustraendo->setCurrentIndex(1);
                              V_Configurar->Ok->click();
                          },
                          [&] {
                              ASSERT_EQ(errors.texts.size(), 1);
                              EXPECT_TRUE(errors.texts[0].contains("la fila 2 tiene «1.5» como valor"))
                                  << errors.texts[0].toStdString();
                              EXPECT_EQ(ReadIni(), kThree);
                              type(1, 1, "50,00");
                              type(1, 2, "G.O. 1");
                              page->AgregarUT->click();  // a row begun and taken back
                              page->QuitarUT->click();
                              V_Configurar->Ok->click();
                          }}));
    EXPECT_EQ(page->Rows(), (std::vector<UtRowText>{{"01/01/2025", "50,00", "G.O. 1"},
                                                    {"02/06/2025", "43,00", "G.O. 43.140"}}));
    EXPECT_EQ(
        ReadIni(),
        "generales_General=\r\n"
        "generales_ut000_desde=01/01/2025\r\ngenerales_ut000_valor=50\r\ngenerales_ut000_gaceta=G.O. 1\r\n"
        "generales_ut001_desde=02/06/2025\r\ngenerales_ut001_valor=43\r\n"
        "generales_ut001_gaceta=G.O. 43.140\r\n"
        "generales_sustraendo=mensual\r\n" +
            kThree.substr(kThree.find("empresa000")));
    EXPECT_EQ(errors.texts.size(), 1);
}

// A settings file of count companies: codes E0, E1, ..., names "Empresa N", RIFs JN.
std::string ManyCompanies(int count) {
    std::string bytes = "generales_General=g\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        bytes += CompanyPrefix(i) + "_nombre=Empresa " + n + "\r\n" + CompanyPrefix(i) + "_rif=J" + n +
                 "\r\n" + CompanyPrefix(i) + "_codigo=E" + n + "\r\n" + CompanyPrefix(i) + "_direccion=\r\n" +
                 CompanyPrefix(i) + "_telefono=\r\n";
    }
    return bytes;
}

// Building a page form for every company made start-up quadratic; a page is built when first shown
// or asked for, and the rest of the window cannot tell.
TEST_F(ConfigWindow, ManyCompaniesLoadWithoutBuildingTheirPagesAndSaveExactly) {
    const std::string file = ManyCompanies(300);
    WriteIni(file);
    Start();
    auto forms = [this] { return Tabs()->findChildren<TV_Forma_Configurar_Empresa*>().size(); };
    EXPECT_EQ(forms(), 0);
    ASSERT_EQ(Tabs()->count(), 300);
    EXPECT_EQ(Tabs()->tabText(0), "E0");
    EXPECT_EQ(Tabs()->tabText(299), "E299");
    EXPECT_EQ(Tabs()->currentIndex(), 299);
    EXPECT_EQ(SelectorItems().size(), 300);
    EXPECT_EQ(SelectorText(), "E0");
    EXPECT_EQ(V_Configurar->GetCompanyField("rif"), "J0");
    V_Principal->Empresa->setCurrentIndex(150);
    EXPECT_EQ(V_Configurar->GetCompanyField("nombre"), "Empresa 150");
    EXPECT_EQ(forms(), 0);

    ASSERT_TRUE(ConfigureAnd([&] {
        EXPECT_EQ(forms(), 1);  // the page shown
        EXPECT_EQ(Page(299)->nombre->text(), "Empresa 299");
        EXPECT_TRUE(Page(299)->isVisible());
        Tabs()->setCurrentIndex(7);
        Page(7)->rif->setText("J7-nuevo");
        V_Configurar->Ok->click();
    }));
    EXPECT_EQ(forms(), 2);
    std::string expected = file;
    expected.replace(expected.find("_rif=J7\r"), 8, "_rif=J7-nuevo\r");
    EXPECT_EQ(ReadIni(), expected);

    // Another copy changes a company whose page was never built and one whose page was: the next
    // opening shows both, and OK keeps them.
    SaveFromAnotherCopy([](MemorySettingsPages& pages) {
        pages.CompanyPage(7).SetText(kFieldRif, "J7-otra");
        pages.CompanyPage(200).SetText(kFieldRif, "J200-otra");
    });
    const std::string changed = ReadIni();
    ASSERT_TRUE(ConfigureAnd([&] {
        EXPECT_EQ(Page(7)->rif->text(), "J7-otra");
        EXPECT_EQ(Page(200)->rif->text(), "J200-otra");
        V_Configurar->Ok->click();
    }));
    EXPECT_EQ(ReadIni(), changed);
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(ConfigWindow, CompaniesTypedInTheWindowAreSavedExactlyOnOk) {
    WriteIni("generales_General=v=1 \xE9\r\n");
    Start();
    ASSERT_TRUE(ConfigureAnd([&] {
        V_Configurar->AgregarEmpresa->click();
        Page(0)->nombre->setText("Compañía Ñandú, C.A.");
        Type(Page(0)->rif, "J123456789");
        Type(Page(0)->codigo, "CE01");
        V_Configurar->AgregarEmpresa->click();
        Type(Page(1)->nombre, "Otra");
        Type(Page(1)->rif, "V-1");
        Type(Page(1)->codigo, "X2");
        QTest::keyClick(Page(1)->codigo, Qt::Key_Return);
    }));
    const std::string expected =
        "generales_General=v=1 \xE9\r\n"
        "empresa000_nombre=Compa\xF1\xED"
        "a \xD1"
        "and\xFA, C.A.\r\nempresa000_rif=J123456789\r\n"
        "empresa000_codigo=CE01\r\nempresa000_direccion=\r\nempresa000_telefono=\r\n"
        "empresa001_nombre=Otra\r\nempresa001_rif=V-1\r\nempresa001_codigo=X2\r\nempresa001_direccion="
        "\r\nempresa001_telefono=\r\n";
    EXPECT_EQ(ReadIni(), expected);
    EXPECT_TRUE(errors.texts.isEmpty());
    EXPECT_EQ(SelectorItems(), (QStringList{"CE01", "X2"}));
    EXPECT_EQ(SelectorText(), "CE01");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Morvak_Anexo.ini"}));

    // The next run finds them, and saving them unchanged gives the same bytes.
    Restart();
    EXPECT_EQ(SelectorItems(), (QStringList{"CE01", "X2"}));
    EXPECT_EQ(Page(0)->nombre->text(), "Compañía Ñandú, C.A.");
    ASSERT_TRUE(ConfigureAnd([&] { V_Configurar->Ok->click(); }));
    EXPECT_EQ(ReadIni(), expected);
}

TEST_F(ConfigWindow, EnterInAnEditPressesOkAndEscapeCancelsFromAnywhere) {
    WriteIni(kThree);
    Start();
    struct KeyCase {
        const char* where;
        std::function<QWidget*()> target;
        Qt::Key key;
        ModalResult result;
    };
    const std::vector<KeyCase> cases = {
        {"nombre", [&] { return Page(1)->nombre; }, Qt::Key_Return, ModalResult::Ok},
        {"rif", [&] { return Page(1)->rif; }, Qt::Key_Enter, ModalResult::Ok},
        {"codigo", [&] { return Page(1)->codigo; }, Qt::Key_Return, ModalResult::Ok},
        {"nombre", [&] { return Page(1)->nombre; }, Qt::Key_Escape, ModalResult::Cancel},
        {"codigo", [&] { return Page(1)->codigo; }, Qt::Key_Escape, ModalResult::Cancel},
        {"tabs", [&] { return Tabs()->tabBar(); }, Qt::Key_Escape, ModalResult::Cancel},
        {"Agregar", [&] { return V_Configurar->AgregarEmpresa; }, Qt::Key_Escape, ModalResult::Cancel},
        {"Ok", [&] { return V_Configurar->Ok; }, Qt::Key_Escape, ModalResult::Cancel},
        {"window", [&] { return V_Configurar; }, Qt::Key_Escape, ModalResult::Cancel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShowAnd([&] {
                      QWidget* w = c.target();
                      w->setFocus();
                      QTest::keyClick(w, c.key);
                  }),
                  c.result)
            << c.where;
        EXPECT_FALSE(V_Configurar->isVisible()) << c.where;
    }
    EXPECT_EQ(Tabs()->count(), 3);

    // Enter on another button presses that button and leaves the window open.
    EXPECT_EQ(ShowAnd([&] {
                  V_Configurar->AgregarEmpresa->setFocus();
                  QTest::keyClick(V_Configurar->AgregarEmpresa, Qt::Key_Return);
                  EXPECT_TRUE(V_Configurar->isVisible());
                  QTest::keyClick(Page(3)->nombre, Qt::Key_Escape);
              }),
              ModalResult::Cancel);
    EXPECT_EQ(Tabs()->count(), 4);
    EXPECT_EQ(ReadIni(), kThree);  // nothing here saves; saving is Configurar's business
}

TEST_F(ConfigWindow, OkSavesAndRefreshesCancelKeepsTheWindowButSavesNothing) {
    WriteIni(kThree);
    Start();
    V_Principal->Empresa->setCurrentIndex(2);
    ASSERT_TRUE(ConfigureAnd([&] {
        Page(0)->nombre->setText("Alfa cambiada");
        QTest::keyClick(Page(0)->nombre, Qt::Key_Escape);
    }));
    EXPECT_EQ(ReadIni(), kThree);
    EXPECT_EQ(SelectorText(), "C");                       // untouched by a cancel
    EXPECT_EQ(Page(0)->nombre->text(), "Alfa cambiada");  // cancelling undoes nothing
    V_Principal->Empresa->setCurrentIndex(0);
    EXPECT_EQ(V_Configurar->GetCompanyField("nombre"), "Alfa cambiada");  // unsaved, but current

    // The next opening shows the stored values again; OK stores the edit and selects the first.
    V_Principal->Empresa->setCurrentIndex(1);
    ASSERT_TRUE(ConfigureAnd([&] {
        EXPECT_EQ(Page(0)->nombre->text(), "Alfa");
        Page(2)->rif->setText("J3-nuevo");
        V_Configurar->Ok->click();
    }));
    std::string expected = kThree;
    expected.replace(expected.find("J3"), 2, "J3-nuevo");
    EXPECT_EQ(ReadIni(), expected);
    EXPECT_EQ(SelectorItems(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(SelectorText(), "A");
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(ConfigWindow, RemovingTheMiddleOfThreeAndOkRenumbersTheFile) {
    WriteIni(kThree);
    Start();
    ASSERT_TRUE(ConfigureAnd([&] {
        Tabs()->setCurrentIndex(1);
        V_Configurar->EliminarEmpresa->click();
        EXPECT_EQ(Captions(), (QStringList{"A", "C"}));
        EXPECT_EQ(Tabs()->currentIndex(), 1);  // the page that followed
        V_Configurar->Ok->click();
    }));
    EXPECT_EQ(ReadIni(),
              "generales_General=\r\n"
              "empresa000_nombre=Alfa\r\nempresa000_rif=J1\r\nempresa000_codigo=A\r\nempresa000_direccion="
              "\r\nempresa000_telefono=\r\n"
              "empresa001_nombre=Gama\r\nempresa001_rif=J3\r\nempresa001_codigo=C\r\nempresa001_direccion="
              "\r\nempresa001_telefono=\r\n");
    EXPECT_EQ(SelectorItems(), (QStringList{"A", "C"}));
    EXPECT_EQ(SelectorText(), "A");
}

TEST_F(ConfigWindow, RemovingShowsTheFollowingPageOrTheFirstAndLastRemovalLeavesNone) {
    WriteIni(kThree);
    Start();
    ASSERT_EQ(Tabs()->currentIndex(), 2);
    V_Configurar->EliminarEmpresa->click();  // the last one: the first shows
    EXPECT_EQ(Captions(), (QStringList{"A", "B"}));
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    V_Configurar->EliminarEmpresa->click();
    EXPECT_EQ(Captions(), QStringList{"B"});
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    V_Configurar->EliminarEmpresa->click();
    EXPECT_EQ(Tabs()->count(), 0);
    EXPECT_EQ(Tabs()->currentIndex(), -1);
    V_Configurar->EliminarEmpresa->click();
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(ConfigWindow, RemovalThenCancelIsUndoneByTheNextOpeningsReload) {
    WriteIni(kThree);
    Start();
    ASSERT_TRUE(ConfigureAnd([&] {
        Tabs()->setCurrentIndex(0);
        V_Configurar->EliminarEmpresa->click();
        V_Configurar->Cancelar->click();
    }));
    EXPECT_EQ(Captions(), (QStringList{"B", "C"}));  // gone from the window at once
    EXPECT_EQ(ReadIni(), kThree);
    ASSERT_TRUE(ConfigureAnd([&] {
        EXPECT_EQ(Captions(), (QStringList{"A", "B", "C"}));
        EXPECT_EQ(Page(0)->nombre->text(), "Alfa");
        EXPECT_EQ(Page(2)->nombre->text(), "Gama");
        V_Configurar->Cancelar->click();
    }));
}

TEST_F(ConfigWindow, PageAddedThenCancelledIsKeptForTheNextOpeningAndSavedWithOk) {
    WriteIni(kThree);
    Start();
    ASSERT_TRUE(ConfigureAnd([&] {
        V_Configurar->AgregarEmpresa->click();
        EXPECT_EQ(Tabs()->currentIndex(), 3);  // the new page is the active one
        Type(Page(3)->codigo, "N");
        Type(Page(3)->rif, "J4");
        V_Configurar->Cancelar->click();
    }));
    EXPECT_EQ(ReadIni(), kThree);
    EXPECT_EQ(SelectorItems(), (QStringList{"A", "B", "C"}));
    ASSERT_TRUE(ConfigureAnd([&] {
        EXPECT_EQ(Captions(), (QStringList{"A", "B", "C", "N"}));
        EXPECT_EQ(Page(3)->rif->text(), "J4");
        V_Configurar->Ok->click();
    }));
    EXPECT_EQ(ReadIni(), kThree +
                             "empresa003_nombre=\r\nempresa003_rif=J4\r\nempresa003_codigo=N\r\nempresa003_"
                             "direccion=\r\nempresa003_telefono=\r\n");
    EXPECT_EQ(SelectorItems(), (QStringList{"A", "B", "C", "N"}));
}

TEST_F(ConfigWindow, TabCaptionFollowsTheCodeAtEveryKeyReleaseInCodigoOnly) {
    Start();
    V_Configurar->AgregarEmpresa->click();
    TV_Forma_Configurar_Empresa* page = Page(0);
    QTest::keyClick(page->codigo, 'A');
    EXPECT_EQ(Tabs()->tabText(0), "A");
    QTest::keyClick(page->codigo, 'B');
    EXPECT_EQ(Tabs()->tabText(0), "AB");

    // Text put there without a key release leaves the caption, and the other fields never touch it.
    page->codigo->setText("XY");
    EXPECT_EQ(Tabs()->tabText(0), "AB");
    Type(page->nombre, "Nombre");
    Type(page->rif, "J9");
    EXPECT_EQ(Tabs()->tabText(0), "AB");

    // A held key repeats into the field; the caption waits for the real release.
    page->codigo->end(false);
    auto send = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_Z, Qt::NoModifier, "Z", repeat);
        QApplication::sendEvent(page->codigo, &event);
    };
    send(QEvent::KeyPress, false);
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, true);
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, true);
    EXPECT_EQ(page->codigo->text(), "XYZZZ");
    EXPECT_EQ(Tabs()->tabText(0), "AB");
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(Tabs()->tabText(0), "XYZZZ");

    // Clearing with Backspace leaves an empty caption after the release.
    for (int i = 0; i < 5; ++i) QTest::keyClick(page->codigo, Qt::Key_Backspace);
    EXPECT_EQ(page->codigo->text(), "");
    EXPECT_EQ(Tabs()->tabText(0), "");
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(ConfigWindow, CodeChangedWithoutAKeyReleaseReachesTheFileButNotTheCaption) {
    WriteIni(kThree);
    Start();
    V_Principal->Empresa->setCurrentIndex(0);
    ASSERT_TRUE(ConfigureAnd([&] {
        Page(0)->codigo->setText("Z");  // as a paste with the mouse does
        V_Configurar->Ok->click();
    }));
    EXPECT_NE(ReadIni().find("empresa000_codigo=Z\r\n"), std::string::npos);
    EXPECT_EQ(Captions(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(SelectorItems(), (QStringList{"A", "B", "C"}));
    // The company is still found by its old caption, and its field gives the new code.
    EXPECT_EQ(V_Configurar->GetCompanyField("codigo"), "Z");
    Restart();
    EXPECT_EQ(SelectorItems(), (QStringList{"Z", "B", "C"}));
}

TEST_F(ConfigWindow, SelectedCompanyIsTheFirstPageWhoseCaptionEqualsTheSelectorTextExactly) {
    WriteIni(
        "generales_General=\r\n"
        "empresa000_nombre=Primera\r\nempresa000_rif=R1\r\nempresa000_codigo=ab\r\nempresa000_direccion="
        "\r\nempresa000_telefono=\r\n"
        "empresa001_nombre=Segunda\r\nempresa001_rif=R2\r\nempresa001_codigo=ab\r\nempresa001_direccion="
        "\r\nempresa001_telefono=\r\n"
        "empresa002_nombre=Sin "
        "codigo\r\nempresa002_rif=R3\r\nempresa002_codigo=\r\nempresa002_direccion=\r\nempresa002_telefono="
        "\r\n");
    Start();
    EXPECT_EQ(SelectorItems(), (QStringList{"ab", "ab", ""}));  // duplicates and empty included
    EXPECT_EQ(SelectorText(), "ab");
    struct FieldCase {
        std::function<void()> select;
        const char* selection;
        std::string name;
        std::string value;
    };
    QComboBox* selector = V_Principal->Empresa;
    auto item = [&](int i) { return [selector, i] { selector->setCurrentIndex(i); }; };
    auto typed = [&](const char* text) { return [selector, text] { selector->setEditText(text); }; };
    const std::vector<FieldCase> cases = {
        {item(0), "first ab", "rif", "R1"},
        {item(1), "second ab", "rif", "R1"},  // the first page with that code answers
        {item(1), "second ab", "nombre", "Primera"},
        {item(0), "first ab", "codigo", "ab"},
        {item(2), "empty item", "rif", "R3"},
        {typed(""), "empty text", "nombre", "Sin codigo"},
        {typed("AB"), "other case", "rif", ""},
        {typed("ab "), "trailing blank", "rif", ""},
        {typed("zz"), "no code", "rif", ""},
        {item(0), "first ab", "RIF", ""},      // field names in other case are other names
        {item(0), "first ab", "lcodigo", ""},  // labels are no fields
        {item(0), "first ab", "Label1", ""},
        {item(0), "first ab", "", ""},
    };
    for (const auto& c : cases) {
        c.select();
        EXPECT_EQ(V_Configurar->GetCompanyField(c.name), c.value) << c.selection << " / " << c.name;
    }
    selector->setEditText("AB");
    EXPECT_EQ(V_Configurar->FindSelectedCompanyPage(), nullptr);
    selector->setCurrentIndex(1);
    EXPECT_EQ(V_Configurar->FindSelectedCompanyPage(), Tabs()->widget(0));
}

const std::string kFourth =
    "empresa003_nombre=Cuarta\r\nempresa003_rif=J4\r\nempresa003_codigo=AAA\r\nempresa003_direccion="
    "\r\nempresa003_telefono=\r\n";

TEST_F(ConfigWindow, OkAsksBeforeReplacingAFileAnotherCopySavedMeanwhile) {
    const std::string ours = kThree +
                             "empresa003_nombre=\r\nempresa003_rif=\r\nempresa003_codigo=BBB\r\nempresa003_"
                             "direccion=\r\nempresa003_telefono=\r\n";
    // This window adds company BBB; meanwhile the other copy saves its change and this one presses OK.
    auto addBbbWhileAnotherCopySaves = [&](std::function<void(MemorySettingsPages&)> change) {
        return [this, change] {
            V_Configurar->AgregarEmpresa->click();
            Type(Page(3)->codigo, "BBB");
            SaveFromAnotherCopy(change);
            V_Configurar->Ok->click();
        };
    };
    auto addAaa = [](MemorySettingsPages& pages) {
        pages.AppendCompanyPage();
        pages.CompanyPage(3).SetText(kFieldNombre, "Cuarta");
        pages.CompanyPage(3).SetText(kFieldRif, "J4");
        pages.CompanyPage(3).SetText(kFieldCodigo, "AAA");
    };
    MemorySettingsPages onlyA;
    LoadConfigurationText(kThree.substr(0, kThree.find("empresa001")), onlyA);
    const std::string onlyAFile = SaveConfigurationBytes(onlyA);
    auto removeBAndC = [onlyAFile](MemorySettingsPages& pages) {
        pages = MemorySettingsPages();
        LoadConfigurationText(onlyAFile, pages);
    };
    auto cancel = [] { V_Configurar->Cancelar->click(); };
    struct Case {
        const char* choice;
        int answer;
        std::vector<std::function<void()>> steps;
        std::string file;
        QStringList captions;  // the window's afterwards
        QStringList selector;
    };
    const std::vector<Case> cases = {
        {"keep this window's version",
         1,
         {addBbbWhileAnotherCopySaves(addAaa)},
         ours,
         {"A", "B", "C", "BBB"},
         {"A", "B", "C", "BBB"}},
        // The window shows the file again, AAA and nothing of BBB; cancelling there saves nothing.
        {"reload",
         0,
         {addBbbWhileAnotherCopySaves(addAaa), cancel},
         kThree + kFourth,
         {"A", "B", "C", "AAA"},
         {"A", "B", "C"}},
        // Companies the other copy removed leave the window too.
        {"reload after removals",
         0,
         {addBbbWhileAnotherCopySaves(removeBAndC), cancel},
         onlyAFile,
         {"A"},
         {"A", "B", "C"}},
        // Back in the window BBB is still there; cancelling keeps the other copy's file.
        {"back to the window",
         2,
         {addBbbWhileAnotherCopySaves(addAaa), cancel},
         kThree + kFourth,
         {"A", "B", "C", "BBB"},
         {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        WriteIni(kThree);
        Restart();
        questions.texts.clear();
        questions.answer = c.answer;
        EXPECT_TRUE(ConfigureInSteps(c.steps)) << c.choice;
        ASSERT_EQ(questions.texts.size(), 1u) << c.choice;
        EXPECT_NE(questions.texts[0].find("\"" + Utf8Of(SettingsPath()) + "\" cambió"), std::string::npos)
            << questions.texts[0];
        EXPECT_EQ(questions.buttons, (std::vector<std::string>{"Recargar el archivo", "Guardar esta ventana",
                                                               "Volver a la ventana"}));
        EXPECT_EQ(ReadIni(), c.file) << c.choice;
        EXPECT_EQ(Captions(), c.captions) << c.choice;
        EXPECT_EQ(SelectorItems(), c.selector) << c.choice;
        EXPECT_TRUE(errors.texts.isEmpty()) << c.choice;
    }

    // After a reload, OK saves without asking again: the window now holds what the file holds.
    questions.texts.clear();
    ASSERT_TRUE(ConfigureAnd([] { V_Configurar->Ok->click(); }));
    EXPECT_TRUE(questions.texts.empty());
}

// Two copies of the program in two processes over one settings file: the second removes the last
// company and saves while the first has the file loaded; whatever the first does next, its OK must
// not bring the company back without a word.
TEST_F(ConfigWindow, ACompanyRemovedByAnotherRunningCopyDoesNotComeBack) {
    auto another_copy_removes_the_last = [this] {
        QProcess copy;
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QString::fromUtf8(kAnotherCopyOption), QString::fromStdString(Folder())});
        ASSERT_TRUE(copy.waitForFinished(60000));
        ASSERT_EQ(copy.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(copy.exitCode(), 0);
    };
    const std::string two = kThree.substr(0, kThree.find("empresa002"));
    struct Case {
        const char* what;
        std::vector<std::function<void()>> steps;  // at each showing of the configuration window
        int answer;                                // to the question, when one is asked
        bool asked;
    };
    const std::vector<Case> cases = {
        // Opened and closed before: the next opening shows the file as it is now, so OK keeps it.
        {"reopened after the other copy saved",
         {[] { V_Configurar->Cancelar->click(); },
          [&] {
              EXPECT_EQ(Captions(), (QStringList{"A", "B"}));
              V_Configurar->Ok->click();
          }},
         0,
         false},
        // Open while the other copy saved: OK asks, and reloading takes the file as it is.
        {"open while the other copy saved",
         {[&] {
              another_copy_removes_the_last();
              V_Configurar->Ok->click();
          },
          [&] {
              EXPECT_EQ(Captions(), (QStringList{"A", "B"}));
              V_Configurar->Ok->click();
          }},
         0,
         true},
    };
    for (const Case& c : cases) {
        WriteIni(kThree);
        Restart();
        questions.texts.clear();
        questions.answer = c.answer;
        if (!c.asked) {
            // The first showing closes before the other copy saves; the second comes after it.
            ASSERT_TRUE(ConfigureInSteps({c.steps[0]})) << c.what;
            another_copy_removes_the_last();
            ASSERT_EQ(ReadIni(), two) << c.what;
            EXPECT_TRUE(ConfigureInSteps({c.steps[1]})) << c.what;
        } else {
            EXPECT_TRUE(ConfigureInSteps(c.steps)) << c.what;
        }
        EXPECT_EQ(questions.texts.size(), c.asked ? 1u : 0u) << c.what;
        EXPECT_EQ(ReadIni(), two) << c.what;
        EXPECT_EQ(SelectorItems(), (QStringList{"A", "B"})) << c.what;
        EXPECT_TRUE(errors.texts.isEmpty()) << c.what;
    }
}

TEST_F(ConfigWindow, ExportTakesTheRifStoredOnDiskWhenAnotherCopyChangedIt) {
    const std::string target = Utf8Of(SettingsPath().parent_path() / "R.XML");
    SaveDialogDouble dialog(target);
    SetReviewDialogAnswerer([](TV_Revision& review) { review.Guardar->click(); });  // save as it is
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string rif;
    };
    const std::vector<Case> cases = {
        {"changed on disk",
         [&] { SaveFromAnotherCopy([](auto& p) { p.CompanyPage(1).SetText(kFieldRif, "J9"); }); }, "J9"},
        // Unchanged on disk: the window's unsaved value stands, as it always did.
        {"edited in the window", [&] { Page(1)->rif->setText("J2-sin-guardar"); }, "J2-sin-guardar"},
    };
    for (const Case& c : cases) {
        WriteIni(kThree);
        Restart();
        V_Principal->Empresa->setCurrentIndex(1);
        c.change();
        V_Retenciones_ISLR->GenerarArchivoClick();
        std::ifstream in(Utf8Path(target), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_NE(bytes.str().find("RifAgente=\"" + c.rif + "\""), std::string::npos)
            << c.what << bytes.str();
        EXPECT_EQ(SelectorText(), "B") << c.what;
        EXPECT_TRUE(errors.texts.isEmpty()) << c.what;
    }
    SetReviewDialogAnswerer(nullptr);
}

TEST_F(ConfigWindow, ASettingsFileThatCannotBeReadIsReportedAndNeverReplaced) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string reason;
    } cases[] = {
        {"folder",
         [](const fs::path& p) {
             fs::create_directory(p);
             std::ofstream(p / "dentro") << "x";
         },
         "es una carpeta"},
#ifndef _WIN32  // Windows has no FIFOs in folders, and no device can take a file's name
        // Opening a FIFO to read it would wait for a writer for ever.
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "no es un archivo común"},
#endif
    };
    for (const auto& c : cases) {
        fs::remove_all(SettingsPath());
        c.make(SettingsPath());
        errors.texts.clear();
        Restart();
        ASSERT_EQ(errors.texts.size(), 1) << c.what;
        const QString path = QString::fromStdString(Utf8Of(SettingsPath()));
        EXPECT_TRUE(errors.texts[0].contains("\"" + path + "\": " + QString::fromStdString(c.reason)))
            << errors.texts[0].toStdString();
        EXPECT_EQ(Tabs()->count(), 0) << c.what;
        EXPECT_EQ(V_Principal->Empresa->count(), 0) << c.what;

        // "Configurar" says so again and does not open the window, which could only overwrite the file.
        V_Principal->Configurar->click();
        EXPECT_EQ(errors.texts.size(), 2) << c.what;
        EXPECT_FALSE(V_Configurar->isVisible()) << c.what;
        EXPECT_FALSE(fs::is_regular_file(SettingsPath())) << c.what;
    }

    // Readable again, it loads as usual; saving it unchanged asks nothing.
    fs::remove_all(SettingsPath());
    WriteIni(kThree);
    ASSERT_TRUE(ConfigureAnd([] { V_Configurar->Ok->click(); }));
    EXPECT_EQ(Captions(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(ReadIni(), kThree);
    EXPECT_TRUE(questions.texts.empty());
    EXPECT_EQ(errors.texts.size(), 2);
}

// Ways a save can fail, each after the user added company "N" and pressed OK.
struct SaveFailure {
    const char* name;
    const char* nombre;                          // typed into the new company's name
    std::string reason;                          // the error box tells it
    std::function<void(ConfigWindow&)> arrange;  // runs before OK
    std::function<void()> undo;                  // runs after the save
    bool namesPath;
};

void PrintTo(const SaveFailure& failure, std::ostream* out) { *out << failure.name; }

class ConfigWindowSaveFailure : public ConfigWindow, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(ConfigWindowSaveFailure, LeavesTheOldFileWholeReportsItAndKeepsTheWindowsValues) {
    const SaveFailure& failure = GetParam();
    WriteIni(kThree);
    Start();
    V_Principal->Empresa->setCurrentIndex(2);
    // The failure is reported and the window shows again at once, with what the user typed.
    ASSERT_TRUE(ConfigureInSteps({[&] {
                                      V_Configurar->AgregarEmpresa->click();
                                      Type(Page(3)->codigo, "N");
                                      Page(3)->nombre->setText(QString::fromUtf8(failure.nombre));
                                      Page(0)->rif->setText("J1-nuevo");
                                      failure.arrange(*this);
                                      V_Configurar->Ok->click();
                                  },
                                  [&] {
                                      EXPECT_EQ(errors.texts.size(), 1);
                                      EXPECT_EQ(Captions(), (QStringList{"A", "B", "C", "N"}));
                                      EXPECT_EQ(Page(3)->nombre->text(), QString::fromUtf8(failure.nombre));
                                      V_Configurar->Cancelar->click();
                                  }}));
    failure.undo();
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.titles[0], ApplicationTitle());
    EXPECT_TRUE(errors.texts[0].contains(QString::fromStdString(failure.reason)))
        << errors.texts[0].toStdString();
    if (failure.namesPath) {
        EXPECT_TRUE(errors.texts[0].contains(QString::fromStdString(Utf8Of(SettingsPath()))))
            << errors.texts[0].toStdString();
    }
    if (fs::is_regular_file(SettingsPath())) {
        EXPECT_EQ(ReadIni(), kThree);
    }
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Morvak_Anexo.ini"}));  // no temporary file
    EXPECT_EQ(SelectorItems(), (QStringList{"A", "B", "C"}));                  // not refreshed
    EXPECT_EQ(SelectorText(), "C");
    EXPECT_EQ(Captions(), (QStringList{"A", "B", "C", "N"}));
    EXPECT_TRUE(V_Configurar->LastSaveFailed());

    // The next opening shows what the user typed rather than the old file, and OK can then store it;
    // a file that went away meanwhile is first asked about.
    const bool gone = !fs::is_regular_file(SettingsPath());
    if (gone) fs::remove_all(SettingsPath());
    questions.answer = 1;  // keep this window's version
    ASSERT_TRUE(ConfigureAnd([&] {
        EXPECT_EQ(Captions(), (QStringList{"A", "B", "C", "N"}));
        EXPECT_EQ(Page(3)->codigo->text(), "N");
        EXPECT_EQ(Page(0)->rif->text(), "J1-nuevo");
        Page(3)->nombre->setText("Nueva");
        V_Configurar->Ok->click();
    }));
    EXPECT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(questions.texts.size(), gone ? 1u : 0u);
    std::string expected = kThree +
                           "empresa003_nombre=Nueva\r\nempresa003_rif=\r\nempresa003_codigo=N\r\nempresa003_"
                           "direccion=\r\nempresa003_telefono=\r\n";
    expected.replace(expected.find("J1"), 2, "J1-nuevo");
    EXPECT_EQ(ReadIni(), expected);
    EXPECT_EQ(SelectorItems(), (QStringList{"A", "B", "C", "N"}));
    EXPECT_FALSE(V_Configurar->LastSaveFailed());
}

#ifdef _WIN32
// Windows has no file-size limit: the file layer's write fails the same way instead.
std::optional<ScopedFileSystemCalls> sizeLimit;
void LimitFileSize() {
    sizeLimit.emplace(With([](FileSystemCalls& c) {
        c.write = [](int, const void*, size_t) -> ssize_t {
            errno = EFBIG;
            return -1;
        };
    }));
}
#else
std::optional<ScopedFileSizeLimit> sizeLimit;
void LimitFileSize() { sizeLimit.emplace(40); }
#endif

INSTANTIATE_TEST_SUITE_P(
    Saves, ConfigWindowSaveFailure,
    ::testing::Values(
        // A character code page 1252 cannot hold: nothing is written at all.
        SaveFailure{"character", "Empresa 漢", "漢", [](ConfigWindow&) {}, [] {}, false},
        // The disk refuses the bytes part way (a file size limit stands in for a full disk).
        SaveFailure{"write", "Nueva", SystemErrorText(EFBIG), [](ConfigWindow&) { LimitFileSize(); },
                    [] { sizeLimit.reset(); }, true},
        // The name is taken by a folder, so the new file cannot take its place.
        SaveFailure{"rename", "Nueva", SystemErrorText(EISDIR),
                    [](ConfigWindow& test) {
                        fs::remove(test.SettingsPath());
                        fs::create_directory(test.SettingsPath());
                        WriteFile(test.SettingsPath() / "dentro", "x");
                    },
                    [] {}, true}),
    [](const ::testing::TestParamInfo<SaveFailure>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The command-line program has no Qt, so it computes the user's folder itself: it must be the
// folder Qt names for the desktop program, under the names the program gives itself.
TEST(UserSettingsFolder, IsTheFolderQtNamesForTheProgram) {
    NameApplication();
#ifdef _WIN32
    // Qt asks Windows for the local application data folder itself, not the environment (which the
    // tests point elsewhere): with LOCALAPPDATA naming that folder, ours must be Qt's.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ScopedEnvironment variable("LOCALAPPDATA", QDir::toNativeSeparators(local).toStdString().c_str());
    const ConfigurationEnvironment environment = UserConfigurationEnvironment();
    std::string ours = UserSettingsFolder(environment.base, environment.home);
    std::replace(ours.begin(), ours.end(), '\\', '/');
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString() + "/", ours);
    return;
#endif
    struct Case {
        const char* xdg;
        const char* home;
    };
    const std::vector<Case> cases = {
        {"/tmp/cfg", "/home/ana"},   {nullptr, "/home/ana"},      {"", "/home/ana/"},
        {nullptr, "/home//ana/./b"}, {nullptr, "/home/José Año"}, {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
        const QString qt = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/";
        const char* x = getenv("XDG_CONFIG_HOME");
        const char* h = getenv("HOME");
        const std::string ours = UserSettingsFolder(x ? std::optional<std::string_view>(x) : std::nullopt,
                                                    h ? std::optional<std::string_view>(h) : std::nullopt);
        EXPECT_EQ(qt.toStdString(), ours)
            << (c.xdg ? c.xdg : "(sin)") << " | " << (c.home ? c.home : "(sin)");
    }
}

}  // namespace

TEST_F(ConfigWindow, WithoutAWritableProgramFolderTheUsersFolderKeepsTheCompanies) {
    const std::string config = Utf8Of(Root() / "config");
    ScopedEnvironment xdg(kConfigVariable, config.c_str());
    ProgramWhereNothingCanBeWritten();
    Start();
    const std::string userFile = config + "/Morvak/Anexo/Morvak_Anexo.ini";
    EXPECT_EQ(V_Configurar->windowTitle(), "V_Configurar — " + QString::fromStdString(userFile));
    EXPECT_TRUE(ConfigureAnd([&] {
        V_Configurar->AgregarEmpresa->click();
        Page(0)->codigo->setText("CE01");
        V_Configurar->Ok->click();
    }));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    EXPECT_NE(ReadFile(userFile).find("empresa000_codigo=CE01\r\n"), std::string::npos);
    Restart();
    EXPECT_EQ(SelectorItems(), QStringList{"CE01"});
}

namespace {
const std::string kSound =
    "generales_General=\r\nempresa000_nombre=Alfa\r\nempresa000_rif=J308554839\r\nempresa000_codigo="
    "A\r\nempresa000_direccion=\r\nempresa000_telefono=\r\n";
std::string SecondCompany(const std::string& rif, const std::string& code) {
    return kSound + "empresa001_nombre=Beta\r\nempresa001_rif=" + rif + "\r\nempresa001_codigo=" + code +
           "\r\nempresa001_direccion=\r\nempresa001_telefono=\r\n";
}
}  // namespace

// OK over companies that would export wrong asks once, listing them; "Volver" shows the window again
// with what was typed and writes nothing, "Guardar igual" saves as typed, "Corregir RIF y guardar"
// saves the RIFs in the SENIAT's form. Sound companies are saved without a question.
TEST_F(ConfigWindow, OkAsksBeforeSavingCompaniesThatWouldExportWrong) {
    questions.passWith.clear();
    const std::vector<std::string> threeButtons = {"Corregir RIF y guardar", "Guardar igual", "Volver"};
    const std::vector<std::string> twoButtons = {"Guardar igual", "Volver"};
    struct Case {
        const char* what;
        std::string rif, code;  // typed on a second company
        int answer;
        std::vector<std::string> buttons;  // empty: no question
        std::vector<std::string> listed;   // in the question
        std::string file;                  // afterwards
        const char* rifShown;              // on the second page afterwards
    };
    const std::string repeated = "Empresa 2 (código \"A\"): la empresa 1 tiene el mismo código";
    const std::string hyphens = "el RIF \"j-30855483-9\" no tiene la forma del SENIAT";
    const std::vector<Case> cases = {
        {"sound", "V123456789", "B", -1, {}, {}, SecondCompany("V123456789", "B"), "V123456789"},
        {"back to the window",
         "j-30855483-9",
         "A",
         2,
         threeButtons,
         {repeated, hyphens, "se puede escribir J308554839"},
         kSound,
         "j-30855483-9"},
        {"save anyway",
         "j-30855483-9",
         "A",
         1,
         threeButtons,
         {repeated, hyphens},
         SecondCompany("j-30855483-9", "A"),
         "j-30855483-9"},
        {"correct and save",
         "j-30855483-9",
         "A",
         0,
         threeButtons,
         {repeated, hyphens},
         SecondCompany("J308554839", "A"),
         "J308554839"},
        {"nothing to correct",
         "J1",
         "",
         0,
         twoButtons,
         {"Empresa 2: no tiene código", "el RIF \"J1\" no tiene la forma del SENIAT"},
         SecondCompany("J1", ""),
         "J1"},
        {"empty RIF, back", "", "B", 1, twoButtons, {"Empresa 2 (código \"B\"): no tiene RIF"}, kSound, ""},
    };
    for (const Case& c : cases) {
        WriteIni(kSound);
        Restart();
        questions.texts.clear();
        questions.answer = c.answer;
        const bool back = !c.buttons.empty() && c.answer == static_cast<int>(c.buttons.size()) - 1;
        std::vector<std::function<void()>> steps = {[&] {
            V_Configurar->AgregarEmpresa->click();
            Type(Page(1)->nombre, "Beta");
            Type(Page(1)->rif, QString::fromStdString(c.rif));
            Type(Page(1)->codigo, QString::fromStdString(c.code));
            V_Configurar->Ok->click();
        }};
        // Shown again after "Volver": still holding what was typed, with nothing written yet.
        if (back) {
            steps.push_back([&] {
                EXPECT_EQ(Tabs()->count(), 2) << c.what;
                EXPECT_EQ(Page(1)->rif->text().toStdString(), c.rif) << c.what;
                EXPECT_EQ(Page(1)->codigo->text().toStdString(), c.code) << c.what;
                EXPECT_EQ(ReadIni(), kSound) << c.what;
                V_Configurar->Cancelar->click();
            });
        }
        EXPECT_TRUE(ConfigureInSteps(steps)) << c.what;
        if (c.buttons.empty()) {
            EXPECT_TRUE(questions.texts.empty()) << c.what;
        } else {
            ASSERT_EQ(questions.texts.size(), 1u) << c.what;
            EXPECT_EQ(questions.buttons, c.buttons) << c.what;
            for (const std::string& line : c.listed)
                EXPECT_NE(questions.texts[0].find(line), std::string::npos) << c.what << "\n"
                                                                            << questions.texts[0];
        }
        EXPECT_EQ(ReadIni(), c.file) << c.what;
        EXPECT_EQ(Page(1)->rif->text().toStdString(), c.rifShown) << c.what;
        EXPECT_TRUE(errors.texts.isEmpty()) << c.what;
    }
}
