// "Comprobantes…" and "AR-CV del año…" in the withholdings window, through the dialogs' seams.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "common/ByteSink.h"
#include "comprobantes/ui/Comprobantes.h"
#include "configurar/ui/Configurar.h"
#include "configurar/ui/Forma_Configurar_Empresa.h"
#include "iva/ui/Retenciones_IVA.h"
#include "platform/Ask.h"
#include "platform/Clipboard.h"
#include "platform/FolderDialog.h"
#include "platform/Today.h"
#include "retenciones/RelationFile.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tabla/ui/TV_Revision.h"
#include "tests/comprobantes/PdfText.h"
#include "tests/gui/ErrorRecorder.h"
#include "tests/gui/Modal.h"
#include "tests/gui/ProgramFolderTest.h"
#include "tests/gui/QuestionRecorder.h"
#include "tests/gui/SaveDialogDouble.h"

namespace fs = std::filesystem;

namespace {

// The columns the tests share, without a line end: a test adds NombreRetenido when its rows carry
// names, and then its own line end.
const std::string kHeader =
    "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
    "PorcentajeRetencion";

// Each dialog the window would open is answered by a function that reads this fixture's fields
// when it is called. A test can therefore change clipboard, folder or names between two clicks,
// and find in the other fields what was shown or asked.
class CertificatesWindow : public ProgramFolderTest {
  protected:
    // The base goes first because InFolder and SettingsPath need its folder. The settings are
    // written before the windows are created, so that the program starts with its one company
    // already there.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        SetTodayProvider([] { return CalendarDate{2026, 12, 15}; });
        SetClipboardTextProvider([this] { return clipboard; });
        // Pressing Guardar passes the review with its findings left as they are, so a test can see
        // what is refused after the review.
        SetReviewDialogAnswerer([this](TV_Revision& dialog) {
            ++reviews_shown;
            dialog.Guardar->click();
        });
        SetFolderDialogAnswerer([this](QWidget*, const std::string& title,
                                       const std::string& start) -> std::optional<std::string> {
            folder_starts.push_back(start);
            folder_titles.push_back(title);
            return folder;
        });
        SetMissingNamesAnswerer([this](QWidget*, const std::vector<std::string>& rifs) {
            asked_names = rifs;
            return names;
        });
        SetNoticeRecorder([this](QWidget*, const std::string& text) { notices.push_back(text); });
        // The certificates get a subfolder of their own. The settings, the log, the beneficiaries'
        // list and the scratch PDF stay in the program's folder, so Made lists nothing but what
        // was made.
        fs::create_directory(Utf8Path(InFolder("salida")));
        folder = InFolder("salida");
        WriteFile(SettingsPath(),
                  "generales_General=\r\nempresa000_nombre=Distribuidora Morvak, C.A.\r\n"
                  "empresa000_rif=J308554839\r\nempresa000_codigo=DM\r\n"
                  "empresa000_direccion=Av. Urdaneta, Caracas\r\nempresa000_telefono=0212-5551234\r\n");
        CreateProgramWindows();
        w = V_Retenciones_ISLR;
        w->Mes->setEditText("11");
        w->Ano->setEditText("2026");
    }
    // The base destroys the forms first, while the answers are still in place. Then each one is
    // removed, since they capture this fixture or a test's local variables and must not outlive
    // them. The files' dialog is reset here although only the tests set it.
    void TearDown() override {
        ProgramFolderTest::TearDown();
        SetTodayProvider(nullptr);
        SetClipboardTextProvider(nullptr);
        SetReviewDialogAnswerer(nullptr);
        SetFolderDialogAnswerer(nullptr);
        SetFilesDialogAnswerer(nullptr);
        SetMissingNamesAnswerer(nullptr);
        SetNoticeRecorder(nullptr);
    }
    void Paste(const std::string& text) {
        clipboard = text;
        QTest::mouseClick(w->PegarDatos, Qt::LeftButton);
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // folder must hold a path here.
    std::vector<std::string> Made() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Utf8Path(*folder)))
            names.push_back(Utf8Of(e.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string clipboard;
    int reviews_shown = 0;
    // What the folder dialog answers; SetUp points it at salida, and Made lists the same folder.
    std::optional<std::string> folder;
    std::vector<std::string> folder_titles;
    std::vector<std::string> folder_starts;  // where each folder dialog would open
    // What the names' dialog answers. It begins with no value, which stands for a cancelled
    // dialog, so a test whose sheet lacks a name must fill it to get any further.
    std::optional<std::vector<Beneficiary>> names;
    // The RIFs of the last names' dialog, replaced and not added to. A test clears it before a
    // click to show that the dialog did not appear again.
    std::vector<std::string> asked_names;
    std::vector<std::string> notices;
    // Points to the program's global window, so it must be read again whenever the forms are
    // destroyed and created anew.
    TV_Retenciones_ISLR* w = nullptr;
};

TEST_F(CertificatesWindow, TheMonthAsksTheMissingNamesHowAndWhereThenOnceBeforeReplacing) {
    Paste(kHeader +
          "\tNombreRetenido\r\n"
          "V123456781\t101\t101\t05/11/2026\t002\t5000\t3\tJosé Pérez\r\n"
          "G200000003\t102\t102\t06/11/2026\t001\t1000\t3\t\r\n");
    // The status line counts the sustraendo: 150,00 − 107,50 + 30,00.
    EXPECT_NE(w->Estado->text().toStdString().find("Retención: 72,50"), std::string::npos)
        << w->Estado->text().toStdString();
    // Only the second row's name cell is empty, so this is the one RIF that has to be asked. The
    // address comes with it and goes into the beneficiaries' list.
    names = std::vector<Beneficiary>{{"G200000003", "Gobernación de Mérida", "Mérida"}};
    // The agent's address and telephone as the company's page holds them, saved or not, as its RIF.
    TV_Forma_Configurar_Empresa* company =
        V_Configurar->Empresas->widget(0)->findChild<TV_Forma_Configurar_Empresa*>();
    ASSERT_NE(company, nullptr);
    company->direccion->setText("Av. Urdaneta, Caracas");
    company->telefono->setText("0212-5551234");
    QuestionRecorder questions;
    questions.answer = 0;  // one per beneficiary
    ErrorRecorder errors;
    // The names come first: nothing else was asked when the names' dialog showed.
    SetMissingNamesAnswerer([&](QWidget*, const std::vector<std::string>& rifs) {
        asked_names = rifs;
        EXPECT_TRUE(questions.texts.empty());
        EXPECT_TRUE(folder_titles.empty());
        return names;
    });
    QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join(" ").toStdString();
    ASSERT_EQ(questions.texts.size(), 1u);
    EXPECT_EQ(questions.buttons,
              (std::vector<std::string>{"Uno por beneficiario", "Uno por retención", "Cancelar"}));
    EXPECT_EQ(folder_titles, std::vector<std::string>{"Carpeta para los comprobantes"});
    EXPECT_EQ(asked_names, std::vector<std::string>{"G200000003"});
    // Two certificates and one file for them all, which bears the agent's RIF. That one sorts
    // first because S comes before the underscore. A certificate's number is the year and month
    // followed by eight digits: 202611 and 00000001.
    EXPECT_EQ(Made(), (std::vector<std::string>{"COMPROBANTES_202611_J308554839.pdf",
                                                "COMPROBANTE_202611_20261100000001_V123456781.pdf",
                                                "COMPROBANTE_202611_20261100000002_G200000003.pdf"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("2 comprobantes (2 nuevos, 0 cambiados)"), std::string::npos) << notices[0];
    // PdfText needs a file to work with; it is put outside salida so that Made does not count it.
    const std::string certificate =
        PdfText(ReadFile(InFolder("salida/COMPROBANTE_202611_20261100000001_V123456781.pdf")),
                InFolder("scratch.pdf"));
    EXPECT_NE(certificate.find("Av. Urdaneta, Caracas"), std::string::npos) << certificate;
    EXPECT_NE(certificate.find("0212-5551234"), std::string::npos) << certificate;
    const std::string known = ReadFile(InFolder("Morvak_Anexo_Beneficiarios.csv"));
    // Both ways of learning a name end in the same list: G200000003 from the dialog, with its
    // address, and V123456781 from the sheet, with the address left empty. This is why the next
    // click asks for no names.
    EXPECT_NE(known.find("G200000003;Gobernación de Mérida;Mérida"), std::string::npos) << known;
    EXPECT_NE(known.find("V123456781;José Pérez;"), std::string::npos) << known;

    // Again: the names are known, and the files there are replaced only after one question.
    const std::string log = ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv"));
    // Cleared so that what is found after the second click comes from that click alone. The
    // notices are not cleared, hence two of them at the end.
    asked_names.clear();
    questions.texts.clear();
    questions.answer = 0;
    QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
    EXPECT_TRUE(asked_names.empty());
    // The first question is again how to make them and the second is about replacing: two
    // certificates and the file of them all make the 3. The answer 0 serves for both. The log
    // stays the same to the byte because the certificates keep their numbers.
    ASSERT_EQ(questions.texts.size(), 2u);
    EXPECT_NE(questions.texts[1].find("Ya existen 3"), std::string::npos) << questions.texts[1];
    EXPECT_EQ(ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv")), log);
    EXPECT_EQ(notices.size(), 2u);
}

// The month made one per beneficiary, then asked one per withholding: one question before any number,
// Cancelar makes nothing, keeping makes the month again one per beneficiary, annulling makes the new
// ones and the log says which they replace.
TEST_F(CertificatesWindow, TheOtherWayAsksWhetherToAnnulOrKeepTheEarlierCertificates) {
    // Two withholdings of one beneficiary, so the two ways of making them differ: one certificate
    // or two. The second name cell is empty, and names has no value, so a names' dialog here would
    // count as cancelled; the name in the first row has to serve for both.
    Paste(kHeader +
          "\tNombreRetenido\r\n"
          "V123456781\t101\t101\t05/11/2026\t002\t5000\t3\tJosé Pérez\r\n"
          "V123456781\t103\t103\t09/11/2026\t002\t5000\t3\t\r\n");
    QuestionRecorder questions;
    questions.answer = 0;  // one per beneficiary
    ErrorRecorder errors;
    QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
    const std::string log = ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv"));
    // The files and the log after the first making are what the runs below are compared with.
    const std::vector<std::string> first = Made();

    // The order matters: the runs that must leave the log and the files alone come first, and the
    // one that annuls comes last because it changes both. The 85,00 is twice 42,50, each being 3 %
    // of 5000 less the sustraendo of 107,50.
    const struct {
        const char* what;
        std::vector<int> answers;  // one per withholding, then the question, then replacing files
        bool annulled;
        std::string notice;
    } runs[] = {
        {"Cancelar", {1, 2}, false, ""},
        {"Conservar los anteriores", {1, 1, 0}, false, "1 comprobante (0 nuevos, 0 cambiados)"},
        {"Anular y sustituir",
         {1, 0, 0},
         true,
         "2 comprobantes (2 nuevos, 0 cambiados) en " + *folder +
             " · Retención: 85,00 · Anulados y sustituidos: N° 20261100000001 de V-12345678-1."},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        questions.texts.clear();
        // The recorder takes these one by one. In the first run, 1 picks one per withholding and 2
        // is the third button, Cancelar; in the last, the 1 is followed by 0 to annul and 0 to
        // replace files.
        questions.answers = run.answers;
        notices.clear();
        QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join(" ").toStdString();
        ASSERT_GE(questions.texts.size(), 2u);
        EXPECT_EQ(
            questions.texts[1],
            "Estas retenciones ya están en el comprobante N° 20261100000001 de V-12345678-1, hecho uno "
            "por beneficiario.\n\n«Anular y sustituir» los anula en el registro y hace los nuevos uno "
            "por retención, cada uno diciendo a cuál sustituye. «Conservar los anteriores» los conserva "
            "y hace el mes otra vez uno por beneficiario, con sus mismos números.");
        // Fewer questions than expected would leave answers behind. Any further question would be
        // answered with 0, the value answer still holds.
        EXPECT_TRUE(questions.answers.empty());
        if (run.notice.empty()) {
            EXPECT_TRUE(notices.empty());
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].find(run.notice), std::string::npos) << notices[0];
        }
        const std::string now = ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv"));
        // The log changes in the annulling run and in no other; keeping the earlier certificates
        // writes nothing new to it.
        EXPECT_EQ(now == log, !run.annulled);
        if (!run.annulled) {
            EXPECT_EQ(Made(), first);
        }
    }
    // The annulled line keeps both documents, 101 and 103, and their total, and names the two
    // numbers that take its place. Number 1 is not given out again: the new ones are 2 and 3.
    EXPECT_NE(
        ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv"))
            .find(";V123456781;101 103;85,00;ANULADO, sustituido por 20261100000002 20261100000003\r\n"),
        std::string::npos);
    const std::string replacing =
        PdfText(ReadFile(InFolder("salida/COMPROBANTE_202611_20261100000002_V123456781.pdf")),
                InFolder("scratch.pdf"));
    // The date is the one SetTodayProvider gives, the day the first certificate was made, and not
    // a date of the November operations.
    EXPECT_NE(replacing.find("Sustituye al comprobante N° 20261100000001 del 15/12/2026."), std::string::npos)
        << replacing;
}

// The agent's address and telephone are printed on every certificate: without them, a question first.
TEST_F(CertificatesWindow, AnAgentWithoutAddressOrTelephoneIsAskedAboutFirst) {
    // The name is in the sheet, so no names' dialog comes between the click and the question about
    // the agent.
    Paste(kHeader + "\tNombreRetenido\r\nV123456781\t101\t101\t05/11/2026\t002\t5000\t3\tJosé Pérez\r\n");
    TV_Forma_Configurar_Empresa* company =
        V_Configurar->Empresas->widget(0)->findChild<TV_Forma_Configurar_Empresa*>();
    ASSERT_NE(company, nullptr);
    // The text is matched as the beginning of the question, so the first case carries the wording
    // in full and the others stop after the part that changes: la llevan, lo llevan or los llevan,
    // according to what is missing.
    struct Case {
        const char *address, *phone, *text;
    } cases[] = {
        {"", "0212-5551234",
         "DM no tiene dirección fiscal en la configuración; los comprobantes la llevan y saldrán con «—» en "
         "su lugar. Escríbala en «Configurar» para que los comprobantes estén completos."},
        {"Av. Urdaneta, Caracas", "", "DM no tiene teléfono en la configuración; los comprobantes lo llevan"},
        {"", "", "DM no tiene dirección fiscal ni teléfono en la configuración; los comprobantes los llevan"},
    };
    for (const Case& c : cases) {
        company->direccion->setText(QString::fromUtf8(c.address));
        company->telefono->setText(QString::fromUtf8(c.phone));
        // A new recorder for each case starts with no texts and answers with the last button. It
        // is gone at the end of the turn, before the next one is made.
        QuestionRecorder questions;  // Cancelar
        QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
        ASSERT_EQ(questions.texts.size(), 1u) << c.text;
        // rfind with position 0 can match only at the very start, so this asks whether the
        // question begins with the text.
        EXPECT_EQ(questions.texts[0].rfind(c.text, 0), 0u) << questions.texts[0];
        EXPECT_EQ(questions.buttons, (std::vector<std::string>{"Hacer igual", "Cancelar"}));
        EXPECT_TRUE(folder_titles.empty());
    }
    // Made after the loop's recorders are gone: a recorder's destructor removes whatever answerer
    // is set, so one ending later would silence this one. The address and the telephone are still
    // both empty from the last case.
    QuestionRecorder questions;
    questions.answer = 0;  // "Hacer igual", then one per beneficiary
    QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
    EXPECT_EQ(questions.texts.size(), 2u);
    // The one certificate and the file of them all.
    EXPECT_EQ(Made().size(), 2u);
}

TEST_F(CertificatesWindow, CancellingAnyStepMakesNothing) {
    // The sheet has no NombreRetenido column at all, so the name of its only RIF has to be asked.
    // names is left without a value, which stands for cancelling that dialog.
    Paste(kHeader + "\r\nG200000003\t102\t102\t06/11/2026\t001\t1000\t3\r\n");
    QuestionRecorder questions;  // the last button: Cancelar
    QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
    EXPECT_TRUE(folder_titles.empty());
    questions.answer = 1;  // one per withholding, but the names are not given
    QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
    EXPECT_EQ(asked_names, std::vector<std::string>{"G200000003"});
    EXPECT_TRUE(Made().empty());
    // The log must not exist either: a step given up leaves no number written down as used.
    EXPECT_FALSE(fs::exists(Utf8Path(InFolder("Morvak_Anexo_Comprobantes.csv"))));
    EXPECT_TRUE(notices.empty());
}

// "Guardar así" may save a relation with errors; the certificates are refused, before any question.
TEST_F(CertificatesWindow, ReviewErrorsMakeNothingEvenWhenTheReviewIsPassedAsItIs) {
    // NumeroControl is empty and CodigoConcepto holds a word, and the message below counts two
    // errors.
    Paste(kHeader + "\tNombreRetenido\r\nV123456781\t101\t\t05/11/2026\tñandú\t5000\t3\tJosé Pérez\r\n");
    QuestionRecorder questions;
    // With 0, any question would be agreed to. If nothing is made, it is because the program
    // refused and not because an answer cancelled.
    questions.answer = 0;
    ErrorRecorder errors;
    QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
    // The review did appear and Guardar was pressed in it, yet the errors still stop the
    // certificates.
    EXPECT_EQ(reviews_shown, 1);
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.texts[0].toStdString(),
              "La revisión halló 2 errores: los comprobantes no se hacen mientras la tabla tenga errores. "
              "Corríjalos (con «Aplicar correcciones» en la revisión, o en la tabla) y pulse «Comprobantes…» "
              "otra vez.");
    EXPECT_TRUE(questions.texts.empty());
    EXPECT_TRUE(folder_titles.empty());
    EXPECT_TRUE(Made().empty());
    EXPECT_FALSE(fs::exists(Utf8Path(InFolder("Morvak_Anexo_Comprobantes.csv"))));
}

TEST_F(CertificatesWindow, TheYearNamesTheMissingMonthsBeforeMakingTheStatements) {
    std::vector<std::string> files;
    // January and March are written by the program's own WriteRelation, so the dialog hands over
    // real relation files, with February left out between them.
    for (const char* month : {"01", "03"}) {
        WithholdingsTable table;
        table.PasteText(kHeader + "\tNombreRetenido\nV123456781\t1\t1\t10/" + month +
                        "/2026\t002\t5000\t3\tJosé\n");
        const std::string path = InFolder(std::string("2026") + month + ".xml");
        StringSink sink;
        WriteRelation(table, "J308554839", "2026", month, sink);
        WriteFile(path, sink.text);
        files.push_back(path);
    }
    SetFilesDialogAnswerer([&](QWidget*, const std::string&, const std::string&) { return files; });
    // Filled so that a names' dialog, should it appear, does not count as cancelled.
    names = std::vector<Beneficiary>{{"V123456781", "José Pérez", ""}};
    QuestionRecorder questions;  // Cancelar: nothing is made
    QTest::mouseClick(w->Arcv, Qt::LeftButton);
    ASSERT_EQ(questions.texts.size(), 1u);
    // The list goes from febrero straight to abril: March has its file and must not be named, and
    // January, which has one too, is not there either.
    EXPECT_NE(questions.texts[0].find("no tienen estos meses: febrero, abril"), std::string::npos)
        << questions.texts[0];
    EXPECT_TRUE(Made().empty());
    questions.answer = 0;
    QTest::mouseClick(w->Arcv, Qt::LeftButton);
    EXPECT_EQ(Made(),
              (std::vector<std::string>{"ARCV_2026_V123456781.pdf", "ARCV_TODOS_2026_J308554839.pdf"}));
    // One notice for two clicks: the cancelled one gave none.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("1 comprobante AR-CV de 2026"), std::string::npos) << notices[0];
}

// "Comprobantes…" in the IVA window, through the same dialogs' seams.
class IvaCertificatesWindow : public CertificatesWindow {
  protected:
    // The base creates the windows, so the IVA window can be reached only after it. Index 1 of
    // Quincena is the second fortnight, which shows as Q2 in the files' names.
    void SetUp() override {
        CertificatesWindow::SetUp();
        iva = V_Retenciones_IVA;
        iva->Mes->setEditText("11");
        iva->Ano->setEditText("2026");
        iva->Quincena->setCurrentIndex(1);
    }
    // Uses the same clipboard field as Paste, since the system clipboard is replaced for the whole
    // program and not for one window.
    void PasteIva(const std::string& text) {
        clipboard = text;
        QTest::mouseClick(iva->PegarDatos, Qt::LeftButton);
    }
    TV_Retenciones_IVA* iva = nullptr;
};

// The fixture's sheet with its NumeroComprobante cells (the last column) emptied, and J300000010's
// name left out.
std::string IvaSheetWithoutNumbers() {
    // Goes through the sheet line by line, stepping over the two characters of each line end. The
    // fixture's last line must have one too: without it, find gives npos, npos + 2 wraps round to
    // 1 and the loop starts again.
    const std::string sheet = ReadFixture("iva_quincena.txt");
    std::string out;
    for (std::size_t at = 0, end; at < sheet.size(); at = end + 2) {
        end = sheet.find("\r\n", at);
        std::string line = sheet.substr(at, end - at);
        // Cuts after the last tab and keeps the tab, so the row still has its last cell, now
        // empty. The header, at position 0, keeps its column name.
        if (at > 0) line.erase(line.rfind('\t') + 1);
        // The tabs on both sides make sure that the whole cell is the name. Only the text between
        // them goes, so the later columns stay in place.
        if (const std::size_t name = line.find("\tDistribuidora Andina\t"); name != std::string::npos)
            line.erase(name + 1, std::string("Distribuidora Andina").size());
        out += line + "\r\n";
    }
    return out;
}

TEST_F(IvaCertificatesWindow, TheFortnightsCertificatesNumberTheSheetForTheTxt) {
    PasteIva(IvaSheetWithoutNumbers());
    // The only supplier whose name the helper took out of the sheet; the others keep theirs and
    // are not asked.
    names = std::vector<Beneficiary>{{"J300000010", "Distribuidora Andina", "Mérida"}};
    QuestionRecorder questions;
    questions.answer = 0;  // one per supplier
    ErrorRecorder errors;
    QTest::mouseClick(iva->Comprobantes, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join(" ").toStdString();
    ASSERT_EQ(questions.texts.size(), 1u);
    EXPECT_NE(questions.texts[0].find("2.ª quincena de Noviembre 2026"), std::string::npos)
        << questions.texts[0];
    EXPECT_EQ(questions.buttons,
              (std::vector<std::string>{"Uno por proveedor", "Uno por documento", "Cancelar"}));
    EXPECT_EQ(folder_titles, std::vector<std::string>{"Carpeta para los comprobantes de IVA"});
    EXPECT_EQ(asked_names, std::vector<std::string>{"J300000010"});
    EXPECT_EQ(Made(), (std::vector<std::string>{"COMPROBANTES_IVA_202611Q2_J308554839.pdf",
                                                "COMPROBANTE_IVA_202611Q2_20261100000001_V114702834.pdf",
                                                "COMPROBANTE_IVA_202611Q2_20261100000002_J300000010.pdf"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("2 comprobantes de IVA (2 nuevos, 0 cambiados)"), std::string::npos)
        << notices[0];
    // The numbers are in the sheet now, and the TXT is the fixture's, byte for byte.
    EXPECT_EQ(iva->Table().Cell(12, 2), "20261100000002");
    // Cell takes the column first and then the row. Column 12 is NumeroComprobante and row 0 is
    // the header.
    EXPECT_EQ(iva->Table().Cell(12, 4), "20261100000001");
    SaveDialogDouble dialog(InFolder("iva.txt"));
    QTest::mouseClick(iva->GenerarArchivo, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join(" ").toStdString();
    // The sheet was pasted without numbers, so the TXT can equal the fixture only if the
    // certificates' numbers were written back to the right rows.
    EXPECT_EQ(ReadFile(InFolder("iva.txt")), ReadFixture("iva_quincena_J308554839_202611_Q2.txt"));

    // Again: the same numbers, the files replaced after one question, nothing new in the log.
    const std::string log = ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv"));
    // answer is still 0, which serves again for one per supplier and for replacing the three
    // files.
    asked_names.clear();
    questions.texts.clear();
    QTest::mouseClick(iva->Comprobantes, Qt::LeftButton);
    EXPECT_TRUE(asked_names.empty());
    ASSERT_EQ(questions.texts.size(), 2u);
    EXPECT_NE(questions.texts[1].find("Ya existen 3"), std::string::npos) << questions.texts[1];
    EXPECT_EQ(ReadFile(InFolder("Morvak_Anexo_Comprobantes.csv")), log);
    EXPECT_NE(notices.back().find("(0 nuevos, 0 cambiados)"), std::string::npos) << notices.back();

    // The sheet pasted again without its numbers and made one per document: the supplier's certificate
    // made per supplier is annulled and replaced, and the rows get the new numbers.
    PasteIva(IvaSheetWithoutNumbers());
    // notices is not cleared, so from here on the checks read its last entry.
    questions.texts.clear();
    questions.answers = {1, 0, 0};  // one per document, Anular y sustituir, replace the printing file
    QTest::mouseClick(iva->Comprobantes, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join(" ").toStdString();
    ASSERT_EQ(questions.texts.size(), 3u);
    // Only the certificate of V-11470283-4 is in question. The other supplier has a single
    // document, so one per document gives it the same certificate, which keeps its number.
    EXPECT_NE(questions.texts[1].find("en el comprobante N° 20261100000001 de V-11470283-4, hecho uno por "
                                      "proveedor"),
              std::string::npos)
        << questions.texts[1];
    EXPECT_NE(questions.texts[1].find("hace la quincena otra vez uno por proveedor"), std::string::npos)
        << questions.texts[1];
    EXPECT_NE(notices.back().find("Anulados y sustituidos: N° 20261100000001 de V-11470283-4"),
              std::string::npos)
        << notices.back();
    // The numbers now in the sheet, from row 1 on. The annulled one is in no row; 20261100000002
    // stays in the two rows of its document, and the new certificates count on from there.
    std::vector<std::string> numbers;
    for (int row = 1; row < iva->Table().RowCount(); ++row) numbers.emplace_back(iva->Table().Cell(12, row));
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "20261100000001"), 0);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "20261100000002"), 2);  // F-77's two rates
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "20261100000005"), 1);
}

TEST_F(IvaCertificatesWindow, AnErrorOrACancelMakesNothing) {
    std::string sheet = IvaSheetWithoutNumbers();
    // 10 is the length of the date. Only the first one found is moved to December, which is enough
    // for the review to find an error.
    sheet.replace(sheet.find("16/11/2026"), 10, "16/12/2026");  // after the fortnight's end
    PasteIva(sheet);
    QuestionRecorder questions;
    questions.answer = 0;
    ErrorRecorder errors;
    QTest::mouseClick(iva->Comprobantes, Qt::LeftButton);  // the review dialog: kept as it is
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts[0].contains("La revisión halló errores")) << errors.texts[0].toStdString();
    EXPECT_TRUE(questions.texts.empty());

    // A good sheet replaces the wrong one, so from here on the review has no error to stop at and
    // what ends the work is a cancelled step.
    PasteIva(IvaSheetWithoutNumbers());
    questions.answer = -1;  // Cancelar
    QTest::mouseClick(iva->Comprobantes, Qt::LeftButton);
    EXPECT_TRUE(folder_titles.empty());
    questions.answer = 0;
    names.reset();  // the missing name not given
    QTest::mouseClick(iva->Comprobantes, Qt::LeftButton);
    EXPECT_EQ(asked_names, std::vector<std::string>{"J300000010"});
    EXPECT_TRUE(Made().empty());
    EXPECT_FALSE(fs::exists(Utf8Path(InFolder("Morvak_Anexo_Comprobantes.csv"))));
    // The sheet gets its numbers only when the certificates are made; a cancelled attempt leaves
    // the cell empty.
    EXPECT_EQ(iva->Table().Cell(12, 1), "");
    // Still the one error of the wrong sheet: cancelling is not reported as an error.
    EXPECT_EQ(errors.texts.size(), 1);
}

// Each folder dialog opens where its kind of papers last went, also after a restart; a kind with none
// yet opens where the last papers went.
TEST_F(CertificatesWindow, FolderDialogsOpenWhereTheirKindLastWentAlsoAfterARestart) {
    const std::string sheet =
        kHeader + "\tNombreRetenido\r\nV123456781\t101\t101\t05/11/2026\t002\t5000\t3\tJosé\r\n";
    Paste(sheet);
    QuestionRecorder questions;
    questions.answer = 0;
    QTest::mouseClick(w->Comprobantes, Qt::LeftButton);
    // Nothing is remembered yet, so the dialog gets no folder to start from.
    ASSERT_EQ(folder_starts, std::vector<std::string>{""});
    // The program ends and starts again.
    DestroyForms();
    // The new windows begin without the sheet or the period, so both are given again and w is read
    // anew, the old window being gone. The files and the remembered folders outlive the forms.
    CreateProgramWindows();
    w = V_Retenciones_ISLR;
    w->Mes->setEditText("11");
    w->Ano->setEditText("2026");
    Paste(sheet);
    QTest::mouseClick(w->Comprobantes, Qt::LeftButton);  // the files there are replaced: answer 0
    ASSERT_EQ(folder_starts.size(), 2u);
    EXPECT_EQ(folder_starts[1], *folder);
    // A text no folder could have, to tell a dialog that was never shown from one shown with an
    // empty start.
    std::string files_start = "<no se mostró>";
    SetFilesDialogAnswerer([&](QWidget*, const std::string&, const std::string& start) {
        files_start = start;
        return std::vector<std::string>{};
    });
    QTest::mouseClick(w->Arcv, Qt::LeftButton);
    // No AR-CV has been made yet, so its dialog opens in the folder where the certificates went.
    EXPECT_EQ(files_start, *folder);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join(" ").toStdString();
}

// A relation the review finds errors in makes no AR-CV, as on the command line.
TEST_F(CertificatesWindow, TheYearIsRefusedWhenARelationHasErrors) {
    // The January relation is made as the program saves it, and the March one is plain text with
    // tabs. The message names only the second, so one bad file is enough to stop the whole year.
    WithholdingsTable table;
    table.PasteText(kHeader + "\tNombreRetenido\nV123456781\t1\t1\t10/01/2026\t002\t5000\t3\tJosé\n");
    StringSink sink;
    WriteRelation(table, "J308554839", "2026", "01", sink);
    WriteFile(InFolder("202601.xml"), sink.text);
    WriteFile(InFolder("marzo.txt"), kHeader + "\nV123456781\t2\t00-000002\t10/03/2026\t002\t5000\t3\n");
    SetFilesDialogAnswerer([&](QWidget*, const std::string&, const std::string&) {
        return std::vector<std::string>{InFolder("202601.xml"), InFolder("marzo.txt")};
    });
    QuestionRecorder questions;
    // Would agree to any question, so the empty lists below mean that none was asked.
    questions.answer = 0;
    ErrorRecorder errors;
    QTest::mouseClick(w->Arcv, Qt::LeftButton);
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.texts[0].toStdString(),
              "La revisión halló errores en \"marzo.txt\" (1 error): los AR-CV no se hacen mientras las "
              "relaciones tengan errores. Ábralas con «Abrir archivo…», corríjalas y guárdelas otra vez.");
    EXPECT_TRUE(questions.texts.empty());
    EXPECT_TRUE(folder_titles.empty());
    EXPECT_TRUE(Made().empty());
}

TEST(NamesDialog, GivesWhatWasTypedWithTheRifsPlain) {
    // The dialog is filled and read without being shown. Column 0 is the RIF, written with dashes
    // and not editable, column 1 the name and column 2 the address.
    TV_Nombres_Beneficiarios dialog;
    dialog.Fill({"V123456781", "G200000003"});
    EXPECT_EQ(dialog.Nombres->item(0, 0)->text().toStdString(), "V-12345678-1");
    EXPECT_FALSE(dialog.Nombres->item(0, 0)->flags() & Qt::ItemIsEditable);
    dialog.Nombres->item(0, 1)->setText("  José  ");
    dialog.Nombres->item(1, 2)->setText("Mérida");
    const std::vector<Beneficiary> typed = dialog.Typed();
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0].rif, "V123456781");
    // The spaces around the name are dropped. The second row has an address and no name, and it is
    // still returned: leaving out a name does not leave out the row.
    EXPECT_EQ(typed[0].name, "José");
    EXPECT_EQ(typed[1].name, "");
    EXPECT_EQ(typed[1].address, "Mérida");
}

// By keys alone: the keyboard starts in the first name, Enter goes to the next empty one (past those
// written) and, with none left, accepts; Tab leaves the table for the buttons, keeping what was typed.
TEST(NamesDialog, IsWalkedByKeys) {
    TV_Nombres_Beneficiarios dialog;
    FinishForm(&dialog);
    dialog.Fill({"V123456781", "G200000003", "J300000010"});
    // The middle row has its name from the start, so Enter has one to pass over on its way from
    // the first row to the third.
    dialog.Nombres->item(1, 1)->setText("Ya escrito");
    // The focus is often on an inner widget, such as a cell's editor, with no name or one of Qt's
    // own beginning with qt_. Going up through the parents gives the control as the form names it.
    auto focus_name = [] {
        QWidget* w = QApplication::focusWidget();
        if (!w) return std::string("<nada>");
        while (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) {
            if (!w->parentWidget()) break;
            w = w->parentWidget();
        }
        return w->objectName().toStdString();
    };
    auto key = [&dialog](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        // An editor hands its text over once its key is done: waited for, up to a second, since a
        // loaded machine may take longer than a few milliseconds.
        QTest::qWait(5);
        // The focus being inside the table but not on the table itself means that a cell's editor
        // is still open.
        auto editing = [&dialog] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus != dialog.Nombres && dialog.Nombres->isAncestorOf(focus);
        };
        for (int i = 0; i < 200 && editing(); ++i) QTest::qWait(5);
        QTest::qWait(5);  // and what its closing set off
    };
    // The focus is looked up for each letter because the first one opens the cell's editor, which
    // takes the focus, and the rest must go there. Only plain letters can be sent this way, hence
    // Jose without its accent.
    auto type = [](const char* text) {
        for (; *text; ++text) QTest::keyClick(QApplication::focusWidget(), *text);
    };
    // The keys are sent while the dialog is open as a modal one; the result is what it closed
    // with.
    const std::optional<ModalResult> result = ShowModalAnd(&dialog, [&] {
        EXPECT_EQ(focus_name(), "Nombres");
        EXPECT_EQ(dialog.Nombres->currentRow(), 0);
        EXPECT_EQ(dialog.Nombres->currentColumn(), 1);
        type("Jose");
        key(Qt::Key_Return);
        EXPECT_EQ(dialog.Nombres->item(0, 1)->text(), "Jose");
        EXPECT_EQ(focus_name(), "Nombres");
        EXPECT_EQ(dialog.Nombres->currentRow(), 2);  // the second row has its name
        type("Gob");
        // Tab ends the editing and keeps Gob, then goes to the button and not to the next cell,
        // which would hold the keyboard inside the table.
        key(Qt::Key_Tab);
        EXPECT_EQ(dialog.Nombres->item(2, 1)->text(), "Gob");
        EXPECT_EQ(focus_name(), "Aceptar");
        key(Qt::Key_Backtab);
        EXPECT_EQ(focus_name(), "Nombres");
        // The three rows now have names, so Enter finds nowhere to go and closes the dialog with
        // Ok, without the button having been reached.
        key(Qt::Key_Return);  // no empty name left: Aceptar
    });
    EXPECT_EQ(result, ModalResult::Ok);
    const std::vector<Beneficiary> typed = dialog.Typed();
    ASSERT_EQ(typed.size(), 3u);
    EXPECT_EQ(typed[0].name, "Jose");
    EXPECT_EQ(typed[1].name, "Ya escrito");
    EXPECT_EQ(typed[2].name, "Gob");
}

}  // namespace
