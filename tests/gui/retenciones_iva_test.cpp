/*
 * Drives the IVA withholdings window as a user would: a sheet comes in by button, by Ctrl+V or
 * from a file, is reviewed and corrected, and goes out as the fortnight's tab-separated TXT. The
 * fixture puts functions in place of the date, the clipboard, the review dialog and the question
 * box, so that none of them waits for a person. SetUp() installs them and Start() then writes the
 * settings and builds the windows. A test sets the fixture's answers, presses buttons and reads
 * the grid, the table, the status line, the recorded questions and the saved file.
 */
#include "iva/ui/Retenciones_IVA.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "files/AtomicFile.h"
#include "iva/IvaColumns.h"
#include "platform/Clipboard.h"
#include "platform/OpenDialog.h"
#include "platform/Question.h"
#include "platform/Today.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tabla/ui/TV_Revision.h"
#include "tests/TestFiles.h"
#include "tests/gui/FocusChain.h"
#include "tests/gui/Modal.h"
#include "tests/gui/ProgramFolderTest.h"
#include "tests/gui/SaveDialogDouble.h"

namespace {

// The whole program as start-up builds it, with one company (RIF J308554839) in its settings file.
class IvaWindow : public ProgramFolderTest {
  protected:
    // The clipboard, review and question doubles hold the fixture and read its members only when
    // called, so a test can change an answer after Start() and the next click sees it.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        SetTodayProvider([] { return CalendarDate{2026, 12, 3}; });  // proposes November's second half
        SetClipboardTextProvider([this] { return clipboard; });
        // Stands in for the person at the review dialog. It counts the showing first, then lets
        // the test's own function press the buttons; with no function set it clicks Guardar.
        SetReviewDialogAnswerer([this](TV_Revision& dialog) {
            ++reviews_shown;
            if (answer_review) {
                answer_review(dialog);
            } else {
                dialog.Guardar->click();
            }
        });
        // The value returned is the index of the chosen button. The default 0 goes on; the test of
        // the empty fortnight uses 1 for Cancelar.
        SetQuestionAnswerer([this](QWidget*, const std::string& text, const std::vector<std::string>&) {
            questions.push_back(text);
            return answer_question;
        });
    }
    // The base class tears down first, with the doubles still in place. They are then removed,
    // because three of them point to this fixture object and must not outlive it.
    void TearDown() override {
        ProgramFolderTest::TearDown();
        SetTodayProvider(nullptr);
        SetClipboardTextProvider(nullptr);
        SetReviewDialogAnswerer(nullptr);
        SetQuestionAnswerer(nullptr);
    }
    // Returns void because ASSERT_NE needs it. A failure there leaves only this function, with w
    // still null.
    void Start() {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before the windows are built from it.
        std::ofstream(SettingsPath(), std::ios::binary)
            << "generales_General=\r\nempresa000_nombre=Agente\r\nempresa000_rif=J308554839\r\n"
               "empresa000_codigo=AG01\r\n";
        CreateProgramWindows();
        ASSERT_NE(V_Retenciones_IVA, nullptr);
        w = V_Retenciones_IVA;
    }
    void Paste(const std::string& text) {
        clipboard = text;
        QTest::mouseClick(w->PegarDatos, Qt::LeftButton);
    }
    // Column first, then row, the reverse of index(); row 0 is the header. The QVariant is
    // returned as it is, so that a role without a value can be compared with QVariant().
    QVariant Shown(int col, int row, int role = Qt::DisplayRole) const {
        return w->Grid->model()->index(row, col).data(role);
    }

    std::string clipboard;
    int reviews_shown = 0;
    std::function<void(TV_Revision&)> answer_review;
    std::vector<std::string> questions;
    int answer_question = 0;
    TV_Retenciones_IVA* w = nullptr;
};

// A half is proposed only once it is over. On 15 December the first half is still running, so
// November's second is proposed; on the 16th it becomes December's first. On 10 January 2027 both
// month and year step back, to the second half of December 2026.
TEST_F(IvaWindow, ProposesTheLastFortnightEnded) {
    const struct {
        CalendarDate today;
        const char* mes;
        const char* ano;
        int quincena;  // the combo's index
    } cases[] = {
        {{2026, 12, 3}, "11", "2026", 1},
        {{2026, 12, 15}, "11", "2026", 1},
        {{2026, 12, 16}, "12", "2026", 0},
        {{2027, 1, 10}, "12", "2026", 1},
    };
    for (const auto& c : cases) {
        // Replaces the date set in SetUp(), and does so before Start(), when the proposal is made.
        SetTodayProvider([&] { return c.today; });
        Start();
        EXPECT_EQ(w->Mes->currentText(), c.mes) << c.today.day << "/" << c.today.month;
        EXPECT_EQ(w->Ano->currentText(), c.ano);
        EXPECT_EQ(w->Quincena->currentIndex(), c.quincena);
        DestroyForms();
    }
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(IvaWindow, CaptionsAndTheFormatPage) {
    Start();
    EXPECT_EQ(w->windowTitle(), "Retenciones IVA -> SENIAT");
    EXPECT_EQ(w->PegarDatos->text(), "Pegar datos tabulados (Excel)");
    EXPECT_EQ(w->AbrirArchivo->text(), "Abrir archivo…");
    EXPECT_EQ(w->GenerarArchivo->text(), "Generar archivo TXT");
    EXPECT_EQ(w->Comprobantes->text(), "Comprobantes…");
    ASSERT_EQ(w->Quincena->count(), 2);
    EXPECT_EQ(w->Quincena->itemText(0), "1.ª quincena (1 al 15)");
    EXPECT_EQ(w->Quincena->itemText(1), "2.ª quincena (16 al fin de mes)");
    EXPECT_FALSE(w->Quincena->isEditable());
    EXPECT_EQ(w->EmpresaActual->text(), QString::fromUtf8("Empresa: AG01 · Agente · RIF J308554839"));
    ASSERT_EQ(w->PageControl1->count(), 2);
    EXPECT_EQ(w->PageControl1->tabText(0), "Datos");
    EXPECT_EQ(w->PageControl1->tabText(1), "Formato SENIAT");
    // The page names every column the sheet may have, and its example is a sheet the review takes.
    const QString page = w->Memo2->toPlainText();
    for (int i = 0; i < kIvaColumnCount; ++i) {
        const std::string_view name = IvaColumnName(static_cast<IvaColumn>(i));
        // A string_view need not end in a zero byte, so its length is passed along with the
        // pointer.
        EXPECT_TRUE(page.contains(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))))
            << name;
    }
    const QStringList lines = page.split('\n');
    // The TAB in the pattern tells the example's header from a line of prose that names the
    // column. indexOf() wants the whole line to match, hence the .* at the end.
    const qsizetype header = lines.indexOf(QRegularExpression("^FechaDocumento\t.*"));
    ASSERT_GE(header, 0);
    // The example is the header and the two lines under it, joined again with Windows line ends as
    // a spreadsheet would copy them.
    Paste((lines[header] + "\r\n" + lines[header + 1] + "\r\n" + lines[header + 2] + "\r\n").toStdString());
    ASSERT_NE(w->LastReview(), nullptr);
    // Zero findings of any kind, so the example shown to users draws neither an error nor a
    // warning.
    EXPECT_EQ(w->LastReview()->Count(), 0u) << w->Estado->text().toStdString();
}

TEST_F(IvaWindow, PastedReviewedCorrectedAndSavedGivesTheFortnightsBytes) {
    Start();
    const std::string sheet = ReadFixture("iva_quincena.txt");
    // The same sheet with a comma in a base and a withheld amount the portal refuses.
    std::string wrong = sheet;
    // The 9 characters are 1100.00 and the TABs on both sides, so the text is matched as a whole
    // cell and not as part of a longer number.
    wrong.replace(wrong.find("\t1100.00\t"), 9, "\t1.100,00\t");
    Paste(wrong);
    EXPECT_EQ(w->Grid->model()->rowCount(), 6);
    // The cell is tinted as an error, with the finding and its correction as its tool tip.
    EXPECT_EQ(Shown(7, 1, Qt::BackgroundRole).value<QColor>(), kErrorTint);
    EXPECT_TRUE(Shown(7, 1, Qt::ToolTipRole).toString().contains("1100.00"));
    // The same column one row down has no tint: the mark belongs to the cell and not to its
    // column.
    EXPECT_EQ(Shown(7, 2, Qt::BackgroundRole), QVariant());
    EXPECT_TRUE(w->Estado->text().startsWith(QString::fromUtf8("5 líneas · Base imponible: ")))
        << w->Estado->text().toStdString();
    EXPECT_TRUE(w->Estado->text().endsWith(QString::fromUtf8("1 error · 0 avisos")))
        << w->Estado->text().toStdString();

    const std::string target = InFolder("iva.txt");
    SaveDialogDouble dialog(target);
    // The paste only marks the cells; the dialog comes up with "Generar archivo TXT". Aplicar
    // takes the offered corrections and the export goes on, without a second review.
    answer_review = [](TV_Revision& review) { review.Aplicar->click(); };
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    EXPECT_EQ(reviews_shown, 1);
    ASSERT_EQ(dialog.shown.size(), 1u);
    // The proposed name is made of the company's RIF, the year and month, and the half:
    // J308554839, 202611 and Q2.
    EXPECT_EQ(dialog.shown[0].fileName, "RETENCIONES_IVA_J308554839_202611_Q2.TXT");
    EXPECT_EQ(dialog.shown[0].filter, "Texto (*.TXT)");
    EXPECT_EQ(ReadFile(target), ReadFixture("iva_quincena_J308554839_202611_Q2.txt"));
    // The figures stay (the correction applied: no error left), and where the file went follows them.
    const QString saved = w->Estado->text();
    EXPECT_TRUE(saved.startsWith(QString::fromUtf8("5 líneas · Base imponible: "))) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(QString::fromStdString(" · sin errores ni avisos · Guardado en " + target)))
        << saved.toStdString();
    // The correction goes into the table and not just into the file, so the cell shows the new
    // text and loses its tint.
    EXPECT_EQ(w->Table().Cell(7, 1), "1100.00");
    EXPECT_EQ(Shown(7, 1, Qt::BackgroundRole), QVariant());

    // The first half of the month: the same sheet's later dates are past its end.
    w->Quincena->setCurrentIndex(0);
    EXPECT_EQ(Shown(2, 1, Qt::BackgroundRole).value<QColor>(), kErrorTint);
    EXPECT_EQ(Shown(2, 5, Qt::BackgroundRole), QVariant());  // 05/11: inside
}

TEST_F(IvaWindow, AnEmptyFortnightIsWrittenAfterOneQuestion) {
    Start();
    const std::string target = InFolder("vacio.txt");
    SaveDialogDouble dialog(target);
    // Cancelling ends the export at the question, before a save dialog is shown.
    answer_question = 1;  // Cancelar
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].find("sin retenciones") != std::string::npos);
    EXPECT_TRUE(dialog.shown.empty());

    answer_question = 0;
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    // A fortnight without withholdings is one line, not an empty file: the RIF, the period and a
    // zero in each remaining field, ended by CRLF.
    EXPECT_EQ(ReadFile(target), "J308554839\t202611\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n");
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
}

TEST_F(IvaWindow, RowsWithoutCertificateNumbersAreRefusedBeforeTheSaveDialog) {
    Start();
    std::string sheet = ReadFixture("iva_quincena.txt");
    // The 17 characters are a TAB, 14 digits and CRLF. The TAB is put back, so the line keeps its
    // number of cells and only the certificate number is blank.
    sheet.replace(sheet.find("\t20261100000002\r\n"), 17, "\t\r\n");
    Paste(sheet);
    SaveDialogDouble dialog(InFolder("iva.txt"));
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    ASSERT_EQ(errors.texts.size(), 1);
    // Messages count rows as a spreadsheet does, with the header as row 1, so "fila 3" is row 2 of
    // the table.
    EXPECT_TRUE(errors.texts[0].contains("la fila 3")) << errors.texts[0].toStdString();
    EXPECT_TRUE(dialog.shown.empty());
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"Morvak_Anexo.ini"});
}

TEST_F(IvaWindow, TheMainWindowsThirdButtonOpensIt) {
    Start();
    EXPECT_EQ(V_Principal->B_Retenciones_IVA->text(), "Retenciones IVA");
    bool shown = false;
    // The window is modal, so the click in the first function does not return while it is open.
    // The second function runs meanwhile, and its close() is what lets the click come back.
    RunWhileModal(
        w,
        [] {
            QTest::mouseClick(V_Principal->B_Retenciones_IVA, Qt::LeftButton);
            return ModalResult::None;
        },
        [&] {
            shown = w->isVisible();
            w->close();
        });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(IvaWindow, TabGoesThroughTheButtonsTheFortnightAndThenThePageShown) {
    Start();
    w->show();
    EXPECT_EQ(TabChain(w),
              "GenerarArchivo PegarDatos AbrirArchivo Comprobantes Mes Ano Quincena PageControl1 Grid");
    // Bringing the other page to the front changes only the end of the chain, from Grid to Memo2.
    w->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(TabChain(w),
              "GenerarArchivo PegarDatos AbrirArchivo Comprobantes Mes Ano Quincena PageControl1 Memo2");
    w->hide();
}

// The buttons stand in the ISLR window's order, left to right: paste, generate, open; the certificates
// under "Generar".
TEST_F(IvaWindow, ButtonsStandInTheIslrWindowsOrder) {
    Start();
    // The two windows are of different classes, so both are taken as QWidget and their buttons
    // found by object name; one set of checks then serves for both.
    for (const auto* window :
         {static_cast<const QWidget*>(V_Retenciones_ISLR), static_cast<const QWidget*>(w)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        auto* pegar = window->findChild<QPushButton*>("PegarDatos");
        auto* generar = window->findChild<QPushButton*>("GenerarArchivo");
        auto* abrir = window->findChild<QPushButton*>("AbrirArchivo");
        auto* comprobantes = window->findChild<QPushButton*>("Comprobantes");
        // A button that was not found is a null pointer, and the geometry below would be read
        // through it.
        ASSERT_TRUE(pegar && generar && abrir && comprobantes);
        // right() is the last pixel inside the button, x + width - 1, so being less than the next
        // button's x means that the two do not overlap.
        EXPECT_LT(pegar->geometry().right(), generar->x());
        EXPECT_LT(generar->geometry().right(), abrir->x());
        EXPECT_EQ(comprobantes->x(), generar->x());
        EXPECT_GT(comprobantes->y(), generar->geometry().bottom());
    }
}

// Ctrl+V in the grid pastes as the button does, and Ctrl+C there copies the range selected.
TEST_F(IvaWindow, CtrlVAndCtrlCInTheGrid) {
    Start();
    w->show();
    // Focus and key handling depend on the window being up, so the test goes on only once it is
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    clipboard = ReadFixture("iva_quincena.txt");
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(w->Grid->model()->rowCount(), 6);
    // A paste by key leaves the current cell at the top left.
    EXPECT_EQ(w->Grid->currentIndex(), w->Grid->model()->index(0, 0));
    // Rows 1 to 2 and columns 4 to 5, which gives two lines of two cells in the text below.
    w->Grid->selectionModel()->select(
        QItemSelection(w->Grid->model()->index(1, 4), w->Grid->model()->index(2, 5)),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(w->Grid, Qt::Key_C, Qt::ControlModifier);
    // The fixture's double only replaces reading; a copy goes to the system clipboard, so that is
    // where it is looked for.
    EXPECT_EQ(QApplication::clipboard()->text(), "A-1001\t00-012345\r\nF-77\t00-000077\r\n");
    w->hide();
}

// The review dialog groups the IVA review's routine conversions as it does the ISLR review's: one line
// per kind and column, after the errors that need a person; a grouped finding shows its cell, and a
// correction typed there is the one applied.
TEST_F(IvaWindow, RoutineConversionsAreGroupedAndTypedCorrectionsApplied) {
    Start();
    std::string sheet = ReadFixture("iva_quincena.txt");
    // Changes the first place where the text is found and fails the test if there is none, so a
    // changed fixture cannot leave the sheet as it was without notice.
    const auto replace = [&sheet](const std::string& from, const std::string& to) {
        const std::size_t at = sheet.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        sheet.replace(at, from.size(), to);
    };
    replace("\t1100.00\t", "\t1.100,00\t");  // sheet row 2
    replace("\t100.00\t", "\t100,00\t");     // row 5
    // The same call stands twice on purpose: the first changes row 3, which then no longer
    // matches, so the second finds row 4.
    replace("\t01\tF-77\t", "\t1\tF-77\t");  // rows 3 and 4
    replace("\t01\tF-77\t", "\t1\tF-77\t");
    // The same RIF also opens sheet row 2, so the line is picked out by its beginning, the
    // supplier's name and its date.
    replace("\nV114702834\tFerretería Núñez\t05/11", "\nV-11470283-4\tFerretería Núñez\t05/11");  // row 6
    Paste(sheet);
    std::vector<QString> lines;
    std::pair<int, int> cell_shown{-1, -1};
    answer_review = [&](TV_Revision& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Revisión de la quincena"));
        QAbstractItemModel* m = d.Hallazgos->model();
        QModelIndex bases;
        // A line with children is a group, recorded as its text and its count in brackets. A line
        // without is a single finding, recorded as its column's name and its row, as in
        // "RifProveedor 6".
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex line = m->index(r, 0);
            if (m->rowCount(line) > 0 && line.data().toString().startsWith("BaseImponible: ")) bases = line;
            lines.push_back(m->rowCount(line) > 0
                                ? line.data().toString() + " [" + QString::number(m->rowCount(line)) + "]"
                                : m->index(r, 1).data().toString() + " " + line.data().toString());
        }
        // A failure here leaves the answering function before Aplicar is pressed; going on would
        // address the model's top level through an invalid index.
        ASSERT_TRUE(bases.isValid());
        d.Hallazgos->setFocus();
        d.Hallazgos->setExpanded(bases, true);
        // Child 1 is the second of the two grouped amounts, 100,00 in sheet row 5. Ver has to move
        // the grid's current cell there, which is read right after the click.
        d.Hallazgos->setCurrentIndex(m->index(1, 0, bases));
        d.Ver->click();
        cell_shown = {w->Grid->currentIndex().row(), w->Grid->currentIndex().column()};
        // Column 4 holds the correction. Only child 0 is typed over; child 1 keeps the one
        // offered, so that both sources are seen in the table afterwards.
        EXPECT_TRUE(m->setData(m->index(0, 4, bases), "1100"));
        d.Aplicar->click();
    };
    const std::string target = InFolder("iva.txt");
    SaveDialogDouble dialog(target);
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    EXPECT_EQ(reviews_shown, 1);  // nothing left after the corrections
    EXPECT_EQ(lines, (std::vector<QString>{
                         "RifProveedor 6",
                         QString::fromUtf8("BaseImponible: 2 montos con coma decimal → punto [2]"),
                         QString::fromUtf8("TipoDocumento: 2 tipos de documento sin su cero → 2 dígitos [2]"),
                     }));
    EXPECT_EQ(cell_shown, (std::pair<int, int>{4, 7}));  // the second base: sheet row 5
    EXPECT_EQ(w->Table().Cell(7, 1), "1100");            // typed
    EXPECT_EQ(w->Table().Cell(7, 4), "100.00");          // offered
    // The table keeps "1100" as typed, yet the file is the one that 1100.00 gives, so the export
    // writes the amount in its own format.
    EXPECT_EQ(ReadFile(target), ReadFixture("iva_quincena_J308554839_202611_Q2.txt"));
}

// "Abrir archivo…" reads a sheet from a file; each dialog opens where its kind of file last went (the
// TXT, with none yet, where the sheet came from); a file that is no IVA sheet is refused by name and
// the grid stays as it was.
TEST_F(IvaWindow, OpenASheetAndEachDialogFollowsItsKindsFolder) {
    Start();
    std::filesystem::create_directory(Utf8Path(InFolder("entradas")));
    std::filesystem::create_directory(Utf8Path(InFolder("salidas")));
    WriteFileAtomically(InFolder("entradas/quincena.txt"), ReadFixture("iva_quincena.txt"));
    WriteFileAtomically(InFolder("entradas/relacion.xml"),
                        ReadFixture("ejemplo_retenciones_J123456789_201005.xml"));
    std::vector<OpenDialogSettings> opened;
    std::optional<std::string> answer = InFolder("entradas/quincena.txt");
    // The answer is held by reference, so assigning it again below changes what the next opening
    // returns.
    SetOpenDialogAnswerer([&](QWidget*, const OpenDialogSettings& settings) {
        opened.push_back(settings);
        return answer;
    });
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].filter, "Hojas de cálculo y textos (*.xlsx *.xlsm *.ods *.csv *.tsv *.txt)");
    EXPECT_EQ(w->Grid->model()->rowCount(), 6);
    EXPECT_TRUE(w->Estado->text().startsWith(QString::fromUtf8("5 líneas · ")))
        << w->Estado->text().toStdString();

    const std::string target = InFolder("salidas/iva.txt");
    SaveDialogDouble dialog(target);
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_TRUE(SameFolder(dialog.shown[0].folder, InFolder("entradas")));
    EXPECT_EQ(ReadFile(target), ReadFixture("iva_quincena_J308554839_202611_Q2.txt"));

    answer = InFolder("entradas/relacion.xml");
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    // Removed after the last opening, because the function refers to variables of this test.
    SetOpenDialogAnswerer(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    // The TXT went to "salidas" in between, and the open dialog still starts in "entradas": the
    // two kinds of file remember their folders apart.
    EXPECT_TRUE(SameFolder(opened[1].folder, InFolder("entradas")));  // where sheets were opened last
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts[0].contains("relacion.xml")) << errors.texts[0].toStdString();
    EXPECT_EQ(w->Grid->model()->rowCount(), 6);
    EXPECT_EQ(w->Table().Cell(0, 1), "V114702834");
}

}  // namespace
