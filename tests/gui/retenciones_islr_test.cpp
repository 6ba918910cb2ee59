/*
 * Drives the ISLR withholdings window from its proposed period to the bytes of the exported file.
 * Start() builds the windows, Paste() sends clipboard text through the window into its table and
 * grid, and a click on a button starts an export, with SaveDialogDouble answering for the user and
 * recording what it was shown. Results are read back from the table, the grid's model, the status
 * line, the collected error texts and the files on disk. The date and the settings file have to be
 * in place before Start(), and tests that start more than once call DestroyForms() at the end of
 * each round.
 */
#include "retenciones/ui/Retenciones_ISLR.h"

#include <gtest/gtest.h>

#include "tests/gui/IslrWindowTest.h"

namespace {

// The proposal is the calendar month before today, so in January the year steps back as well: 15
// January 2011 gives "12" and "2010", while 1 March 2011 gives "02" and "2011". The month keeps
// its leading zero, as in the list.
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
        // The date has to be set before Start(), since the period is proposed while the windows
        // are built. Each round replaces the provider with one that reads its own case.
        SetTodayProvider([&] { return c.today; });
        Start();
        EXPECT_EQ(w->Mes->currentText(), c.mes) << c.today.year << "-" << c.today.month;
        // For July 2031 the year is found only in the combo's edit text, because the list ends at
        // 2020; that works because the combo is editable.
        EXPECT_EQ(w->Ano->currentText(), c.ano) << c.today.year << "-" << c.today.month;
        EXPECT_EQ(w->Ano->count(), 12);  // the list is not extended
        // The next round builds a new set of windows, so this round's set goes first; w must not
        // be used again before the next Start().
        DestroyForms();
    }
    EXPECT_TRUE(errors.texts.isEmpty());
}

// Texts, lists and flags can be read from a window that is still hidden; the pixel geometry
// further down is read only once the window is shown.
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
    // No button may answer Enter or Escape pressed elsewhere in the window. property() of a name
    // that was never set gives an invalid QVariant, whose toBool() is false, so a button without
    // the property passes too.
    for (QPushButton* b : {w->PegarDatos, w->GenerarArchivo, w->AbrirArchivo}) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->property("cancel").toBool());
    }
    // ASSERT, because the pages are read by index from here on.
    ASSERT_EQ(w->PageControl1->count(), 3);
    EXPECT_EQ(w->PageControl1->tabText(0), "Datos");
    EXPECT_EQ(w->PageControl1->tabText(1), "Ejemplo");
    EXPECT_EQ(w->PageControl1->tabText(2), "Formato SENIAT");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
    EXPECT_EQ(w->Grid->parentWidget(), w->TabSheet1);
    EXPECT_EQ(w->Memo1->parentWidget(), w->TabSheet2);

    // The sample is the sample file's five lines, nothing after the fifth.
    QString sample = QString::fromStdString(ReadFixture("ejemplo_retenciones.txt"));
    // toPlainText() separates its lines with \n alone, so the fixture's Windows line ends are
    // folded first; otherwise equal texts would compare as different.
    sample.replace("\r\n", "\n");
    EXPECT_EQ(w->Memo1->toPlainText(), sample);
    // Each line is one block, and a line end after the fifth would open an empty sixth, so the
    // count of 5 also rules out a trailing line end.
    EXPECT_EQ(w->Memo1->document()->blockCount(), 5);
    EXPECT_FALSE(w->Memo1->isReadOnly());
    EXPECT_EQ(w->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);  // its rows stay rows
    EXPECT_EQ(w->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    w->resize(698, 411);
    w->show();
    // Resize and layout events are handled by the event loop, so the geometry is settled only
    // after this call. The second resize needs it again for the same reason.
    QApplication::processEvents();
    // The heights add up to the window's: 59 for the panel, 332 for the pages and 20 for the
    // status line make 411. At 900 by 600 the panel and the status line keep their heights and the
    // pages take the remaining 521.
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
    // The panel has grown from 698 to 900 wide, yet the button keeps its place and size.
    EXPECT_EQ(w->PegarDatos->geometry(), QRect(230, 10, 177, 25));
}

// Tab passes over widgets that are not visible, so the window is shown first and the chain ends at
// the widget of the page in front: Grid for page 0, Memo1 for page 1.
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
    // With nothing pasted the grid is one blank cell and not a table of no rows; pasting an empty
    // text returns to the same state.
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
    // The first and last column and row are checked: those added by the paste get the same 100 by
    // 16 and are not fitted to their text.
    EXPECT_EQ(grid->columnWidth(0), 100);
    EXPECT_EQ(grid->columnWidth(5), 100);
    EXPECT_EQ(grid->rowHeight(0), 16);
    EXPECT_EQ(grid->rowHeight(4), 16);
    // index() takes the row first, while Shown() and Table().Cell() take the column first, so
    // index(1, 2) here and Shown(2, 1) below are the same cell.
    const QModelIndex cell = grid->model()->index(1, 2);
    // The model refuses edits by itself, through the flags and through setData(), so the cells
    // would hold even if the view had an edit trigger.
    EXPECT_EQ(grid->model()->flags(cell), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_FALSE(grid->model()->setData(cell, "x"));

    // Typing into a cell changes nothing.
    w->show();
    grid->setCurrentIndex(cell);
    // Typed letters and F2 are the usual ways to open an editor in an item view, and Return would
    // commit what was typed. The model's text and the table behind it are both checked afterwards.
    QTest::keyClicks(grid, "zz");
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(Shown(2, 1), "00000001");
    EXPECT_EQ(w->Table().Cell(2, 1), "00000001");
}

// Ctrl+C in the grid puts the selected range on the clipboard as a spreadsheet takes it.
TEST_F(WithholdingsWindow, CtrlCCopiesTheSelectedRangeForASpreadsheet) {
    Start();
    // Row V1 holds a cell with a TAB inside it, quoted so that the TAB does not end the cell.
    Paste("Rif\tFactura\tMonto\r\nV1\t\"F\t1\"\t10\r\nV2\tF2\t20\r\n");
    w->show();
    QTableView* grid = w->Grid;
    grid->setFocus();
    // The corners are row 1, column 1 and row 2, column 2: Factura and Monto of both data rows,
    // without the header or the Rif column.
    const QItemSelection range(grid->model()->index(1, 1), grid->model()->index(2, 2));
    grid->selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
    // Cleared first, so that the text found below can only come from the key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Cells are parted by a TAB and each row ends with CRLF, the last one too. The cell with the
    // inner TAB gets its quotes back; without them it would paste as two cells.
    EXPECT_EQ(QApplication::clipboard()->text(), "\"F\t1\"\t10\r\nF2\t20\r\n");
    EXPECT_TRUE(errors.texts.isEmpty());
}

// Who is being declared is in sight above the table, and so is the lack of a company.
TEST_F(WithholdingsWindow, TheSelectedCompanyIsShownAboveTheTable) {
    struct Case {
        // The fixture to start with; nullptr starts without a settings file, and so without a
        // company.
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
        // The file of the round before would still be there for the case that has to start without
        // one.
        std::filesystem::remove(SettingsPath());
        Start(c.settings);
        // "CE0" is the beginning of CE01 but no code in itself, and the line must say so instead
        // of settling for the nearest company.
        if (c.selector) V_Principal->Empresa->setEditText(QString::fromUtf8(c.selector));
        // The line is read while the window is open, after the main window's button has opened it,
        // since the selector's text was changed after start-up and the line has to follow it.
        WhileOpen(w, V_Principal->B_Retenciones_ISLR,
                  [&] { EXPECT_EQ(w->EmpresaActual->text().toStdString(), c.line) << c.settings; });
        // On a first start the main window says where to begin; with a company it says nothing.
        EXPECT_EQ(V_Principal->Sugerencia->isHidden(), c.settings != nullptr) << c.settings;
        DestroyForms();
    }
}

// A paste replaces the whole table and the model's size follows: 6 columns by 5 rows, then 2 by 2,
// then the single blank cell.
TEST_F(WithholdingsWindow, PasteFillsTheGridFromTheClipboardAndReplacesEarlierContent) {
    Start();
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    ASSERT_EQ(w->Table().ColCount(), 6);
    // The header counts as row 0 of the table, so five rows are four withholdings.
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

    // An empty clipboard clears the grid and is not reported as an error.
    Paste("");
    EXPECT_EQ(Cells(), (std::vector<std::vector<std::string>>{{""}}));
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(WithholdingsWindow, RowsCopiedOnAnyPlatformFillTheGridUnderTheirHeaders) {
    // Written before Start(), which fills the selector from it. This RIF and the period typed
    // below, 11 and 2026, are the ones in the name of the expected file, J308554839_202611.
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
    // Each \n of the fixture becomes the given line end and every other character is copied. A \r
    // already there would stay, so the fixture itself must end its lines with LF alone.
    auto with_ends = [&](const std::string& end) {
        std::string text;
        // Both branches have to be a std::string for the conditional to compile as meant, hence
        // std::string(1, c) for a single character.
        for (const char c : calc) text += c == '\n' ? end : std::string(1, c);
        return text;
    };
    for (const char* end : {"\n", "\r\n", "\r"}) {
        Paste(with_ends(end));
        // Escapes the control characters, so that a failure names the line end readably and does
        // not break the message.
        const std::string what = ::testing::PrintToString(end);
        ASSERT_EQ(w->Grid->model()->columnCount(), 7) << what;
        ASSERT_EQ(w->Grid->model()->rowCount(), 5) << what;
        EXPECT_EQ(Shown(6, 0), "PorcentajeRetencion") << what;
        EXPECT_EQ(Shown(1, 3), "A B") << what;
        // An empty cell keeps its place: column 2 is blank while the date stays in column 3 and is
        // not drawn to the left.
        EXPECT_EQ(Shown(2, 3), "") << what;
        EXPECT_EQ(Shown(3, 3), "30/11/2026") << what;
        EXPECT_EQ(Shown(4, 3), "ñandú") << what;
        EXPECT_EQ(Shown(6, 4), "3") << what;
        // Without this, a round whose export failed could pass on the file left by the round
        // before.
        std::filesystem::remove(Utf8Path(target));
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
        // One expected file serves all three rounds, so the line end of the clipboard may leave no
        // trace in the output.
        EXPECT_EQ(ReadFile(target), ReadFixture("clipboard-calc-linux-es_VE_J308554839_202611.xml")) << what;
        // The number is the count of withholdings expected in the file, which is the grid's five
        // rows less the header.
        ExpectWellFormedRelationFile(target, 4);
    }
    // Calc quotes a cell that holds a line end or a TAB: the four withholdings stay four rows.
    Paste(ReadFixture("clipboard-calc-linux-tsvc.txt"));
    EXPECT_EQ(w->Grid->model()->rowCount(), 5);
    EXPECT_EQ(w->Grid->model()->columnCount(), 7);
    EXPECT_TRUE(w->Estado->text().startsWith("4 retenciones")) << w->Estado->text().toStdString();

    // These cases settle which blanks are dropped. An empty first cell stays when other rows fill
    // that column; a first column empty in every row, header included, goes; a line of TABs alone
    // goes. The last text also stops without a line end, and its final row still counts.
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
        // The first row of each expected table has the full width, so its length is the column
        // count.
        EXPECT_EQ(w->Grid->model()->columnCount(), static_cast<int>(c.cells[0].size())) << c.what;
        EXPECT_EQ(w->Grid->model()->rowCount(), static_cast<int>(c.cells.size())) << c.what;
    }
}

// A failed paste does not keep the earlier rows: the grid falls back to one blank cell, while the
// proposed period stays.
TEST_F(WithholdingsWindow, AClipboardThatCannotBeReadIsReportedAndLeavesTheGridEmpty) {
    Start();
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    // Installed after a good paste, so that the failure meets a full grid and not one that was
    // blank anyway.
    SetClipboardTextProvider([]() -> std::string { throw UserError("No se pudo leer el portapapeles"); });
    QTest::mouseClick(w->PegarDatos, Qt::LeftButton);
    // The message is shown once, with a final full stop that the exception's text does not have.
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
    // Taken after the paste and before any export, to show later that exporting only adds to the
    // line.
    const std::string figures = w->Estado->text().toStdString();
    ASSERT_TRUE(figures.starts_with("4 retenciones · Monto: ")) << figures;

    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    EXPECT_EQ(ReadFile(target), ReadFixture("ejemplo_retenciones_J123456789_201005.xml"));
    EXPECT_EQ(ExpectWellFormedRelationFile(target, 4).rif_agente, "J123456789");
    const SaveDialogSettings expected{"Archivo para exportar al SENIAT", "Texto (*.XML)", "*.XML",
                                      "RETENCIONES_SENIAT.XML", ""};
    // One click shows one dialog. ASSERT, because the first entries are read next.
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
    // The folder is the one field that may differ and has just been checked, so it is copied over
    // and the rest compared as a whole.
    SaveDialogSettings again = expected;
    again.folder = dialog.shown[1].folder;
    EXPECT_EQ(dialog.shown[1], again);
    // The figures stay, and where the file went follows them.
    EXPECT_EQ(w->Estado->text().toStdString(), figures + " · Guardado en " + InFolder("SEGUNDA.XML"));
    EXPECT_EQ(ReadFile(InFolder("SEGUNDA.XML")), ReadFile(target));
    ExpectWellFormedRelationFile(InFolder("SEGUNDA.XML"), 4);
    EXPECT_EQ(w->Table().RowCount(), 5);
}

// Rows pasted or opened with one company selected do not go out under another's RIF without a word:
// in either window, each way out asks once, "Cancelar" first.
TEST_F(WithholdingsWindow, RowsOfOneCompanyGoOutUnderAnotherOnlyAfterOneQuestion) {
    // The selector lists the companies in the order of their keys, so index 0 is CE01 and index 1
    // is DI02 in the switches below.
    WriteFile(
        SettingsPath(),
        "generales_General=\r\nempresa000_nombre=Comercial Este\r\nempresa000_rif=J123456789\r\n"
        "empresa000_codigo=CE01\r\nempresa001_nombre=Distribuidora Iris\r\nempresa001_rif=J308554839\r\n"
        "empresa001_codigo=DI02\r\n");
    Start();
    TV_Retenciones_IVA* iva = V_Retenciones_IVA;
    ASSERT_NE(iva, nullptr);
    // The question writes the RIF with dashes, J308554839 as J-30855483-9, though the settings
    // hold it without them.
    const std::string text =
        "Estas filas se pegaron con CE01 seleccionada; ahora está seleccionada DI02 (RIF J-30855483-9). Si "
        "sigue, lo que se genere llevará los datos de DI02 con las filas de CE01 (RIF J-12345678-9).";
    // Each button is paired with the paste button of its own window, because the two windows hold
    // their rows separately.
    struct Way {
        const char* what;
        QPushButton* paste;
        QPushButton* button;
    } ways[] = {
        {"Generar archivo ISLR", w->PegarDatos, w->GenerarArchivo},
        {"Comprobantes ISLR", w->PegarDatos, w->Comprobantes},
        {"AR-CV", w->PegarDatos, w->Arcv},
        {"Generar archivo IVA", iva->PegarDatos, iva->GenerarArchivo},
        {"Comprobantes IVA", iva->PegarDatos, iva->Comprobantes},
    };
    SaveDialogDouble dialog(InFolder("RELACION.XML"));
    // Each round pastes under CE01, switches to DI02 and presses one button. The paste ties the
    // rows to the company selected at that moment, so each round starts afresh.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        V_Principal->Empresa->setCurrentIndex(0);
        // The ISLR sheet serves for the IVA window too: the question comes first, and cancelling
        // it reports no error about the columns.
        clipboard = ReadFixture("ejemplo_retenciones.txt");
        QTest::mouseClick(way.paste, Qt::LeftButton);
        V_Principal->Empresa->setCurrentIndex(1);
        // One recorder for each round, so that the count below stands for a single press.
        QuestionRecorder questions;  // "Cancelar"
        QTest::mouseClick(way.button, Qt::LeftButton);
        ASSERT_EQ(questions.texts.size(), 1u);
        EXPECT_EQ(questions.texts[0], text);
        EXPECT_EQ(questions.buttons, (std::vector<std::string>{"Generar para DI02", "Cancelar"}));
        EXPECT_TRUE(dialog.shown.empty());
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
    }
    // Going on: the file is DI02's, and the rows are DI02's from then on.
    QuestionRecorder questions;
    // The answer is the index of a button: 0 goes on and 1 is "Cancelar", in the order checked
    // above.
    questions.answer = 0;
    // The loop left DI02 selected, so these rows are pasted under DI02. After the switch to index
    // 0 the question names CE01, and the file carries CE01's RIF, J123456789.
    QTest::mouseClick(w->PegarDatos, Qt::LeftButton);
    V_Principal->Empresa->setCurrentIndex(0);
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    ASSERT_EQ(questions.texts.size(), 1u);
    EXPECT_NE(questions.texts[0].find("ahora está seleccionada CE01"), std::string::npos)
        << questions.texts[0];
    EXPECT_EQ(ExpectWellFormedRelationFile(InFolder("RELACION.XML"), 4).rif_agente, "J123456789");
    // Having gone on once, the rows belong to the company now selected: the second press adds no
    // question and goes straight to a second save dialog.
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_EQ(questions.texts.size(), 1u);
    EXPECT_EQ(dialog.shown.size(), 2u);
}

TEST_F(WithholdingsWindow, CancellingTheDialogWritesNothing) {
    Start("example.ini");
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    const QString status = w->Estado->text();
    // nullopt stands for a dialog closed without a choice.
    SaveDialogDouble dialog(std::nullopt);
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    EXPECT_EQ(dialog.shown.size(), 1u);
    EXPECT_TRUE(errors.texts.isEmpty());
    EXPECT_EQ(w->Estado->text(), status);
    // The settings file is alone in the folder, so neither an empty target nor a temporary file
    // was left by the cancelled export.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"Morvak_Anexo.ini"});
    EXPECT_EQ(w->Table().RowCount(), 5);
}

// The period is the year's text followed by the month's, neither padded nor completed: 2012 and
// "3" give "20123", and 2012 with no month gives "2012". Without a company the file is still
// written, with an empty RifAgente.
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
        // With the proposed month selected, the first key typed replaces it instead of adding to
        // it.
        w->Mes->lineEdit()->selectAll();
        QTest::keyClicks(w->Mes, c.mes);  // typed: the completion must not add a zero
        // keyClicks() with an empty text presses nothing and would leave the proposed month
        // standing, so the empty case is set directly.
        if (!*c.mes) w->Mes->setEditText("");
        w->Ano->setEditText(c.ano);
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("\n").toStdString();
        EXPECT_EQ(ReadFile(target), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n" + std::string(c.root) +
                                        "\r\n</RelacionRetencionesISLR>\r\n")
            << c.mes;
        // Nothing was pasted in this test, so the file is the root element alone, with zero
        // withholdings.
        const ParsedRelation parsed = ExpectWellFormedRelationFile(target, 0);
        EXPECT_EQ(parsed.periodo, std::string(c.ano) + c.mes);
        DestroyForms();
    }
}

TEST_F(WithholdingsWindow, ExportErrorsAreShownAndTheWindowKeepsItsState) {
    Start("example.ini");
    Paste(ReadFixture("ejemplo_retenciones.txt"));
    w->Mes->setEditText("07");
    // The folder does not exist. The export has to report that with the full path and must not
    // create the folder, which the last check confirms.
    SaveDialogDouble dialog(InFolder("no-existe/R.XML"));
    WhileOpen(w, V_Principal->B_Retenciones_ISLR, [&] {
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        // A failed ASSERT leaves only the lambda, so the checks after WhileOpen still run.
        ASSERT_EQ(errors.texts.size(), 1);
        EXPECT_TRUE(errors.texts[0].contains(QString::fromStdString(InFolder("no-existe/R.XML"))))
            << errors.texts[0].toStdString();

        // A table that would give a malformed file is refused before the dialog is shown.
        Paste("Rif Retenido\tMonto\r\nV1\t2\r\n");
        // An XML element name cannot hold a space, so the header "Rif Retenido" cannot become one;
        // the error names that header.
        QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(errors.texts.size(), 2);
        EXPECT_TRUE(errors.texts[1].contains("Rif Retenido")) << errors.texts[1].toStdString();
        EXPECT_EQ(dialog.shown.size(), 1u);
    });
    // Neither failure clears anything: the table holds the last paste, one header and one row, and
    // the period is still the typed month with the proposed year.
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
        // A key that a child ignores goes on to its parent, and a QDialog closes on Escape by
        // default, so the key is sent to the window and also to its grid, a combo and a button.
        for (QWidget* target : {static_cast<QWidget*>(w), static_cast<QWidget*>(w->Grid),
                                static_cast<QWidget*>(w->Mes), static_cast<QWidget*>(w->GenerarArchivo)}) {
            QTest::keyClick(target, Qt::Key_Escape);
        }
        openAfterEscape = w->isVisible();
        placed = w->pos();
        w->move(placed + QPoint(7, 9));
        // Read back after move(), because the window system may place the window elsewhere than
        // asked; the comparison on reopening needs the real place.
        placed = w->pos();
    });
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(errors.texts.isEmpty());

    // Set inside the lambda, so that a window that never opened again fails the test instead of
    // skipping the checks unseen.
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
    // Takes the clipboard double away, so that the paste button reads the system clipboard filled
    // further down.
    SetClipboardTextProvider(nullptr);
    Start();
    ASSERT_NE(V_Configurar, nullptr);
    ASSERT_EQ(V_Principal->Empresa->count(), 0);

    WhileOpen(V_Configurar, V_Principal->Configurar, [&] {
        QTest::mouseClick(V_Configurar->AgregarEmpresa, Qt::LeftButton);
        // Looked up only after the click, which adds the page for the new company and brings it to
        // the front.
        auto* page = V_Configurar->Empresas->currentWidget()->findChild<TV_Forma_Configurar_Empresa*>();
        ASSERT_NE(page, nullptr);
        QTest::keyClicks(page->nombre, "Distribuidora Ejemplo");
        QTest::keyClicks(page->rif, "J123456789");
        QTest::keyClicks(page->codigo, "CE01");
        // Ok has to save the settings and hand the company to the main window's selector; both are
        // checked once the dialog has closed.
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
    // The same expected file as for the company read from example.ini: one typed by hand gives the
    // same bytes. The period is never touched here, so 201005 is the start-up proposal.
    EXPECT_EQ(ReadFile(target), ReadFixture("ejemplo_retenciones_J123456789_201005.xml"));
    const ParsedRelation parsed = ExpectWellFormedRelationFile(target, 4);
    EXPECT_EQ(parsed.rif_agente, "J123456789");
    EXPECT_EQ(parsed.periodo, "201005");
}

}  // namespace
