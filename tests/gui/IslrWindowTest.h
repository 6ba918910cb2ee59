#pragma once

// The ISLR window's tests' fixture: the whole program as start-up builds it, beside a settings file in
// its own program folder. Shared by the files of those tests, one per subject.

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
#include "iva/ui/Retenciones_IVA.h"
#include "platform/Ask.h"
#include "platform/Clipboard.h"
#include "platform/Program.h"
#include "platform/Today.h"
#include "retenciones/Review.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tabla/ui/TV_Revision.h"
#include "tabla/ui/WithholdingsModel.h"
#include "tests/TestFiles.h"
#include "tests/UserErrors.h"
#include "tests/XmlJudge.h"
#include "tests/gui/FocusChain.h"
#include "tests/gui/Modal.h"
#include "tests/gui/ProgramFolderTest.h"
#include "tests/gui/QuestionRecorder.h"
#include "tests/gui/SaveDialogDouble.h"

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
