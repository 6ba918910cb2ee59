#include <gtest/gtest.h>

#include "tests/gui/IslrWindowTest.h"

namespace {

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
