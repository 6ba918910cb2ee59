/*
 * Checks the main window as start-up leaves it, and the Spanish that Qt's own buttons and file
 * dialogs speak. The window tests share a fixture that creates the program's windows anew for each
 * test and finds controls by object name, so renaming a control in the form breaks them. Tests of
 * geometry or keys first show the window at 896 × 532, because positions are only settled once the
 * layouts have run. The tests of Spanish texts and of the program's path need no window: they load
 * the translations into the running application, or ask the file layer directly.
 */
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "common/Version.h"
#include "configurar/ProgramDir.h"
#include "platform/FileDialog.h"
#include "platform/Program.h"
#include "tests/gui/FocusChain.h"
#include "tests/gui/ProgramFolderTest.h"

namespace {

class MainWindow : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        CreateProgramWindows();
        // A fatal failure in SetUp keeps the test's body from running, so the tests use
        // V_Principal without asking again.
        ASSERT_NE(V_Principal, nullptr);
    }
    template <class T>
    T* Child(const char* name) {
        // Both the name and the type must match: a control of another class counts as missing. The
        // failure is recorded but null still comes back, so the name in the message tells which
        // control a later crash was about.
        T* child = V_Principal->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Shows the window at its design size and lets the layouts place everything.
    void ShowAt(QSize size) {
        V_Principal->resize(size);
        V_Principal->show();
        // Layout requests are queued as events; until they are handled, geometry() may still give
        // the old places.
        QApplication::processEvents();
    }
    QStringList Lines(const char* memo) {
        QStringList lines;
        // One entry for each paragraph, empty ones included, so blank lines of a text must appear
        // in the expected list as "".
        for (QTextBlock b = Child<QPlainTextEdit>(memo)->document()->begin(); b.isValid(); b = b.next()) {
            lines << b.text();
        }
        return lines;
    }
};

TEST_F(MainWindow, StartUpCreatesTheMainWindowHiddenAndSetsProgramDir) {
    EXPECT_EQ(MainForm(), V_Principal);
    EXPECT_FALSE(V_Principal->isVisible());
    EXPECT_EQ(ProgramDir, Folder() + "/");
    // The test's folder has a space and an "ñ" in its name, so a path that lost its encoding on
    // the way would show here.
    EXPECT_TRUE(ProgramDir.ends_with("/Año 2024/")) << ProgramDir;
    EXPECT_TRUE(errors.texts.isEmpty());
    // No company to choose is a normal start: no error was shown above, and the buttons stay
    // enabled.
    EXPECT_EQ(V_Principal->Empresa->count(), 0);
    EXPECT_EQ(V_Principal->Empresa->currentText(), "");
    EXPECT_TRUE(V_Principal->Configurar->isEnabled());
    EXPECT_TRUE(V_Principal->B_Retenciones_ISLR->isEnabled());
}

// Both programs find their own file through the file layer; for the desktop program that must be
// the file Qt knows it runs from.
TEST(ProgramPath, IsTheFileQtRunsFrom) {
    // A provider set earlier in this process would answer instead of the real path.
    SetProgramPathProvider(nullptr);
    // Qt writes the path with "/" on every system; the system's own separator is the program's.
    EXPECT_EQ(QDir::fromNativeSeparators(QString::fromStdString(ProgramPath())).toStdString(),
              QCoreApplication::applicationFilePath().toStdString());
}

TEST_F(MainWindow, CaptionsAndTextsAreThoseOfThePresentation) {
    EXPECT_EQ(V_Principal->windowTitle(), "MORVAK ANEXO");
    EXPECT_EQ(Child<QLabel>("Label1")->text(), "Empresa:");
    EXPECT_EQ(Child<QPushButton>("Configurar")->text(), "Configurar");
    EXPECT_EQ(Child<QPushButton>("B_Retenciones_ISLR")->text(), "Relación Retenciones ISLR");
    auto* pages = Child<QTabWidget>("PageControl1");
    // Fatal, because the lines below use page 0 and the current page.
    ASSERT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->tabText(0), "Presentación");
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet1");

    EXPECT_EQ(Lines("Memo2"), QStringList{"Anexo al sistema administrativo MORVAK"});
    EXPECT_EQ(Lines("Memo1"), (QStringList{
                                  "TRELVANO, C.A. pone al servicio de la comunidad de ",
                                  "Empresas Venezolanas en forma gratuita el presente ",
                                  "programa.",
                                  "",
                                  "Inicialmente, se ha incluido el módulo para generar la ",
                                  "Relación de retenciones al SENIAT el cual se debe ",
                                  "suministrar en un archivo con formato XML. En el futuro ",
                                  "se agregarán otros módulos de utilidad general. ",
                                  "",
                              }));
    // The project's own contact, from the one place it is set; no street address, no telephone.
    const QStringList contact = Lines("Memo3");
    // The constant is passed with its length, so no closing zero is needed.
    const QString project =
        QString::fromUtf8(kProjectContact.data(), static_cast<qsizetype>(kProjectContact.size()));
    // Guards the indexes up to 5 used below.
    ASSERT_EQ(contact.size(), 6);
    // The guide first: where to look before writing to anyone.
    EXPECT_EQ(contact[0], "La guía de uso: «Ayuda», arriba, o F1 en cada ventana.");
    EXPECT_EQ(contact[2], "Para mayor información:");
    EXPECT_EQ(contact[3], "");
    // The name and the address stand on lines of their own; joined again as "name <address>" they
    // must give the constant exactly.
    EXPECT_EQ(contact[4] + " <" + contact[5] + ">", project);
    for (const QString& line : contact) {
        EXPECT_FALSE(line.contains("Teléfono") || line.contains("Av.") || line.contains("Caracas"))
            << line.toStdString();
    }
    // The texts can be edited, which is why the Tab test has to check that nothing is typed into
    // them.
    for (const char* memo : {"Memo1", "Memo2", "Memo3"})
        EXPECT_FALSE(Child<QPlainTextEdit>(memo)->isReadOnly());
}

TEST_F(MainWindow, LogoIsDrawnAtNaturalSizeAndClippedByItsControl) {
    auto* image = Child<QLabel>("Image1");
    ASSERT_FALSE(image->pixmap().isNull());
    // The picture is 300 wide and its label 298: unscaled and aligned to the top left, it loses
    // two columns at the right. Scaling would squeeze it instead.
    EXPECT_EQ(image->pixmap().size(), QSize(300, 338));
    EXPECT_FALSE(image->hasScaledContents());
    EXPECT_EQ(image->alignment(), Qt::AlignLeft | Qt::AlignTop);
    ShowAt({896, 532});
    EXPECT_EQ(image->geometry(), QRect(10, 7, 298, 346));
}

TEST_F(MainWindow, ControlsStandWhereTheLayoutPutsThem) {
    ShowAt({896, 532});
    // The bar and the tab control share the height: 79 + 453 = 532.
    EXPECT_EQ(Child<QWidget>("Panel1")->geometry(), QRect(0, 0, 896, 79));
    EXPECT_EQ(Child<QWidget>("Label1")->pos(), QPoint(16, 14));
    EXPECT_EQ(Child<QWidget>("Empresa")->geometry(), QRect(14, 28, 253, 32));
    EXPECT_EQ(Child<QWidget>("Configurar")->geometry(), QRect(340, 24, 75, 25));
    EXPECT_EQ(Child<QWidget>("B_Retenciones_ISLR")->geometry(), QRect(420, 24, 179, 25));
    EXPECT_EQ(Child<QWidget>("B_Retenciones_IVA")->geometry(), QRect(604, 24, 120, 25));
    EXPECT_EQ(Child<QWidget>("PageControl1")->geometry(), QRect(0, 79, 896, 453));
    // The page's strips frame it; the page's own size is the tab control's business.
    const QSize page = Child<QWidget>("TabSheet1")->size();
    EXPECT_EQ(Child<QWidget>("Panel7")->geometry(), QRect(0, 0, page.width(), 34));
    EXPECT_EQ(Child<QWidget>("Panel6")->geometry(), QRect(0, page.height() - 34, page.width(), 34));
    // What the two strips of 34, above and below, leave of the page's height.
    const int middle = page.height() - 68;
    EXPECT_EQ(Child<QWidget>("Panel8")->geometry(), QRect(0, 34, 34, middle));
    EXPECT_EQ(Child<QWidget>("Panel4")->geometry(), QRect(34, 34, 317, middle));
    // Each column starts where the one before ends: 34 + 317 = 351, and 351 + 34 = 385 for the
    // information panel, which runs up to the last 38 pixels.
    EXPECT_EQ(Child<QWidget>("Panel3")->geometry(), QRect(351, 34, 34, middle));
    // Positions count from the parent's corner: one pixel in from its left and top, and two less
    // than its height, leave a pixel at the bottom too.
    EXPECT_EQ(Child<QWidget>("Panel5")->geometry(), QRect(1, 1, 34, middle - 2));
    EXPECT_EQ(Child<QWidget>("PanelInformacion")->geometry(),
              QRect(385, 34, page.width() - 385 - 38, middle));
    EXPECT_EQ(Child<QWidget>("Panel2")->geometry(), QRect(page.width() - 38, 34, 38, middle));
    EXPECT_EQ(Child<QWidget>("Memo2")->geometry(), QRect(16, 14, 435, 37));
    EXPECT_EQ(Child<QWidget>("Memo1")->geometry(), QRect(14, 66, 439, 161));
    EXPECT_EQ(Child<QWidget>("Memo3")->geometry(), QRect(18, 244, 433, 99));
}

TEST_F(MainWindow, EnlargingGivesTheExtraSpaceToTheInformationPanel) {
    ShowAt({896, 532});
    auto geometryOf = [&](const char* name) { return Child<QWidget>(name)->geometry(); };
    const char* fixed[] = {
        "Label1", "Empresa", "Configurar", "B_Retenciones_ISLR", "B_Retenciones_IVA", "Image1",
        "Memo1",  "Memo2",   "Memo3"};
    // Taken before the window grows, to be compared by name afterwards.
    std::map<std::string, QRect> before;
    for (const char* name : fixed) before[name] = geometryOf(name);
    const QRect info = geometryOf("PanelInformacion");
    const QRect logo = geometryOf("Panel4");

    V_Principal->resize(1200, 800);
    QApplication::processEvents();
    EXPECT_EQ(geometryOf("Panel1"), QRect(0, 0, 1200, 79));
    EXPECT_EQ(geometryOf("PageControl1"), QRect(0, 79, 1200, 721));
    // The window grows by 1200 − 896 = 304 and 800 − 532 = 268. This panel takes both; the logo's
    // panel takes only the height.
    EXPECT_EQ(geometryOf("PanelInformacion"), QRect(info.topLeft(), info.size() + QSize(304, 268)));
    EXPECT_EQ(geometryOf("Panel4"), QRect(logo.topLeft(), logo.size() + QSize(0, 268)));
    EXPECT_EQ(geometryOf("Panel7").height(), 34);
    EXPECT_EQ(geometryOf("Panel6").height(), 34);
    EXPECT_EQ(geometryOf("Panel8").width(), 34);
    EXPECT_EQ(geometryOf("Panel3").width(), 34);
    EXPECT_EQ(geometryOf("Panel2").width(), 38);
    // These controls neither move nor stretch within their parents, however large the window.
    for (const char* name : fixed) EXPECT_EQ(geometryOf(name), before[name]) << name;
}

TEST_F(MainWindow, TabGoesThroughTheButtonsTheSelectorAndThenThePresentationTexts) {
    ShowAt({896, 532});
    // Object names in the order Tab visits them; a control added to the window has to be given its
    // place here.
    EXPECT_EQ(TabChain(V_Principal),
              "B_Retenciones_ISLR Configurar Empresa B_Retenciones_IVA PageControl1 Memo1 Memo2 Memo3");
    // In the texts Tab moves on and types nothing.
    for (const char* name : {"Memo1", "Memo2", "Memo3"}) {
        auto* memo = Child<QPlainTextEdit>(name);
        const QString before = memo->toPlainText();
        QTest::keyClick(memo, Qt::Key_Tab);
        EXPECT_EQ(memo->toPlainText(), before) << name;
    }
}

TEST_F(MainWindow, EscapeDoesNotCloseIt) {
    ShowAt({896, 532});
    // Sent to the selector, which has its own use for keys, and then to the window itself.
    QTest::keyClick(V_Principal->Empresa, Qt::Key_Escape);
    QTest::keyClick(V_Principal, Qt::Key_Escape);
    EXPECT_TRUE(V_Principal->isVisible());
}

TEST(SpanishTexts, StandardButtonsSpeakSpanish) {
    // Loaded before the box exists, because its buttons take their texts when they are made.
    ASSERT_TRUE(LoadSpanishTranslations(*qApp));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The "&" only marks the shortcut letter, and its place is not tested.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text().remove('&'), "Aceptar");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancelar");
}

// Qt's Spanish says "fichero"; a Venezuelan reads "archivo", in the save and open dialogs too.
TEST(SpanishTexts, FileDialogsSayArchivo) {
    // Qt's text, then the expected one. The capital and the plural survive the change, "&" and
    // "%1" stay where they are, and a text without the word comes back as it was.
    const std::pair<QString, QString> cases[] = {
        {"&Nombre de fichero:", "&Nombre de archivo:"},
        {"Todos los ficheros (*)", "Todos los archivos (*)"},
        {"Fichero de salida", "Archivo de salida"},
        {"El fichero %1 ya existe.", "El archivo %1 ya existe."},
        {"Nueva carpeta", "Nueva carpeta"},
    };
    for (const auto& [qt, ours] : cases) EXPECT_EQ(VenezuelanSpanish(qt), ours) << qt.toStdString();

    ASSERT_TRUE(LoadSpanishTranslations(*qApp));
    QFileDialog dialog;
    // Only Qt's own dialog has labels to look through; the system's would offer no child widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels.append(label->text());
    const QString all = labels.join(u'|');
    // Asked for first, since a dialog without labels would pass the next check for no reason.
    EXPECT_TRUE(all.contains("archivo", Qt::CaseInsensitive)) << all.toStdString();
    EXPECT_FALSE(all.contains("fichero", Qt::CaseInsensitive)) << all.toStdString();
}

// Qt's file dialogs wholly Spanish whatever the system's locale (C here): a folder's type, the dates
// and the sizes.
TEST(SpanishTexts, FileDialogsWriteTypesDatesAndSizesInSpanish) {
    ASSERT_TRUE(LoadSpanishTranslations(*qApp));
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("carpeta"));
    QFile file(dir.filePath("a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2048 bytes are 2 × 1024, the "2,00" expected in the size column.
    file.write(QByteArray(2048, 'x'));
    file.close();  // the write would set the time again
    // The file has to be open for its time to be set.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QFileDevice::FileModificationTime));
    file.close();
    QFileDialog dialog(nullptr, "Prueba", dir.path());
    SpeakSpanish(dialog);
    QAbstractProxyModel* shown = dialog.proxyModel();
    // A new dialog has no proxy model, so this one comes from SpeakSpanish.
    ASSERT_NE(shown, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(shown->sourceModel());
    ASSERT_NE(files, nullptr);
    // The folder's index belongs to the file model; the proxy accepts only its own indexes, so it
    // is translated first.
    const QModelIndex root = shown->mapFromSource(files->index(dir.path()));
    // The file model reads folders in the background, and the rows arrive while events run. Two
    // are expected: the folder and the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->rowCount(root) == 2; }));
    // Looks the row up by name, so the sort order does not matter. Column 0 is the name, 1 the
    // size, 2 the type and 3 the date.
    auto cell = [&](const QString& name, int column) {
        for (int r = 0; r < shown->rowCount(root); ++r)
            if (shown->index(r, 0, root).data().toString() == name)
                return shown->index(r, column, root).data().toString();
        // Matches no expected value, so a missing row fails with a readable text.
        return QString("<no está>");
    };
    EXPECT_EQ(cell("carpeta", 2), "Carpeta");
    const QString date = cell("a.txt", 3);
    // Day before month: 5 March is "5/3/26", where the month first would give "3/5/26".
    EXPECT_TRUE(date.startsWith("5/3/26") && date.contains("10:00")) << date.toStdString();
    EXPECT_TRUE(cell("a.txt", 1).startsWith("2,00")) << cell("a.txt", 1).toStdString();
}

}  // namespace
