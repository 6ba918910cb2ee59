/*
 * Checks what an error box says, how the real boxes look and close, and how a guarded handler
 * turns an exception into a box. The text rules run over tables of cases. A MessageBoxProbe reads
 * each real box and presses one of its buttons from inside the call that shows it, while the guard
 * tests let an ErrorRecorder collect texts and titles. The program path and the folder opener are
 * set before the call that needs them and put back to nullptr after it, so they don't reach the
 * next test.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "common/UserError.h"
#include "files/ErrorMessage.h"
#include "platform/Ask.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"
#include "platform/Guard.h"
#include "platform/Program.h"
#include "tests/gui/ErrorRecorder.h"
#include "tests/gui/MessageBoxProbe.h"

namespace {

struct TextCase {
    QString message;
    QString shown;
};

// The last character is compared with the full stop, 0x2E. A blank (0x20), a quote (0x22) and a
// closing bracket (0x29) sort below it and leave the text alone, and a full stop is equal, not
// above, so it isn't doubled. A question mark (0x3F) sorts above and gets one. An empty message
// has no last character and stays empty.
TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterAboveIt) {
    const std::vector<TextCase> cases = {
        {"", ""},
        {"No se puede escribir el archivo", "No se puede escribir el archivo."},
        {"Archivo guardado.", "Archivo guardado."},
        {"termina en blanco ", "termina en blanco "},
        {"dice \"hola\"", "dice \"hola\""},
        {"(nota)", "(nota)"},
        {"x,", "x,"},                           // comma sorts below the full stop
        {"x-", "x-"},                           // so does the hyphen
        {"ruta C:/datos/", "ruta C:/datos/."},  // the slash sorts above it
        {"código 42", "código 42."},
        {"¿Año?", "¿Año?."},
        {"en el año", "en el año."},  // an accented last letter sorts above too
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message.toStdString();
}

struct TitleCase {
    QString path;
    QString title;
};

// Both kinds of slash end the folder part. "C:\Programas\MORVAK_ANEXO.EXE" is cut to
// "MORVAK_ANEXO", keeps its M and lowers the rest. The cut is at the first full stop, not the
// last, so "tool.v2.bin" gives "tool" and ".oculto" gives nothing.
TEST(ApplicationTitle, FileNameUpToFirstFullStopWithTheRestInLowerCase) {
    const std::vector<TitleCase> cases = {
        {"/opt/morvak/bin/Morvak_Anexo", "Morvak_anexo"},
        {"C:\\Programas\\MORVAK_ANEXO.EXE", "Morvak_anexo"},
        {"/usr/bin/mORVAK", "morvak"},  // the first character keeps its case
        {"/usr/bin/tool.v2.bin", "tool"},
        {"/usr/bin/ÉXITO.exe", "Éxito"},
        {"/home/u/.oculto", ""},
        {"Programa", "Programa"},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitleFor(c.path), c.title) << c.path.toStdString();
}

TEST(ShowErrorBox, RealBoxHasTitleTextErrorIconAndOneOkButton) {
    SetProgramPathProvider([] { return std::string("/opt/morvak/Morvak_Anexo"); });
    // Stays null if no box came up. It is only compared with null and never followed, so the test
    // doesn't depend on the box outliving the call.
    QMessageBox* seen = nullptr;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    int buttonCount = 0;
    // Reads the box and closes it with its button.
    const MessageBoxProbe probe([&](QMessageBox* box) {
        seen = box;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        // Counted apart from standardButtons(), which leaves out buttons added with a text of
        // their own.
        buttonCount = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    ShowErrorBox(nullptr, QStringLiteral("No se pudo abrir el portapapeles"));
    SetProgramPathProvider(nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(title, "Morvak_anexo");
    EXPECT_EQ(text, "No se pudo abrir el portapapeles.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_EQ(buttonCount, 1);
}

// The notice about papers written offers their folder beside OK; only that button shows it.
TEST(ShowNotice, AboutPapersOffersTheirFolder) {
    // With open true the probe presses the folder button and the opener must get the path; with
    // false it presses OK and shown must stay empty.
    const struct {
        bool open;
        std::string shown;
    } cases[] = {{true, "/home/ana/Año 2026"}, {false, ""}};
    for (const auto& c : cases) {
        std::string shown;
        SetFolderOpener([&](const std::string& folder) { shown = folder; });
        QStringList texts;
        const MessageBoxProbe probe([&](QMessageBox* box) {
            // If the button is missing this stays null and OK is pressed instead, so the box still
            // closes and the expectations below report the fault.
            QAbstractButton* open = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                texts.append(b->text());
                if (b->text() == "Abrir carpeta") open = b;
            }
            (c.open && open ? open : box->button(QMessageBox::Ok))->click();
        });
        ShowNotice(nullptr, "3 comprobantes en /home/ana/Año 2026.", "/home/ana/Año 2026");
        // The opener holds a reference to this round's shown, so it has to go before the round
        // ends.
        SetFolderOpener(nullptr);
        EXPECT_EQ(texts.size(), 2) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("Abrir carpeta")) << texts.join('|').toStdString();
        EXPECT_EQ(shown, c.shown);
    }
}

// RunGuarded answers false when the handler threw and true when it ran to its end. The 2 must be
// missing from steps, because the throw leaves the handler at once.
TEST(RunGuarded, ErrorEndsTheHandlerAndTheNextOneRuns) {
    ErrorRecorder errors;
    std::vector<int> steps;
    EXPECT_FALSE(RunGuarded(nullptr, [&] {
        steps.push_back(1);
        throw UserError("No se puede escribir en la carpeta");
        steps.push_back(2);
    }));
    EXPECT_TRUE(RunGuarded(nullptr, [&] { steps.push_back(3); }));
    EXPECT_EQ(steps, (std::vector<int>{1, 3}));
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.texts[0], "No se puede escribir en la carpeta.");
    EXPECT_EQ(errors.titles[0], ApplicationTitle());
}

// The box speaks as the command line does: one Spanish line, whatever was thrown.
TEST(RunGuarded, ShowsEveryErrorInTheWordsOfTheCommandLine) {
    // Exception pointers let one table hold unrelated types, even an int, which has no what() to
    // read. The byte 0xF1 followed by "o" isn't valid UTF-8, so that message also tests text that
    // can't be shown as it stands.
    const std::vector<std::exception_ptr> errors_thrown = {
        std::make_exception_ptr(std::bad_alloc()),
        std::make_exception_ptr(std::system_error(EBADF, std::generic_category())),
        std::make_exception_ptr(UserError("No se pudo leer \"/datos/a\xF1o.txt\"")),
        std::make_exception_ptr(42),
    };
    for (const std::exception_ptr& thrown : errors_thrown) {
        // A new recorder each round, so the count of one belongs to this error alone.
        ErrorRecorder errors;
        EXPECT_FALSE(RunGuarded(nullptr, [&] { std::rethrow_exception(thrown); }));
        ASSERT_EQ(errors.texts.size(), 1);
        EXPECT_EQ(errors.texts[0], ErrorBoxText(QString::fromStdString(ErrorMessageOf(thrown))));
    }
    // The loop only proves that box and command line agree. These two pin the words themselves:
    // the stray byte appears as the four characters \xF1, and the closing quote takes no full
    // stop.
    ErrorRecorder errors;
    RunGuarded(nullptr, [] { throw std::bad_alloc(); });
    RunGuarded(nullptr, [] { throw UserError("No se pudo leer \"/datos/a\xF1o.txt\""); });
    EXPECT_EQ(errors.texts, (QStringList{"No hay memoria suficiente para terminar la operación.",
                                         "No se pudo leer \"/datos/a\\xF1o.txt\""}));
}

class ClickForm : public Form {
  public:
    ClickForm() {
        failing = new QPushButton(QStringLiteral("Falla"), this);
        working = new QPushButton(QStringLiteral("Sirve"), this);
        working->move(0, 40);
        OnClick(failing, this, &ClickForm::FallaClick);
        OnClick(working, this, &ClickForm::SirveClick);
    }
    // The counters on either side of the throw tell a handler that was entered from one that was
    // completed.
    void FallaClick() {
        ++started;
        throw std::runtime_error("Disco lleno");
        ++finished;
    }
    void SirveClick() { ++worked; }

    QPushButton* failing;
    QPushButton* working;
    int started = 0, finished = 0, worked = 0;
};

// The failing button is pressed before and after the working one, so an error must spoil neither
// the other handler nor a second run of its own.
TEST(RunGuarded, ClickHandlersRunBehindTheGuard) {
    ErrorRecorder errors;
    std::unique_ptr<ClickForm> form(NewForm<ClickForm>());
    form->show();
    QTest::mouseClick(form->failing, Qt::LeftButton);
    QTest::mouseClick(form->working, Qt::LeftButton);
    QTest::mouseClick(form->failing, Qt::LeftButton);
    EXPECT_EQ(form->started, 2);
    EXPECT_EQ(form->finished, 0);
    EXPECT_EQ(form->worked, 1);
    // Not a UserError: the box says so, in Spanish, with the words it came with.
    EXPECT_EQ(errors.texts,
              (QStringList{"Error inesperado: Disco lleno.", "Error inesperado: Disco lleno."}));
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
