// The month by keyboard alone: every step of the program's work reached with Tab, Enter, Escape,
// the arrows and Ctrl+V, each key sent to whatever control has the focus, as a user's keyboard does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "configurar/ui/Configurar.h"
#include "configurar/ui/Forma_Configurar_Empresa.h"
#include "platform/Clipboard.h"
#include "platform/PageControl.h"
#include "platform/Today.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tabla/ui/TV_Revision.h"
#include "tests/TestFiles.h"
#include "tests/gui/Keys.h"
#include "tests/gui/ProgramFolderTest.h"
#include "tests/gui/SaveDialogDouble.h"

namespace {

QWidget* Focus() { return QApplication::focusWidget(); }

// The name of the control with the focus; a combo box's edit and a tab row go by their control's.
std::string FocusName() {
    QWidget* w = Focus();
    if (!w) return "<nada>";
    QString name = w->objectName();
    if ((name.isEmpty() || name.startsWith("qt_")) && w->parentWidget())
        name = w->parentWidget()->objectName();
    return name.toStdString();
}

// Types text into the field with the focus.
void TypeHere(const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(Focus());
    ASSERT_NE(edit, nullptr) << "the focus is on " << FocusName() << ", no field";
    Type(edit, text);
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_NE(Focus(), nullptr) << "no control has the focus";
    QTest::keyClick(Focus(), key, modifiers);
}

// Types ASCII text key by key, each key to whatever control has the focus then (the first may open an
// editor that takes the rest).
void TypeKeys(const char* text) {
    for (; *text; ++text) {
        ASSERT_NE(Focus(), nullptr) << "no control has the focus";
        QTest::keyClick(Focus(), *text);
    }
}

// Presses Tab (or Shift+Tab) until the focus is on name; fails after a round of the window.
void TabTo(const std::string& name, bool back = false) {
    for (int i = 0; i < 20 && FocusName() != name; ++i) Key(back ? Qt::Key_Backtab : Qt::Key_Tab);
    ASSERT_EQ(FocusName(), name);
}

// Steps of a walk through windows, each run once the named window is the active one (the modal
// window on top, or else the main window). A step runs from a timer of its own, so a key that opens
// a modal window blocks only that step while the next steps go on inside the window's loop.
class KeyboardWalk {
  public:
    struct Step {
        const char* window;
        std::function<void()> keys;
    };

    // Runs the steps; fails, naming the step, when one's window is not on top within a few seconds
    // (then every modal window is closed, so the test never hangs).
    void Run(const std::vector<Step>& steps) {
        std::size_t next = 0;
        bool running = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (running || next >= steps.size()) return;
            QWidget* top = QApplication::activeModalWidget();
            if (!top) top = V_Principal;
            if (!top || top->objectName() != steps[next].window || !top->isVisible()) return;
            QApplication::setActiveWindow(top);
            running = true;
            const Step& step = steps[next++];
            QTimer::singleShot(0, [&running, &step] {
                running = false;  // a step that opens a modal window lets the next one run inside it
                step.keys();
            });
        });
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, [&] {
            while (QWidget* top = QApplication::activeModalWidget()) top->close();
        });
        poll.start();
        failsafe.start(10000);
        while (next < steps.size() && failsafe.isActive()) QTest::qWait(5);
        // The last step's window has closed, or the failsafe closed what was open.
        while (QApplication::activeModalWidget() && failsafe.isActive()) QTest::qWait(5);
        EXPECT_EQ(next, steps.size()) << "the walk stopped before the step for " << steps[next].window;
    }
};

class KeyboardMonth : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        SetTodayProvider([] { return CalendarDate{2026, 12, 15}; });
        SetClipboardTextProvider([this] { return clipboard; });
    }
    void TearDown() override {
        ProgramFolderTest::TearDown();
        SetTodayProvider(nullptr);
        SetClipboardTextProvider(nullptr);
    }
    std::string clipboard;
};

TEST_F(KeyboardMonth, AddACompanyPasteReviewAndSaveWithTheKeyboardAlone) {
    const std::string saved = InFolder("relacion.xml");
    SaveDialogDouble save(saved);
    clipboard =
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\n"
        "v114702834\tFactura ñ\t00001234\t15/11/2026\t002\t1234.50\t3\n";
    // One company is stored; the walk adds a second and chooses it.
    WriteFile(SettingsPath(),
              "empresa000_nombre=Otra\r\nempresa000_rif=J300000010\r\nempresa000_codigo=OT01\r\n");
    CreateProgramWindows();
    V_Principal->show();
    QApplication::setActiveWindow(V_Principal);
    QApplication::processEvents();
    TV_Retenciones_ISLR* w = V_Retenciones_ISLR;
    std::vector<std::string> review_focus;

    KeyboardWalk().Run({
        {"V_Principal",
         [] {
             // The main window's tab order: the withholdings button first, then Configurar, then the
             // selector.
             EXPECT_EQ(FocusName(), "B_Retenciones_ISLR");
             Key(Qt::Key_Tab);
             EXPECT_EQ(FocusName(), "Configurar");
             Key(Qt::Key_Return);
         }},
        {"V_Configurar",
         [] {
             TabTo("AgregarEmpresa");
             Key(Qt::Key_Return);
             EXPECT_EQ(V_Configurar->Empresas->count(), 2);
             // The new page takes the keyboard in its code, then Tab goes on to the name and the RIF.
             EXPECT_EQ(FocusName(), "codigo");
             TypeHere("CE01");
             Key(Qt::Key_Tab);
             EXPECT_EQ(FocusName(), "nombre");
             TypeHere("Comercial El Ávila, C.A.");
             Key(Qt::Key_Tab);
             EXPECT_EQ(FocusName(), "rif");
             TypeHere("J308554839");
             EXPECT_EQ(V_Configurar->Empresas->tabText(1), "CE01");
             Key(Qt::Key_Return);  // OK, from a field
         }},
        {"V_Principal",
         [] {
             // The selector shows the first company again; the arrow chooses the new one.
             EXPECT_EQ(V_Principal->Empresa->currentText(), "OT01");
             TabTo("Empresa");
             Key(Qt::Key_Down);
             EXPECT_EQ(V_Principal->Empresa->currentText(), "CE01");
             TabTo("B_Retenciones_ISLR", true);
             Key(Qt::Key_Return);
         }},
        {"V_Retenciones_ISLR",
         [w] {
             TabTo("Grid");
             Key(Qt::Key_V, Qt::ControlModifier);  // what "Pegar datos tabulados (Excel)" does
             ASSERT_EQ(w->Table().RowCount(), 2);
             // The focus is on a cell the user sees, and the arrows move it.
             EXPECT_EQ(w->Grid->currentIndex(), w->Grid->model()->index(0, 0));
             Key(Qt::Key_Down);
             Key(Qt::Key_Right);
             EXPECT_EQ(w->Grid->currentIndex(), w->Grid->model()->index(1, 1));
             // Escape closes nothing here.
             Key(Qt::Key_Escape);
             EXPECT_TRUE(w->isVisible());
             TabTo("GenerarArchivo");
             Key(Qt::Key_Return);
         }},
        {"V_Revision",
         [&review_focus] {
             // The list starts on the first finding's correction; Left and Right move between columns,
             // typing on any column of a finding writes its correction, and Enter ends the typing.
             review_focus.push_back(FocusName());
             auto* list = qobject_cast<QTreeView*>(Focus());
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->currentIndex().column(), 4);
             for (int i = 0; i < 5 && list->currentIndex().siblingAtColumn(1).data() != "NumeroFactura"; ++i)
                 Key(Qt::Key_Down);
             ASSERT_EQ(list->currentIndex().siblingAtColumn(1).data(), "NumeroFactura");
             Key(Qt::Key_Left);
             Key(Qt::Key_Left);
             EXPECT_EQ(list->currentIndex().column(), 2);
             Key(Qt::Key_Right);
             EXPECT_EQ(list->currentIndex().column(), 3);
             TypeKeys("F1");
             Key(Qt::Key_Return);
             QTest::qWait(20);  // the editor hands its text over once its Enter is done
             EXPECT_EQ(list->currentIndex().siblingAtColumn(4).data(), "F1");
             EXPECT_EQ(FocusName(), "Hallazgos");
             // Alt+V shows the finding's cell in the grid, and the dialog moves off it.
             Key(Qt::Key_V, Qt::AltModifier);
             QTest::qWait(200);  // a button's key presses it as a click would, after showing it down
             QTableView* grid = V_Retenciones_ISLR->Grid;
             EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 1));
             const QRect cell(grid->viewport()->mapToGlobal(grid->visualRect(grid->currentIndex()).topLeft()),
                              grid->visualRect(grid->currentIndex()).size());
             EXPECT_FALSE(Focus()->window()->frameGeometry().intersects(cell));
             // Enter presses the default button, "Aplicar correcciones": the typed and the offered
             // corrections go into the table, and the save follows.
             EXPECT_EQ(FocusName(), "Hallazgos");
             Key(Qt::Key_Return);
         }},
        {"V_Retenciones_ISLR",
         [w] {
             EXPECT_EQ(w->Table().Cell(0, 1), "V114702834");
             EXPECT_EQ(w->Table().Cell(1, 1), "F1");
             w->close();  // the system's close key: the window manager's, not the window's
         }},
    });
    EXPECT_EQ(review_focus, std::vector<std::string>{"Hallazgos"});
    ASSERT_EQ(save.shown.size(), 1u);
    const std::string file = ReadFile(saved);
    EXPECT_NE(file.find("RifAgente=\"J308554839\""), std::string::npos) << file;
    EXPECT_NE(file.find("<RifRetenido>V114702834</RifRetenido>"), std::string::npos) << file;
    EXPECT_NE(file.find("<NumeroFactura>F1</NumeroFactura>"), std::string::npos) << file;
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join('\n').toStdString();
}

}  // namespace
