/*
 * Exercises opening a file into the withholdings grid by clicking the real button, with the file
 * dialog, the sheet list and the notices answered in code. A click asks for a path, then for a
 * sheet when a workbook has several, and the tests read the result back from the grid, the month
 * and year boxes, the status line and the recorded notices. Start() has to run before the first
 * click, and the answers are set on an OpenSeams that must outlive the clicks it serves.
 */
#include <gtest/gtest.h>

#include "tests/gui/IslrWindowTest.h"

namespace {

// Answers the open dialog, the sheet list and the notices while it lives, recording what each was
// shown.
class OpenSeams {
  public:
    OpenSeams() {
        // The lambdas hold this and read path and sheet when called, so a test can change its
        // answer between two clicks.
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
    // Unhooks the lambdas before the members they point to are gone; a later dialog would
    // otherwise call into a dead object.
    ~OpenSeams() {
        SetOpenDialogAnswerer(nullptr);
        SetListAnswerer(nullptr);
        SetNoticeRecorder(nullptr);
    }
    // A copy would not be the object the lambdas captured, and its destructor would take the
    // answers away from the original.
    OpenSeams(const OpenSeams&) = delete;
    OpenSeams& operator=(const OpenSeams&) = delete;

    // Empty means the user cancels, which is also the answer until a test sets one.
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
    // The twenty-digit number has to arrive with its digits written out, not in exponent form.
    EXPECT_EQ(Cells(), (Rows{{"Nota", "Valor"}, {"solo en la segunda hoja", "12345678901234600000"}}));
    EXPECT_TRUE(seams.notices.empty());

    // Again, the first sheet: the dialog opens where the last file was.
    seams.sheet = "Retenciones";
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    ASSERT_EQ(seams.dialogs.size(), 2u);
    EXPECT_TRUE(SameFolder(seams.dialogs[1].folder, Path("libros")));
    // The header row and three withholdings, which agrees with the "3 retenciones" of the status
    // line below.
    ASSERT_EQ(Cells().size(), 4u);
    EXPECT_EQ(Cells()[1], (std::vector<std::string>{"V114702834", "00012345", "00000001", "03/11/2026", "002",
                                                    "1234.5", "3"}));
    // Shown takes the column first, Cells() the row first: this is the code at Cells()[1][4].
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
    // Two sheets opened and one list cancelled; the last click ended at the file dialog, so no
    // list followed it.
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
    // Nothing has been saved yet, so the save dialog falls back on the folder of the file just
    // opened.
    EXPECT_TRUE(SameFolder(dialog.shown[0].folder, Path("entradas")));
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    ASSERT_EQ(seams.dialogs.size(), 2u);
    // The save into salidas came in between and must not move the folder for opening.
    EXPECT_TRUE(SameFolder(seams.dialogs[1].folder, Path("entradas")));
    // The program ends and starts again.
    DestroyForms();
    // The forms of the first run are destroyed, so both folders can only come from what that run
    // stored.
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
        // Emptied for each case, so that a count of one proves this file raised its own error, and
        // just one.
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
    // A period other than the file's 05/2010, so that the change made by opening it can be seen.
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
    // A relation file has no sheets to choose from, so the list is never asked for.
    EXPECT_TRUE(seams.lists.empty());

    SaveDialogDouble dialog(Path("NUEVA.XML"));
    QTest::mouseClick(w->GenerarArchivo, Qt::LeftButton);
    // Byte for byte: reading and writing again may lose or reformat nothing.
    EXPECT_EQ(ReadFile(Path("NUEVA.XML")), relation);

    // Another agent's file, of a one-digit month: said so, and the month gets its zero.
    std::string other = relation;
    other.replace(other.find("J123456789"), 10, "J308554839");
    // Year and month run together without the zero: 20263 is read as 2026 and 3, and the box then
    // shows 03.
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
    // Without its hyphens and in capitals, j-12345678-9 is the selected company's J123456789.
    WriteFileAtomically(Path("otra.xml"), other);
    QTest::mouseClick(w->AbrirArchivo, Qt::LeftButton);
    // A notice still comes, so the missing RIF below is not just the lack of a message.
    ASSERT_EQ(seams.notices.size(), 3u);
    EXPECT_EQ(seams.notices[2].find("RIF"), std::string::npos) << seams.notices[2];
}

}  // namespace
