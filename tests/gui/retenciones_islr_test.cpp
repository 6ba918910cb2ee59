#include "retenciones/ui/Retenciones_ISLR.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "common/UserError.h"
#include "configurar/ProgramDir.h"
#include "configurar/ui/Configurar.h"
#include "configurar/ui/Forma_Configurar_Empresa.h"
#include "files/AtomicFile.h"
#include "platform/Ask.h"
#include "platform/Clipboard.h"
#include "platform/Program.h"
#include "platform/Today.h"
#include "retenciones/Review.h"
#include "tabla/ui/TV_Revision.h"
#include "tabla/ui/WithholdingsModel.h"
#include "tests/TestFiles.h"
#include "tests/UserErrors.h"
#include "tests/XmlJudge.h"
#include "tests/gui/FocusChain.h"
#include "tests/gui/Modal.h"
#include "tests/gui/ProgramFolderTest.h"
#include "tests/gui/SaveDialogDouble.h"

namespace {

// The whole program as start-up builds it, beside a settings file in its own program folder.
class WithholdingsWindow : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        SetTodayProvider([] { return CalendarDate{2010, 6, 15}; });
        SetClipboardTextProvider([this] { return clipboard; });
        // The review dialog is answered "Guardar así" unless a test answers it otherwise, so the
        // export goes on as it did before there was a review.
        SetReviewDialogAnswerer([this](TV_Revision& dialog) {
            ++reviews_shown;
            if (answer_review) {
                answer_review(dialog);
            } else {
                dialog.Guardar->click();
            }
        });
    }
    void TearDown() override {
        ProgramFolderTest::TearDown();
        SetTodayProvider(nullptr);
        SetClipboardTextProvider(nullptr);
        SetReviewDialogAnswerer(nullptr);
    }
    // Start-up, with the companies of settings (nothing: no settings file).
    void Start(const char* settings = nullptr) {
        if (settings)
            std::filesystem::copy_file(FixturePath(std::string("settings/") + settings), SettingsPath());
        CreateProgramWindows();
        ASSERT_NE(V_Retenciones_ISLR, nullptr);
        w = V_Retenciones_ISLR;
    }
    // Presses button on the main window and, once form shows modally, does steps and closes it.
    static void WhileOpen(Form* form, QPushButton* button, const std::function<void()>& steps) {
        RunWhileModal(
            form,
            [button] {
                QTest::mouseClick(button, Qt::LeftButton);
                return ModalResult::None;
            },
            [&] {
                steps();
                form->close();
            });
    }
    void Paste(const std::string& text) {
        clipboard = text;
        QTest::mouseClick(w->PegarDatos, Qt::LeftButton);
    }
    std::vector<std::vector<std::string>> Cells() const {
        const WithholdingsTable& t = w->Table();
        std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(t.RowCount()));
        for (int r = 0; r < t.RowCount(); ++r)
            for (int c = 0; c < t.ColCount(); ++c) rows[r].emplace_back(t.Cell(c, r));
        return rows;
    }
    QString Shown(int col, int row) const { return w->Grid->model()->index(row, col).data().toString(); }

    std::string clipboard;
    int reviews_shown = 0;
    std::function<void(TV_Revision&)> answer_review;
    TV_Retenciones_ISLR* w = nullptr;
};

TEST_F(WithholdingsWindow, ProposesThePreviousMonthAtStartUp) {
    const struct {
        CalendarDate today;
        const char* mes;
        const char* ano;
    } cases[] = {
        {{2011, 1, 15}, "12", "2010"},  {{2011, 3, 1}, "02", "2011"}, {{2010, 11, 30}, "10", "2010"},
        {{2010, 12, 31}, "11", "2010"}, {{2031, 7, 4}, "06", "2031"},  // a year beyond the list is shown all
                                                                       // the same
    };
    for (const auto& c : cases) {
        SetTodayProvider([&] { return c.today; });
        Start();
        EXPECT_EQ(w->Mes->currentText(), c.mes) << c.today.year << "-" << c.today.month;
        EXPECT_EQ(w->Ano->currentText(), c.ano) << c.today.year << "-" << c.today.month;
        EXPECT_EQ(w->Ano->count(), 12);  // the list is not extended
        DestroyForms();
    }
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(WithholdingsWindow, LayoutCaptionsAndSample) {
    Start();
    EXPECT_EQ(w->windowTitle(), "Relación Retenciones ISLR -> SENIAT");
    EXPECT_EQ(w->Label1->text(), "Mes:");
    EXPECT_EQ(w->Label2->text(), "Año:");
    EXPECT_EQ(w->PegarDatos->text(), "Pegar datos tabulados (Excel)");
    EXPECT_EQ(w->GenerarArchivo->text(), "Generar Archivo para el SENIAT");
    EXPECT_EQ(w->AbrirArchivo->text(), "Abrir archivo…");
    QStringList months, years;
    for (int i = 0; i < w->Mes->count(); ++i) months << w->Mes->itemText(i);
    for (int i = 0; i < w->Ano->count(); ++i) years << w->Ano->itemText(i);
    EXPECT_EQ(months, QString("01 02 03 04 05 06 07 08 09 10 11 12").split(' '));
    EXPECT_EQ(years, QString("2009 2010 2011 2012 2013 2014 2015 2016 2017 2018 2019 2020").split(' '));
    EXPECT_TRUE(w->Mes->isEditable());
    EXPECT_TRUE(w->Ano->isEditable());
    for (QPushButton* b : {w->PegarDatos, w->GenerarArchivo, w->AbrirArchivo}) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->property("cancel").toBool());
    }
    ASSERT_EQ(w->PageControl1->count(), 3);
    EXPECT_EQ(w->PageControl1->tabText(0), "Datos");
    EXPECT_EQ(w->PageControl1->tabText(1), "Ejemplo");
    EXPECT_EQ(w->PageControl1->tabText(2), "Formato SENIAT");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
    EXPECT_EQ(w->Grid->parentWidget(), w->TabSheet1);
    EXPECT_EQ(w->Memo1->parentWidget(), w->TabSheet2);

    // The sample is the sample file's five lines, nothing after the fifth.
    QString sample = QString::fromStdString(ReadFixture("ejemplo_retenciones.txt"));
    sample.replace("\r\n", "\n");
    EXPECT_EQ(w->Memo1->toPlainText(), sample);
    EXPECT_EQ(w->Memo1->document()->blockCount(), 5);
    EXPECT_FALSE(w->Memo1->isReadOnly());
    EXPECT_EQ(w->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);  // its rows stay rows
    EXPECT_EQ(w->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    w->resize(698, 411);
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->Panel1->geometry(), QRect(0, 0, 698, 59));
    EXPECT_EQ(w->Mes->geometry(), QRect(12, 28, 65, 21));
    EXPECT_EQ(w->Ano->geometry(), QRect(82, 28, 79, 21));
    EXPECT_EQ(w->PegarDatos->geometry(), QRect(230, 10, 177, 25));
    EXPECT_EQ(w->GenerarArchivo->geometry(), QRect(412, 10, 187, 25));
    EXPECT_EQ(w->AbrirArchivo->geometry(), QRect(604, 10, 88, 25));
    // The review's status line takes the foot, below the page control.
    EXPECT_EQ(w->PageControl1->geometry(), QRect(0, 59, 698, 332));
    EXPECT_EQ(w->Estado->geometry(), QRect(0, 391, 698, 20));
    EXPECT_EQ(w->Grid->geometry(), w->TabSheet1->rect());
    w->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(w->Panel1->geometry(), QRect(0, 0, 900, 59));
    EXPECT_EQ(w->PageControl1->geometry(), QRect(0, 59, 900, 521));
    EXPECT_EQ(w->Estado->geometry(), QRect(0, 580, 900, 20));
    EXPECT_EQ(w->Grid->geometry(), w->TabSheet1->rect());
    EXPECT_EQ(w->PegarDatos->geometry(), QRect(230, 10, 177, 25));
}

TEST_F(WithholdingsWindow, TabGoesThroughTheButtonsThePeriodAndThenThePageShown) {
    Start();
    w->show();
    EXPECT_EQ(TabChain(w),
              "GenerarArchivo PegarDatos AbrirArchivo Comprobantes Arcv Mes Ano PageControl1 Grid");
    w->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(TabChain(w),
              "GenerarArchivo PegarDatos AbrirArchivo Comprobantes Arcv Mes Ano PageControl1 Memo1");
}

TEST_F(WithholdingsWindow, GridIsAReadOnlyTableOfFixedCells) {
    Start();
    QTableView* grid = w->Grid;
    EXPECT_EQ(grid->model(), w->GridModel());
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->columnCount(), 1);
    EXPECT_EQ(Shown(0, 0), "");
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    EXPECT_TRUE(grid->showGrid());
    EXPECT_TRUE(grid->horizontalHeader()->isHidden());
    EXPECT_TRUE(grid->verticalHeader()->isHidden());
    for (QHeaderView* h : {grid->horizontalHeader(), grid->verticalHeader()}) {
        EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Fixed);
        EXPECT_FALSE(h->sectionsMovable());
    }
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    Paste(ReadFixture("ejemplo_retenciones.txt"));
    EXPECT_EQ(grid->columnWidth(0), 100);
    EXPECT_EQ(grid->columnWidth(5), 100);
    EXPECT_EQ(grid->rowHeight(0), 16);
    EXPECT_EQ(grid->rowHeight(4), 16);
    const QModelIndex cell = grid->model()->index(1, 2);
    EXPECT_EQ(grid->model()->flags(cell), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_FALSE(grid->model()->setData(cell, "x"));

    // Typing into a cell changes nothing.
    w->show();
    grid->setCurrentIndex(cell);
    QTest::keyClicks(grid, "zz");
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(Shown(2, 1), "00000001");
    EXPECT_EQ(w->Table().Cell(2, 1), "00000001");
}

// Ctrl+C in the grid puts the selected range on the clipboard as a spreadsheet takes it.
TEST_F(WithholdingsWindow, CtrlCCopiesTheSelectedRangeForASpreadsheet) {
    Start();
    Paste("Rif\tFactura\tMonto\r\nV1\t\"F\t1\"\t10\r\nV2\tF2\t20\r\n");
    w->show();
    QTableView* grid = w->Grid;
    grid->setFocus();
    const QItemSelection range(grid->model()->index(1, 1), grid->model()->index(2, 2));
    grid->selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "\"F\t1\"\t10\r\nF2\t20\r\n");
    EXPECT_TRUE(errors.texts.isEmpty());
}

// Who is being declared is in sight above the table, and so is the lack of a company.
TEST_F(WithholdingsWindow, TheSelectedCompanyIsShownAboveTheTable) {
    struct Case {
        const char* settings;
        const char* selector;  // typed over the selector's text; nullptr: as start-up left it
        const char* line;
    };
    const Case cases[] = {
        {"example.ini", nullptr, "Empresa: CE01 · Distribuidora Ejemplo · RIF J123456789"},
        {"example.ini", "CE0", "Ninguna empresa tiene el código «CE0»: elija una en la ventana principal."},
        {nullptr, nullptr,
         "Ninguna empresa elegida: agréguela con «Configurar» en la ventana principal; sin ella el archivo "
         "no "
         "lleva el RIF del agente."},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(SettingsPath());
        Start(c.settings);
        if (c.selector) V_Principal->Empresa->setEditText(QString::fromUtf8(c.selector));
        WhileOpen(w, V_Principal->B_Retenciones_ISLR,
                  [&] { EXPECT_EQ(w->EmpresaActual->text().toStdString(), c.line) << c.settings; });
        // On a first start the main window says where to begin; with a company it says nothing.
        EXPECT_EQ(V_Principal->Sugerencia->isHidden(), c.settings != nullptr) << c.settings;
        DestroyForms();
    }
}

TEST_F(WithholdingsWindow, PasteFillsTheGridFromTheClipboardAndReplacesEarlierContent) {
    Start();
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    ASSERT_EQ(w->Table().ColCount(), 6);
    ASSERT_EQ(w->Table().RowCount(), 5);
    EXPECT_EQ(w->Grid->model()->columnCount(), 6);
    EXPECT_EQ(w->Grid->model()->rowCount(), 5);
    EXPECT_EQ(Cells()[0],
              (std::vector<std::string>{"RifRetenido", "NumeroFactura", "NumeroControl", "CodigoConcepto",
                                        "MontoOperacion", "PorcentajeRetencion"}));
    EXPECT_EQ(Shown(2, 1), "00000001");
    EXPECT_EQ(Shown(2, 2), "na");
    EXPECT_EQ(Shown(5, 4), "15");

    // A narrower, shorter second paste leaves nothing of the first; the grid shows text as UTF-8.
    Paste("Año\tMonto\r\nñandú\t1\r\n");
    EXPECT_EQ(Cells(), (std::vector<std::vector<std::string>>{{"Año", "Monto"}, {"ñandú", "1"}}));
    EXPECT_EQ(w->Grid->model()->columnCount(), 2);
    EXPECT_EQ(w->Grid->model()->rowCount(), 2);
    EXPECT_EQ(Shown(0, 1), "ñandú");

    Paste("");
    EXPECT_EQ(Cells(), (std::vector<std::vector<std::string>>{{""}}));
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(WithholdingsWindow, RowsCopiedOnAnyPlatformFillTheGridUnderTheirHeaders) {
    std::ofstream(Utf8Path(InFolder("Morvak_Anexo.ini")), std::ios::binary)
        << "generales_General=\r\nempresa000_nombre=Calc\r\nempresa000_rif=J308554839\r\n"
           "empresa000_codigo=CALC\r\n";
    Start();
    ASSERT_EQ(V_Principal->Empresa->currentText(), "CALC");
    w->Mes->setEditText("11");
    w->Ano->setEditText("2026");
    const std::string target = InFolder("R.XML");
    SaveDialogDouble dialog(target);

    // Calc on Linux ends its lines with LF; the same rows with Windows line ends give the same file.
    const std::string calc = ReadFixture("clipboard-calc-linux-es_VE.txt");
    auto with_ends = [&](const std::string& end) {
        std::string text;
        for (const char c : calc) text += c == '\n' ? end : std::string(1, c);
        return text;
    };
    for (const char* end : {"\n", "\r\n", "\r"}) {
        Paste(with_ends(end));
        const std::string what = ::testing::PrintToString(end);
        ASSERT_EQ(w->Grid->model()->columnCount(), 7) << what;
        ASSERT_EQ(w->Grid->model()->rowCount(), 5) << what;
        EXPECT_EQ(Shown(6, 0), "PorcentajeRetencion") << what;
        EXPECT_EQ(Shown(1, 3), "A B") << what;
        EXPECT_EQ(Shown(2, 3), "") << what;
        EXPECT_EQ(Shown(3, 3), "30/11/2026") << what;
        EXPECT_EQ(Shown(4, 3), "ñandú") << what;
        EXPECT_EQ(Shown(6, 4), "3") << what;
        std::filesystem::remove(Utf8Path(target));
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
        EXPECT_EQ(ReadFile(target), ReadFixture("clipboard-calc-linux-es_VE_J308554839_202611.xml")) << what;
        ExpectWellFormedRelationFile(target, 4);
    }
    // Calc quotes a cell that holds a line end or a TAB: the four withholdings stay four rows.
    Paste(ReadFixture("clipboard-calc-linux-tsvc.txt"));
    EXPECT_EQ(w->Grid->model()->rowCount(), 5);
    EXPECT_EQ(w->Grid->model()->columnCount(), 7);
    EXPECT_TRUE(w->Estado->text().startsWith("4 retenciones")) << w->Estado->text().toStdString();

    const struct {
        const char* what;
        std::string text;
        std::vector<std::vector<std::string>> cells;
    } cases[] = {
        {"empty first cell",
         "Rif\tFactura\tMonto\nV1\tF-1\t1\n\tF-2\t2\n",
         {{"Rif", "Factura", "Monto"}, {"V1", "F-1", "1"}, {"", "F-2", "2"}}},
        {"the same empty first column in every row",
         "\tRif\tMonto\n\tV1\t1\n",
         {{"Rif", "Monto"}, {"V1", "1"}}},
        {"TAB-only line", "Rif\tMonto\r\n\t\t\r\nV1\t1", {{"Rif", "Monto"}, {"V1", "1"}}},
    };
    for (const auto& c : cases) {
        Paste(c.text);
        EXPECT_EQ(Cells(), c.cells) << c.what;
        EXPECT_EQ(w->Grid->model()->columnCount(), static_cast<int>(c.cells[0].size())) << c.what;
        EXPECT_EQ(w->Grid->model()->rowCount(), static_cast<int>(c.cells.size())) << c.what;
    }
}

TEST_F(WithholdingsWindow, AClipboardThatCannotBeReadIsReportedAndLeavesTheGridEmpty) {
    Start();
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    SetClipboardTextProvider([]() -> std::string { throw UserError("No se pudo leer el portapapeles"); });
    QTest::mouseClick(w->PegarDatos, Qt::LeftButton);
    EXPECT_EQ(errors.texts, QStringList{"No se pudo leer el portapapeles."});
    EXPECT_EQ(w->Grid->model()->rowCount(), 1);
    EXPECT_EQ(w->Grid->model()->columnCount(), 1);
    EXPECT_EQ(w->Mes->currentText(), "05");
}

TEST_F(WithholdingsWindow, ExportWritesTheSelectedCompanysFileWithTheDialogSetUpAnew) {
    Start("example.ini");
    ASSERT_EQ(V_Principal->Empresa->currentText(), "CE01");
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    const std::string target = InFolder("RELACION.XML");
    SaveDialogDouble dialog(target);
    // An older, longer file there is replaced without a trace.
    WriteFileAtomically(target, std::string(100000, 'x'));
    const std::string figures = w->Estado->text().toStdString();
    ASSERT_TRUE(figures.starts_with("4 retenciones · Monto: ")) << figures;

    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    EXPECT_EQ(ReadFile(target), ReadFixture("ejemplo_retenciones_J123456789_201005.xml"));
    EXPECT_EQ(ExpectWellFormedRelationFile(target, 4).rif_agente, "J123456789");
    const SaveDialogSettings expected{"Archivo para exportar al SENIAT", "Texto (*.XML)", "*.XML",
                                      "RETENCIONES_SENIAT.XML", ""};
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0], expected);
    EXPECT_EQ(dialog.parents[0], w);

    // The next export proposes the same name again, whatever was chosen before; same inputs, same bytes.
    w->SaveDialog1.settings.fileName = "OTRO.XML";
    dialog.answer = InFolder("SEGUNDA.XML");
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    ASSERT_EQ(dialog.shown.size(), 2u);
    // It opens where the last file was saved.
    EXPECT_TRUE(SameFolder(dialog.shown[1].folder, Utf8Of(Utf8Path(target).parent_path())));
    SaveDialogSettings again = expected;
    again.folder = dialog.shown[1].folder;
    EXPECT_EQ(dialog.shown[1], again);
    // The figures stay, and where the file went follows them.
    EXPECT_EQ(w->Estado->text().toStdString(), figures + " · Guardado en " + InFolder("SEGUNDA.XML"));
    EXPECT_EQ(ReadFile(InFolder("SEGUNDA.XML")), ReadFile(target));
    ExpectWellFormedRelationFile(InFolder("SEGUNDA.XML"), 4);
    EXPECT_EQ(w->Table().RowCount(), 5);
}

TEST_F(WithholdingsWindow, CancellingTheDialogWritesNothing) {
    Start("example.ini");
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    const QString status = w->Estado->text();
    SaveDialogDouble dialog(std::nullopt);
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_EQ(dialog.shown.size(), 1u);
    EXPECT_TRUE(errors.texts.isEmpty());
    EXPECT_EQ(w->Estado->text(), status);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"Morvak_Anexo.ini"});
    EXPECT_EQ(w->Table().RowCount(), 5);
}

TEST_F(WithholdingsWindow, PeriodAndRifGoToTheFileAsTheyStand) {
    const std::string target = InFolder("R.XML");
    SaveDialogDouble dialog(target);
    const struct {
        const char* settings;
        const char* mes;
        const char* ano;
        const char* root;
    } cases[] = {
        {nullptr, "05", "2010", R"(<RelacionRetencionesISLR RifAgente="" Periodo="201005">)"},
        {"example.ini", "3", "2012", R"(<RelacionRetencionesISLR RifAgente="J123456789" Periodo="20123">)"},
        {"example.ini", "", "2012", R"(<RelacionRetencionesISLR RifAgente="J123456789" Periodo="2012">)"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(SettingsPath());
        Start(c.settings);
        w->show();
        w->Mes->setFocus();
        w->Mes->lineEdit()->selectAll();
        QTest::keyClicks(w->Mes, c.mes);  // typed: the completion must not add a zero
        if (!*c.mes) w->Mes->setEditText("");
        w->Ano->setEditText(c.ano);
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
        EXPECT_EQ(ReadFile(target), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n" + std::string(c.root) +
                                        "\r\n</RelacionRetencionesISLR>\r\n")
            << c.mes;
        const ParsedRelation parsed = ExpectWellFormedRelationFile(target, 0);
        EXPECT_EQ(parsed.periodo, std::string(c.ano) + c.mes);
        DestroyForms();
    }
}

TEST_F(WithholdingsWindow, ExportErrorsAreShownAndTheWindowKeepsItsState) {
    Start("example.ini");
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    w->Mes->setEditText("07");
    SaveDialogDouble dialog(InFolder("no-existe/R.XML"));
    WhileOpen(w, V_Principal->B_Retenciones_ISLR, [&] {
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(errors.texts.size(), 1);
        EXPECT_TRUE(errors.texts[0].contains(QString::fromStdString(InFolder("no-existe/R.XML"))))
            << errors.texts[0].toStdString();

        // A table that would give a malformed file is refused before the dialog is shown.
        Paste("Rif Retenido\tMonto\r\nV1\t2\r\n");
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(errors.texts.size(), 2);
        EXPECT_TRUE(errors.texts[1].contains("Rif Retenido")) << errors.texts[1].toStdString();
        EXPECT_EQ(dialog.shown.size(), 1u);
    });
    EXPECT_EQ(w->Table().RowCount(), 2);
    EXPECT_EQ(w->Mes->currentText(), "07");
    EXPECT_EQ(w->Ano->currentText(), "2010");
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(InFolder("no-existe"))));
}

TEST_F(WithholdingsWindow, EscapeDoesNothingAndReopeningShowsTheWindowAsItWasLeft) {
    Start();
    bool openAfterEscape = false;
    QPoint placed;
    WhileOpen(w, V_Principal->B_Retenciones_ISLR, [&] {
        Paste(ReadFixture("ejemplo_retenciones.txt"));
        w->Ano->setEditText("2019");
        w->PageControl1->setCurrentIndex(1);
        for (QWidget* target : {static_cast<QWidget*>(w), static_cast<QWidget*>(w->Grid),
                                static_cast<QWidget*>(w->Mes), static_cast<QWidget*>(w->GenerarArchivo)}) {
            QTest::keyClick(target, Qt::Key_Escape);
        }
        openAfterEscape = w->isVisible();
        placed = w->pos();
        w->move(placed + QPoint(7, 9));
        placed = w->pos();
    });
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(errors.texts.isEmpty());

    bool reopened = false;
    WhileOpen(w, V_Principal->B_Retenciones_ISLR, [&] {
        reopened = true;
        EXPECT_EQ(w->Table().RowCount(), 5);
        EXPECT_EQ(w->Grid->model()->rowCount(), 5);
        EXPECT_EQ(w->Mes->currentText(), "05");
        EXPECT_EQ(w->Ano->currentText(), "2019");
        EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2);
        EXPECT_EQ(w->pos(), placed);
    });
    EXPECT_TRUE(reopened);
}

// From start-up, as a user goes: add a company, select it, open the window, paste from the
// system clipboard, export, and find the expected file.
TEST_F(WithholdingsWindow, EndToEndFromStartUp) {
    SetClipboardTextProvider(nullptr);
    Start();
    ASSERT_NE(V_Configurar, nullptr);
    ASSERT_EQ(V_Principal->Empresa->count(), 0);

    WhileOpen(V_Configurar, V_Principal->Configurar, [&] {
        QTest::mouseClick(V_Configurar->AgregarEmpresa, Qt::LeftButton);
        auto* page = V_Configurar->Empresas->currentWidget()->findChild<TV_Forma_Configurar_Empresa*>();
        ASSERT_NE(page, nullptr);
        QTest::keyClicks(page->nombre, "Distribuidora Ejemplo");
        QTest::keyClicks(page->rif, "J123456789");
        QTest::keyClicks(page->codigo, "CE01");
        QTest::mouseClick(V_Configurar->Ok, Qt::LeftButton);
    });
    ASSERT_EQ(V_Principal->Empresa->currentText(), "CE01");
    EXPECT_TRUE(std::filesystem::exists(SettingsPath()));

    const std::string target = InFolder("RETENCIONES_SENIAT.XML");
    SaveDialogDouble dialog(target);
    WhileOpen(w, V_Principal->B_Retenciones_ISLR, [&] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(ReadFixture("ejemplo_retenciones.txt")));
        QTest::mouseClick(w->PegarDatos, Qt::LeftButton);
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
    });
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    EXPECT_EQ(ReadFile(target), ReadFixture("ejemplo_retenciones_J123456789_201005.xml"));
    const ParsedRelation parsed = ExpectWellFormedRelationFile(target, 4);
    EXPECT_EQ(parsed.rif_agente, "J123456789");
    EXPECT_EQ(parsed.periodo, "201005");
}

// The review: a company whose RIF passes its check digit, the period 11/2026, and the rows as
// LibreOffice Calc copies them in a Spanish locale (with CR LF line ends).
class ReviewedWindow : public WithholdingsWindow {
  protected:
    void SetUp() override {
        WithholdingsWindow::SetUp();
        SetTodayProvider([] { return CalendarDate{2026, 12, 15}; });
        WriteFile(SettingsPath(),
                  "generales_General=\r\nempresa000_nombre=Ejemplo\r\nempresa000_rif=J308554839\r\n"
                  "empresa000_codigo=CE01\r\n");
        Start();
        for (char c : ReadFixture("clipboard_calc_es_VE.txt")) {
            if (c == '\n') sample += '\r';
            sample += c;
        }
    }
    std::string sample;
};

// The three rows of code 002 lose their sustraendo (37,04 + 53,75 + 7,50 of 15.044,57 of tax).
TEST_F(ReviewedWindow, StatusLineAndTintedCellsFollowEveryPaste) {
    EXPECT_EQ(w->Estado->text().toStdString(),
              "0 retenciones · Monto: 0,00 · Retención: 0,00 · 1 error · 0 avisos");
    Paste(sample);
    EXPECT_EQ(w->Estado->text().toStdString(),
              "4 retenciones · Monto: 1.001.485,25 · Retención: 14.946,28 · 12 errores · 4 avisos");
    QAbstractItemModel* grid = w->Grid->model();
    const QModelIndex amount = grid->index(1, 5), rif = grid->index(1, 0), date = grid->index(1, 3);
    EXPECT_EQ(amount.data().toString(), "1.234,50");
    EXPECT_EQ(amount.data(Qt::BackgroundRole).value<QColor>(), kErrorTint);
    EXPECT_EQ(amount.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    const QString tip = amount.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith("Error: El monto usa coma decimal")) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QString::fromUtf8("\nCorrección: 1234.50"))) << tip.toStdString();
    EXPECT_EQ(rif.data(Qt::BackgroundRole).value<QColor>(), kAvisoTint);
    EXPECT_TRUE(rif.data(Qt::ToolTipRole).toString().startsWith("Aviso: "))
        << rif.data(Qt::ToolTipRole).toString().toStdString();
    EXPECT_FALSE(date.data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(date.data(Qt::ToolTipRole).isValid());

    Paste("RifRetenido\r\n");
    EXPECT_EQ(w->Estado->text().toStdString(),
              "0 retenciones · Monto: 0,00 · Retención: 0,00 · 1 error · 0 avisos");
    EXPECT_FALSE(grid->index(0, 0).data(Qt::BackgroundRole).isValid());
}

// What the review sees besides the table: the period typed in Mes and Ano, and the company chosen
// in the main window while this one was hidden.
TEST_F(ReviewedWindow, StatusLineFollowsThePeriodAndTheCompany) {
    Paste(sample);
    const std::string before = w->Estado->text().toStdString();
    ASSERT_EQ(before, "4 retenciones · Monto: 1.001.485,25 · Retención: 14.946,28 · 12 errores · 4 avisos");
    // All four dates lie in November 2026: in October each is outside the period.
    w->Mes->setEditText("10");
    QTRY_VERIFY_WITH_TIMEOUT(w->Estado->text().toStdString() != before, 10000);
    EXPECT_EQ(w->Estado->text().toStdString(),
              "4 retenciones · Monto: 1.001.485,25 · Retención: 14.946,28 · 12 errores · 8 avisos");
    w->Mes->setEditText("11");
    QTRY_COMPARE_WITH_TIMEOUT(w->Estado->text().toStdString(), before, 10000);

    // No company chosen while the window is hidden: shown again, it says at once that the agent's RIF
    // is missing.
    V_Principal->Empresa->setEditText("OTRA");
    w->show();
    EXPECT_EQ(w->Estado->text().toStdString(),
              "4 retenciones · Monto: 1.001.485,25 · Retención: 14.946,28 · 13 errores · 4 avisos");
    w->hide();
}

TEST_F(ReviewedWindow, TheDialogsThreeButtons) {
    struct Case {
        const char* what;
        std::vector<std::function<void(TV_Revision&)>> answers;  // one per showing of the dialog
        bool saved;
        const char* amount;  // in the grid afterwards, and in the file when saved
    };
    auto key = [](Qt::Key k) {
        return [k](TV_Revision& d) {
            d.show();
            QTest::keyClick(&d, k);
        };
    };
    auto guardar = [](TV_Revision& d) { d.Guardar->click(); };
    const std::vector<Case> cases = {
        {"Guardar así saves the table as it is", {guardar}, true, "1.234,50"},
        {"Escape cancels: nothing written, nothing changed", {key(Qt::Key_Escape)}, false, "1.234,50"},
        {"the close box cancels too", {[](TV_Revision& d) { d.close(); }}, false, "1.234,50"},
        // Enter applies; what has no correction is shown again, and then saved as it is.
        {"Enter applies the corrections", {key(Qt::Key_Return), guardar}, true, "1234.50"},
        {"applying, then cancelling, keeps the corrections in the grid",
         {key(Qt::Key_Return), key(Qt::Key_Escape)},
         false,
         "1234.50"},
    };
    const std::string target = InFolder("R.XML");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Utf8Path(target));
        Paste(sample);
        SaveDialogDouble dialog(target);
        std::size_t answered = 0;
        std::vector<QString> titles;
        answer_review = [&](TV_Revision& d) {
            titles.push_back(d.windowTitle());
            if (answered < c.answers.size()) c.answers[answered](d);
            ++answered;
        };
        reviews_shown = 0;
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
        EXPECT_EQ(static_cast<std::size_t>(reviews_shown), c.answers.size());
        EXPECT_EQ(titles.front(), QString::fromUtf8("Revisión de la relación"));
        EXPECT_EQ(dialog.shown.size(), c.saved ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(Utf8Path(target)), c.saved);
        EXPECT_EQ(Shown(5, 1).toStdString(), c.amount);
        if (c.saved) {
            const ParsedRelation parsed = ExpectWellFormedRelationFile(target, 4);
            EXPECT_EQ(parsed.details[0][5].second, c.amount);
            EXPECT_EQ(parsed.periodo, "202611");
        }
    }
    // After the corrections the status line counts what is left.
    EXPECT_EQ(w->Estado->text().toStdString(),
              "4 retenciones · Monto: 1.001.485,25 · Retención: 14.946,28 · 4 errores · 5 avisos");
}

// A double click on a finding, or "Ver en la tabla", shows its cell in the grid, where the dialog does
// not cover it, and closes nothing.
TEST_F(ReviewedWindow, AFindingShowsItsCellInTheGridBehind) {
    Paste(sample);
    bool checked = false;
    answer_review = [&](TV_Revision& d) {
        checked = true;
        d.show();
        QAbstractItemModel* list = d.Hallazgos->model();
        // The grid's cell a list row names: its row as the spreadsheet counts, its column by name.
        auto cell_of = [&](int list_row) {
            const int row = list->index(list_row, 0).data().toInt() - 1;
            const QString name = list->index(list_row, 1).data().toString();
            for (int c = 0; c < w->Grid->model()->columnCount(); ++c)
                if (w->Grid->model()->index(0, c).data().toString() == name) return std::pair{row, c};
            return std::pair{row, -1};
        };
        ASSERT_GE(list->rowCount(), 3);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        const QRect first = d.Hallazgos->visualRect(list->index(0, 2));
        QTest::mouseClick(d.Hallazgos->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(d.Hallazgos->viewport(), Qt::LeftButton, {}, first.center());
        EXPECT_EQ((std::pair{w->Grid->currentIndex().row(), w->Grid->currentIndex().column()}), cell_of(0));
        d.Hallazgos->setCurrentIndex(list->index(2, 0));
        d.Ver->click();
        EXPECT_EQ((std::pair{w->Grid->currentIndex().row(), w->Grid->currentIndex().column()}), cell_of(2));
        const QRect seen = w->Grid->visualRect(w->Grid->currentIndex());
        EXPECT_FALSE(d.frameGeometry().intersects(
            QRect(w->Grid->viewport()->mapToGlobal(seen.topLeft()), seen.size())));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.Choice(), ReviewChoice::kCancel);  // nothing chosen yet
        d.Cancelar->click();
    };
    SaveDialogDouble dialog(InFolder("R.XML"));
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(dialog.shown.empty());
}

// What the user writes in "Corrección" is applied with the other corrections.
TEST_F(ReviewedWindow, ACorrectionWrittenInTheDialogIsApplied) {
    Paste(
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\r\nV114702834\tFactura ñ\t1\t15/11/2026\t2\t10\t3\r\n");
    std::vector<QString> offered;
    answer_review = [&](TV_Revision& d) {
        QAbstractItemModel* list = d.Hallazgos->model();
        for (int r = 0; r < list->rowCount(); ++r) {
            offered.push_back(list->index(r, 1).data().toString() + "=" +
                              list->index(r, 4).data().toString());
            if (list->index(r, 1).data().toString() == "NumeroFactura") {
                EXPECT_TRUE(list->setData(list->index(r, 4), "F1"));
            }
        }
        EXPECT_FALSE(list->flags(list->index(0, 3)) & Qt::ItemIsEditable);
        d.Aplicar->click();
    };
    SaveDialogDouble dialog(InFolder("R.XML"));
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    // The invoice had no correction to offer; the code had one, applied as offered.
    EXPECT_EQ(offered, (std::vector<QString>{"NumeroFactura=", "CodigoConcepto=002"}));
    EXPECT_EQ(w->Table().Cell(1, 1), "F1");
    EXPECT_EQ(w->Table().Cell(4, 1), "002");
    EXPECT_EQ(dialog.shown.size(), 1u);  // nothing left: the save follows
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
}

TEST_F(ReviewedWindow, TheDialogListsErrorsFirstAndCountsWhatItDoesNotShow) {
    // 1,200 rows whose code lost its zeros (an error each) and one unusual rate (an aviso).
    std::string rows =
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\r\nV114702834\t1\t1\t15/11/2026\t002\t10\t15\r\n";
    for (int i = 2; i <= 1200; ++i)
        rows += "V114702834\t" + std::to_string(i) + "\t1\t15/11/2026\t2\t10\t3\r\n";
    Paste(rows);
    bool checked = false;
    answer_review = [&](TV_Revision& d) {
        checked = true;
        QAbstractItemModel* m = d.Hallazgos->model();
        // The codes that lost their zeros are one routine conversion: one line, holding the findings.
        ASSERT_EQ(m->rowCount(), 1);
        const QModelIndex group = m->index(0, 0);
        EXPECT_EQ(group.data().toString(),
                  QString::fromUtf8("CodigoConcepto: 1.000 códigos de concepto sin sus ceros → 3 dígitos"));
        ASSERT_EQ(m->rowCount(group), TV_Revision::kShown);
        QStringList headers;
        for (int c = 0; c < m->columnCount(); ++c) headers << m->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(headers,
                  QStringList({"Fila", "Columna", "Valor", "Problema", QString::fromUtf8("Corrección")}));
        EXPECT_EQ(m->index(0, 0, group).data().toString(), "3");
        EXPECT_EQ(m->index(0, 1, group).data().toString(), "CodigoConcepto");
        EXPECT_EQ(m->index(0, 2, group).data().toString(), "2");
        EXPECT_TRUE(m->index(0, 3, group).data().toString().startsWith("Error: "))
            << m->index(0, 3, group).data().toString().toStdString();
        EXPECT_EQ(m->index(0, 4, group).data().toString(), "002");
        EXPECT_EQ(m->index(0, 0, group).data(Qt::BackgroundRole).value<QColor>(), kErrorTint);
        EXPECT_TRUE(d.Resumen->text().contains("Se hallaron 1.199 errores y 1 aviso"))
            << d.Resumen->text().toStdString();
        EXPECT_TRUE(
            d.Resumen->text().contains("Se muestran los primeros 1.000; quedan 199 errores y 1 aviso"))
            << d.Resumen->text().toStdString();
        EXPECT_TRUE(d.Aplicar->isDefault());
        EXPECT_FALSE(d.Guardar->isDefault());
        EXPECT_EQ(d.Guardar->shortcut(), QKeySequence("Alt+G"));
        EXPECT_TRUE(d.Cancelar->property("cancel").toBool());
        d.Cancelar->click();
    };
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_TRUE(checked);
}

TEST_F(ReviewedWindow, WithNothingFoundTheSaveDialogComesStraightAway) {
    Paste(
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\r\nV114702834\t1\t1\t15/11/2026\t002\t1234.50\t3\r\n");
    // 37,04 of tax, all of it taken by the sustraendo of code 002 (Bs 107,50 with the UT of Bs 43).
    EXPECT_EQ(w->Estado->text().toStdString(),
              "1 retención · Monto: 1.234,50 · Retención: 0,00 · sin errores ni avisos");
    SaveDialogDouble dialog(InFolder("R.XML"));
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_EQ(reviews_shown, 0);
    EXPECT_EQ(dialog.shown.size(), 1u);
    ExpectWellFormedRelationFile(InFolder("R.XML"), 1);
}

TEST_F(ReviewedWindow, TheFormatPageExampleHasSevenColumnsAndPassesTheReview) {
    EXPECT_EQ(w->Memo2->parentWidget(), w->TabSheet3);
    EXPECT_TRUE(w->Memo2->isReadOnly());
    const QString text = w->Memo2->toPlainText();
    const qsizetype at = text.indexOf("RifRetenido\tNumeroFactura");
    ASSERT_GE(at, 0);
    const std::string example = text.mid(at).replace("\n", "\r\n").toStdString();
    WithholdingsTable table;
    table.PasteText(example);
    EXPECT_EQ(table.ColCount(), 7);
    EXPECT_EQ(table.RowCount(), 4);
    const Review review = ReviewRelation(table, "J308554839", "2026", "11");
    for (std::size_t i = 0; i < review.Count(); ++i) ADD_FAILURE() << review.Describe(table, i).message;
}

TEST(ClipboardText, SystemClipboardTextArrivesWholeAsUtf8) {
    // The NUL stays: dropping what follows it would lose cells without a word.
    const QString text = QString::fromUtf8("Año\tMonto\r\n") + QChar(0) + QString::fromUtf8("resto\t€ 𝄞");
    QGuiApplication::clipboard()->setText(text);
    EXPECT_EQ(ClipboardText(), std::string("Año\tMonto\r\n\0resto\t€ 𝄞", 27));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(ClipboardText(), "");
}

TEST(ClipboardText, Utf8OfMatchesQtsConversionAndRefusesHalfPairs) {
    const QString texts[] = {"", "abc", QString::fromUtf8("ñ€𝄞\t\r\n\xEF\xBF\xBF"), QString(10000, u'é'),
                             QString(15, u'a') + QString::fromUtf8("𝄞") + QString(40, u'b') +
                                 QString::fromUtf8("ñ€") + QString(17, u'c')};
    for (const QString& t : texts) {
        const QByteArray qt = t.toUtf8();
        EXPECT_EQ(Utf8Of(t), std::string(qt.constData(), static_cast<std::size_t>(qt.size()))) << t.size();
    }
    const char16_t high_alone[] = {u'a', 0xD834, u'b'};
    const char16_t low_alone[] = {u'a', u'b', 0xDD1E};
    const char16_t high_at_end[] = {u'a', 0xD834};
    for (auto [text, position] :
         {std::pair{QString::fromUtf16(high_alone, 3), "2"}, std::pair{QString::fromUtf16(low_alone, 3), "3"},
          std::pair{QString::fromUtf16(high_at_end, 2), "2"}}) {
        EXPECT_TRUE(ThrowsUserError([&] { Utf8Of(text); }, {std::string("carácter ") + position + ")"}))
            << "half a pair at " << position;
    }
}

// Answers the open dialog, the sheet list and the notices while it lives, recording what each was
// shown.
class OpenSeams {
  public:
    OpenSeams() {
        SetOpenDialogAnswerer([this](QWidget*, const OpenDialogSettings& settings) {
            dialogs.push_back(settings);
            return path;
        });
        SetListAnswerer([this](QWidget*, const std::string&, const std::vector<std::string>& items) {
            lists.push_back(items);
            return sheet;
        });
        SetNoticeRecorder([this](QWidget*, const std::string& text) { notices.push_back(text); });
    }
    ~OpenSeams() {
        SetOpenDialogAnswerer(nullptr);
        SetListAnswerer(nullptr);
        SetNoticeRecorder(nullptr);
    }
    OpenSeams(const OpenSeams&) = delete;
    OpenSeams& operator=(const OpenSeams&) = delete;

    std::optional<std::string> path;
    std::optional<std::string> sheet;
    std::vector<OpenDialogSettings> dialogs;
    std::vector<std::vector<std::string>> lists;
    std::vector<std::string> notices;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(WithholdingsWindow, OpenAWorkbookPickingItsSheetInTheFolderOfTheLastFile) {
    Start();
    std::filesystem::create_directory(Path("libros"));
    const std::string workbook = Path("libros/retenciones.xlsx");
    WriteFileAtomically(workbook, ReadFixture("import/retenciones.xlsx"));
    OpenSeams seams;
    seams.path = workbook;
    seams.sheet = "Notas";
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    ASSERT_EQ(seams.dialogs.size(), 1u);
    EXPECT_EQ(
        seams.dialogs[0],
        (OpenDialogSettings{"Abrir archivo de retenciones",
                            "Hojas de cálculo y textos (*.xlsx *.xlsm *.ods *.csv *.tsv *.txt *.xml)", ""}));
    ASSERT_EQ(seams.lists.size(), 1u);
    EXPECT_EQ(seams.lists[0], (std::vector<std::string>{"Retenciones", "Notas"}));
    EXPECT_EQ(Cells(), (Rows{{"Nota", "Valor"}, {"solo en la segunda hoja", "12345678901234600000"}}));
    EXPECT_TRUE(seams.notices.empty());

    // Again, the first sheet: the dialog opens where the last file was.
    seams.sheet = "Retenciones";
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    ASSERT_EQ(seams.dialogs.size(), 2u);
    EXPECT_TRUE(SameFolder(seams.dialogs[1].folder, Path("libros")));
    ASSERT_EQ(Cells().size(), 4u);
    EXPECT_EQ(Cells()[1], (std::vector<std::string>{"V114702834", "00012345", "00000001", "03/11/2026", "002",
                                                    "1234.5", "3"}));
    EXPECT_EQ(Shown(4, 1), "002");
    // The review's status line speaks of what was opened.
    EXPECT_TRUE(w->Estado->text().startsWith("3 retenciones")) << w->Estado->text().toStdString();

    // Cancelling the sheet list, or the dialog, changes nothing.
    const Rows before = Cells();
    seams.sheet = std::nullopt;
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    seams.path = std::nullopt;
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    EXPECT_EQ(Cells(), before);
    EXPECT_EQ(seams.lists.size(), 3u);
    EXPECT_TRUE(errors.texts.isEmpty());
}

// Each dialog opens where its kind of file last went (sheets opened, relations saved), also after a
// restart; a kind with none yet, where any file last went.
TEST_F(WithholdingsWindow, OpenAndSaveDialogsOpenWhereTheirKindLastWent) {
    Start("example.ini");
    std::filesystem::create_directory(Path("entradas"));
    std::filesystem::create_directory(Path("salidas"));
    WriteFileAtomically(Path("entradas/mes.txt"), ReadFixture("ejemplo_retenciones.txt"));
    OpenSeams seams;
    seams.path = Path("entradas/mes.txt");
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    SaveDialogDouble dialog(Path("salidas/R.XML"));
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_TRUE(SameFolder(dialog.shown[0].folder, Path("entradas")));
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    ASSERT_EQ(seams.dialogs.size(), 2u);
    EXPECT_TRUE(SameFolder(seams.dialogs[1].folder, Path("entradas")));
    // The program ends and starts again.
    DestroyForms();
    Start();
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    ASSERT_EQ(seams.dialogs.size(), 3u);
    EXPECT_TRUE(SameFolder(seams.dialogs[2].folder, Path("entradas")));
    ASSERT_EQ(dialog.shown.size(), 2u);
    EXPECT_TRUE(SameFolder(dialog.shown[1].folder, Path("salidas")));
}

TEST_F(WithholdingsWindow, AFileThatCannotBeReadLeavesTheGridAsItWas) {
    Start();
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    const Rows pasted = Cells();
    WriteFileAtomically(Path("cortado.xlsx"), ReadFixture("import/cortado.xlsx"));
    WriteFileAtomically(Path("comilla.csv"), "a;b\n\"x;y\n");
    OpenSeams seams;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Path("cortado.xlsx"), "\"cortado.xlsx\" está dañado"},
        {Path("comilla.csv"), "comilla abierta en la línea 2"},
        {Path("no-existe.ods"), "No se pudo leer el archivo"},
    };
    for (const auto& [path, fragment] : cases) {
        seams.path = path;
        errors.texts.clear();
        QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
        ASSERT_EQ(errors.texts.size(), 1) << path;
        EXPECT_TRUE(errors.texts[0].contains(QString::fromStdString(fragment)))
            << errors.texts[0].toStdString();
        EXPECT_EQ(Cells(), pasted) << path;
    }
}

TEST_F(WithholdingsWindow, ARelationFileSetsThePeriodAndSavesBackTheSameBytes) {
    Start("example.ini");  // the selected company's RIF is J123456789
    const std::string relation = ReadFixture("ejemplo_retenciones_J123456789_201005.xml");
    WriteFileAtomically(Path("anterior.xml"), relation);
    w->Mes->setEditText("11");
    w->Ano->setEditText("2026");
    OpenSeams seams;
    seams.path = Path("anterior.xml");
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    EXPECT_EQ(w->Mes->currentText(), "05");
    EXPECT_EQ(w->Ano->currentText(), "2010");
    ASSERT_EQ(seams.notices.size(), 1u);
    EXPECT_EQ(seams.notices[0], "El período del archivo, Mayo 2010, quedó como mes y año de la relación.");
    EXPECT_TRUE(seams.lists.empty());

    SaveDialogDouble dialog(Path("NUEVA.XML"));
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_EQ(ReadFile(Path("NUEVA.XML")), relation);

    // Another agent's file, of a one-digit month: said so, and the month gets its zero.
    std::string other = relation;
    other.replace(other.find("J123456789"), 10, "J308554839");
    other.replace(other.find("201005"), 6, "20263");
    WriteFileAtomically(Path("otra.xml"), other);
    seams.path = Path("otra.xml");
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    EXPECT_EQ(w->Mes->currentText(), "03");
    EXPECT_EQ(w->Ano->currentText(), "2026");
    ASSERT_EQ(seams.notices.size(), 2u);
    EXPECT_NE(seams.notices[1].find("Marzo 2026"), std::string::npos) << seams.notices[1];
    EXPECT_NE(
        seams.notices[1].find("RIF \"J308554839\", pero la empresa seleccionada tiene el RIF \"J123456789\""),
        std::string::npos)
        << seams.notices[1];

    // The same agent written with hyphens is the same agent: nothing said of the RIF.
    other.replace(other.find("J308554839"), 10, "j-12345678-9");
    WriteFileAtomically(Path("otra.xml"), other);
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    ASSERT_EQ(seams.notices.size(), 3u);
    EXPECT_EQ(seams.notices[2].find("RIF"), std::string::npos) << seams.notices[2];
}

}  // namespace

// Routine conversions of one kind in one column are one line each, with their count, after the errors
// that need a person and before the avisos; opened, their findings show their cells, take a typed
// correction, and are applied with the rest.
TEST_F(ReviewedWindow, RoutineConversionsAreOneLinePerKindAndColumn) {
    Paste(
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\r\n"
        "V114702834\t1\t00-001234\t15/11/2026\t002\t1234,50\t3\r\n"
        "V114702834\t2\t00-000099\t15/11/2026\t002\t10,25\t3\r\n"
        "V114702834\tFactura ñ\t7\t15/11/2026\t002\t3,00\t3\r\n"
        "V114702834\t4\t8\t15/11/2026\t002\t5.000\t3,5\r\n"
        "V114702834\t5\t9\t15/11/2026\t002\t6\t15\r\n");
    std::vector<QString> lines;
    std::vector<std::pair<int, int>> cells_shown;
    int showings = 0;
    answer_review = [&](TV_Revision& d) {
        // After the corrections the dialog comes back with what needs a person: cancelled there.
        if (++showings > 1) return d.Cancelar->click();
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        QAbstractItemModel* m = d.Hallazgos->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex line = m->index(r, 0);
            lines.push_back(m->rowCount(line) > 0
                                ? line.data().toString() + " [" + QString::number(m->rowCount(line)) + "]"
                                : m->index(r, 1).data().toString() + " " + line.data().toString());
        }
        // The amounts' group: its findings in row order, each naming its cell and its correction.
        QModelIndex amounts;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().startsWith("MontoOperacion: ")) amounts = m->index(r, 0);
        ASSERT_TRUE(amounts.isValid());
        ASSERT_EQ(m->rowCount(amounts), 3);
        EXPECT_FALSE(d.Hallazgos->isExpanded(amounts));  // closed until asked
        d.Hallazgos->setFocus();
        d.Hallazgos->setCurrentIndex(amounts);
        QTest::keyClick(d.Hallazgos, Qt::Key_Plus);  // + on a group opens it
        EXPECT_TRUE(d.Hallazgos->isExpanded(amounts));
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(m->index(r, 0, amounts).data().toString() + " " +
                          m->index(r, 2, amounts).data().toString() + " " +
                          m->index(r, 4, amounts).data().toString(),
                      (QStringList{"2 1234,50 1234.50", "3 10,25 10.25", "4 3,00 3.00"}[r]));
        // "Ver en la tabla" and a double click on a grouped finding show its cell; the dialog stays.
        d.Hallazgos->setCurrentIndex(m->index(1, 0, amounts));
        d.Ver->click();
        cells_shown.push_back({w->Grid->currentIndex().row(), w->Grid->currentIndex().column()});
        const QRect third = d.Hallazgos->visualRect(m->index(2, 2, amounts));
        QTest::mouseClick(d.Hallazgos->viewport(), Qt::LeftButton, {}, third.center());
        QTest::mouseDClick(d.Hallazgos->viewport(), Qt::LeftButton, {}, third.center());
        cells_shown.push_back({w->Grid->currentIndex().row(), w->Grid->currentIndex().column()});
        EXPECT_TRUE(d.isVisible());
        // The group line itself holds no cell and takes no correction.
        EXPECT_FALSE(m->flags(amounts.siblingAtColumn(4)) & Qt::ItemIsEditable);
        // A correction typed on a grouped finding replaces the one offered.
        EXPECT_TRUE(m->setData(m->index(0, 4, amounts), "1234.5"));
        d.Aplicar->click();
    };
    SaveDialogDouble dialog(InFolder("R.XML"));
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_EQ(showings, 2);
    EXPECT_EQ(
        lines,
        (std::vector<QString>{
            // Errors a person must look at: an invoice number with no sure correction,
            // an amount that may be thousands or decimals, and a lone conversion.
            "NumeroFactura 4", "MontoOperacion 5", "PorcentajeRetencion 5",
            QString::fromUtf8("NumeroControl: 2 números de control con prefijo de serie o separadores → "
                              "solo los dígitos [2]"),
            QString::fromUtf8("MontoOperacion: 3 montos con coma decimal → punto [3]"),
            "PorcentajeRetencion 6",  // an unusual rate: an aviso
        }));
    // The grid's cells of rows 3 and 4 of the sheet, in its column MontoOperacion.
    EXPECT_EQ(cells_shown, (std::vector<std::pair<int, int>>{{2, 5}, {3, 5}}));
    EXPECT_EQ(w->Table().Cell(5, 1), "1234.5");
    EXPECT_EQ(w->Table().Cell(5, 2), "10.25");
    EXPECT_EQ(w->Table().Cell(5, 3), "3.00");
    EXPECT_EQ(w->Table().Cell(2, 1), "001234");
    EXPECT_EQ(w->Table().Cell(2, 2), "000099");
    EXPECT_EQ(w->Table().Cell(6, 4), "3.5");
}
