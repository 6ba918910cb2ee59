/*
 * Follows a form from creation to closing: the global that points to it, its place on the screen,
 * its keys and its embedding in another window. CreateForm fills the global and then runs
 * FormCreate, and DestroyForms empties the globals again, so the creation tests share a fixture
 * that cleans up after each one. The other tests make their forms with NewForm and own them
 * through a unique_ptr. DialogForm has a default and a cancel button and PlainForm has neither,
 * which shows what Enter and Escape do in each case.
 */
#include "platform/Form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "common/UserError.h"
#include "tests/gui/ErrorRecorder.h"
#include "tests/gui/Modal.h"

namespace {

// Three windows made the way start-up makes them; each records what it saw during its FormCreate.
class FirstWindow : public Form {
  public:
    // The label is made here and not in FormCreate, so it exists by the time another window writes
    // to it.
    FirstWindow() {
        Etiqueta = new QLabel(this);
        Etiqueta->setObjectName("Etiqueta");
    }
    // Defined below the globals, because its body reads V_First.
    void FormCreate();
    QLabel* Etiqueta;
    bool sawItself = false;
};
class SecondWindow : public Form {
  public:
    void FormCreate();
    bool sawItself = false;
};
class FailingWindow : public Form {
  public:
    void FormCreate() {
        // Set before the throw, so a FormCreate that failed can be told from one that was never
        // called.
        ran = true;
        throw UserError("No se pudo leer la configuración");
    }
    bool ran = false;
};
// Throws from its constructor, so there is never a finished object for the global to point to.
class UnbuildableWindow : public Form {
  public:
    UnbuildableWindow() { throw UserError("Falta el diseño"); }
};

FirstWindow* V_First = nullptr;
SecondWindow* V_Second = nullptr;
FailingWindow* V_Failing = nullptr;
UnbuildableWindow* V_Unbuildable = nullptr;
std::vector<std::string> creationLog;

void FirstWindow::FormCreate() {
    // True only if the global was assigned before FormCreate was called.
    sawItself = V_First == this;
    creationLog.push_back("first");
}
void SecondWindow::FormCreate() {
    // Reaches both windows through their globals, as the configuration window does.
    sawItself = V_Second == this;
    // Needs V_First to have been created already; the order of the CreateForm calls matters.
    V_First->Etiqueta->setText(QStringLiteral("tocada"));
    creationLog.push_back("second");
}

class CreationProtocol : public ::testing::Test {
  protected:
    // Runs even when an ASSERT ended the test early. The globals and the log outlive a test, and
    // names left in the log would upset the next comparison of the creation order.
    void TearDown() override {
        DestroyForms();
        creationLog.clear();
    }
    ErrorRecorder errors;
};

TEST_F(CreationProtocol, GlobalsAreSetBeforeFormCreateAndTheFirstFormIsMain) {
    CreateForm(V_First);
    CreateForm(V_Second);
    ASSERT_NE(V_First, nullptr);
    ASSERT_NE(V_Second, nullptr);
    EXPECT_TRUE(V_First->sawItself);
    EXPECT_TRUE(V_Second->sawItself);
    EXPECT_EQ(V_First->Etiqueta->text(), "tocada");
    EXPECT_EQ(creationLog, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(MainForm(), V_First);
    EXPECT_FALSE(V_First->isVisible());
    EXPECT_FALSE(V_Second->isVisible());
    EXPECT_TRUE(errors.texts.isEmpty());

    // Called here to see the globals emptied; TearDown calls it again with nothing left to
    // destroy.
    DestroyForms();
    EXPECT_EQ(V_First, nullptr);
    EXPECT_EQ(V_Second, nullptr);
    EXPECT_EQ(MainForm(), nullptr);
}

// A form whose FormCreate failed is kept: its global stays set, it is still the main form because
// it was first, and the next form is created as usual.
TEST_F(CreationProtocol, ErrorInFormCreateIsShownAndCreationGoesOn) {
    CreateForm(V_Failing);
    CreateForm(V_First);
    ASSERT_NE(V_Failing, nullptr);
    EXPECT_TRUE(V_Failing->ran);
    EXPECT_EQ(MainForm(), V_Failing);
    EXPECT_EQ(errors.texts, QStringList{"No se pudo leer la configuración."});
    ASSERT_NE(V_First, nullptr);
    EXPECT_TRUE(V_First->sawItself);
}

// Unlike an error in FormCreate, this one shows no box. It reaches the caller as an exception, and
// no main form is recorded.
TEST_F(CreationProtocol, ErrorWhileBuildingLeavesTheGlobalEmptyAndGoesToTheCaller) {
    EXPECT_THROW(CreateForm(V_Unbuildable), UserError);
    EXPECT_EQ(V_Unbuildable, nullptr);
    EXPECT_EQ(MainForm(), nullptr);
    EXPECT_TRUE(errors.texts.isEmpty());
}

struct CentreCase {
    QSize screen;
    QSize window;
    QPoint origin;
};

// For a 1280x800 screen and a 912x568 window the origin is (1280-912)/2 = 184 and (800-568)/2 =
// 116. Each axis is limited by itself: on 800x600 the width gives -112 and becomes 0, while the
// height still gives 16.
TEST(CentredPosition, HalfTheDifferenceRoundedDownNeverBelowZero) {
    const std::vector<CentreCase> cases = {
        {{1280, 800}, {912, 568}, {184, 116}}, {{1024, 768}, {912, 568}, {56, 100}},
        {{1025, 769}, {912, 568}, {56, 100}},  // the half pixel is dropped
        {{800, 600}, {912, 568}, {0, 16}},     // wider than the screen: left edge 0
        {{640, 480}, {912, 568}, {0, 0}},      {{912, 568}, {912, 568}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CentredPosition(c.screen, c.window), c.origin)
            << c.screen.width() << "x" << c.screen.height();
    }
}

// A dialog with an edit, an OK button (default, result ok), a Cancel button (cancel, result
// cancel) and a third, plain button.
class DialogForm : public Form {
  public:
    DialogForm() {
        edit = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->move(0, 30);
        ok->setDefault(true);
        ok->setProperty("modalResult", "ok");
        cancel = new QPushButton(QStringLiteral("Cancelar"), this);
        cancel->move(100, 30);
        cancel->setProperty("cancel", true);
        cancel->setProperty("modalResult", "cancel");
        other = new QPushButton(QStringLiteral("Otro"), this);
        other->move(200, 30);
        // Only this button counts its clicks, so a key that strays to it is noticed.
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        resize(300, 80);
    }
    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* other;
    int otherClicks = 0;
};

// One form is shown four times, so each showing must give its own result. Closing the window
// without any button counts as Cancel.
TEST(FormKeys, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
    std::unique_ptr<DialogForm> form(NewForm<DialogForm>());
    EXPECT_EQ(ShowModalAnd(form.get(), [&] { QTest::keyClick(form->edit, Qt::Key_Return); }),
              ModalResult::Ok);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ShowModalAnd(form.get(), [&] { QTest::keyClick(form->edit, Qt::Key_Escape); }),
              ModalResult::Cancel);
    EXPECT_EQ(ShowModalAnd(form.get(), [&] { form->close(); }), ModalResult::Cancel);
    EXPECT_EQ(ShowModalAnd(form.get(), [&] { form->ok->click(); }), ModalResult::Ok);
    EXPECT_EQ(form->otherClicks, 0);
}

TEST(FormKeys, EnterOnAnotherFocusedButtonPressesThatButton) {
    std::unique_ptr<DialogForm> form(NewForm<DialogForm>());
    form->show();
    // Qt gives the keyboard focus only inside the active window, so this comes before setFocus.
    QApplication::setActiveWindow(form.get());
    form->other->setFocus();
    QTest::keyClick(form->other, Qt::Key_Return);
    EXPECT_EQ(form->otherClicks, 1);
    EXPECT_TRUE(form->isVisible());  // OK was not pressed
}

// A window opened from the keyboard shows where its focus is at once, before any key moves it: the
// focused button looks unlike the same button without the focus.
TEST(FormKeys, TheFocusShowsFromTheFirstShowing) {
    std::unique_ptr<DialogForm> form(NewForm<DialogForm>());
    // Same text here and same size below, so the focus is the one difference left between the two
    // pictures. Their positions don't count, since grab() paints just the button.
    form->other->setText(form->cancel->text());
    form->show();
    form->other->setGeometry(200, 30, 90, 25);
    form->cancel->setGeometry(100, 30, 90, 25);
    QApplication::setActiveWindow(form.get());
    form->other->setFocus(Qt::OtherFocusReason);  // as a window puts it on its first control
    // Lets the pending activation and focus events arrive before the buttons are painted.
    QApplication::processEvents();
    ASSERT_TRUE(form->other->hasFocus());
    EXPECT_NE(form->other->grab().toImage(), form->cancel->grab().toImage());
}

class PlainForm : public Form {
  public:
    PlainForm() {
        edit = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("Botón"), this);
        button->move(0, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    QLineEdit* edit;
    QPushButton* button;
    int clicks = 0;
};

TEST(FormKeys, WithoutDefaultOrCancelButtonEnterAndEscapeDoNothing) {
    std::unique_ptr<PlainForm> form(NewForm<PlainForm>());
    form->show();
    QApplication::setActiveWindow(form.get());
    form->edit->setFocus();
    QTest::keyClick(form->edit, Qt::Key_Return);
    QTest::keyClick(form->edit, Qt::Key_Escape);
    // Sent to the form itself as well, so the result doesn't depend on the edit passing the key
    // on.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->clicks, 0);
    EXPECT_FALSE(form->button->isDefault());  // showing made no button the default
}

TEST(FormKeys, KeysInAnEmbeddedFormReachTheWindowHoldingIt) {
    std::unique_ptr<DialogForm> host(NewForm<DialogForm>());
    auto* container = new QWidget(host.get());
    container->setGeometry(0, 60, 300, 40);
    // A plain pointer is enough: once embedded, the page is a child of the container and is
    // deleted with the host.
    PlainForm* page = NewForm<PlainForm>();
    EmbedForm(container, page);
    EXPECT_FALSE(page->isWindow());
    EXPECT_EQ(page->parentWidget(), container);
    // The page has no default button, so Return has to travel up to the host's OK, and Escape
    // below to its Cancel.
    EXPECT_EQ(ShowModalAnd(host.get(), [&] { QTest::keyClick(page->edit, Qt::Key_Return); }),
              ModalResult::Ok);
    EXPECT_EQ(ShowModalAnd(host.get(), [&] { QTest::keyClick(page->edit, Qt::Key_Escape); }),
              ModalResult::Cancel);
    EXPECT_EQ(page->geometry(), container->rect());  // it fills its container
}

TEST(FormPlacement, CentredAtFirstShowingThenWhereItWasLeft) {
    std::unique_ptr<PlainForm> form(NewForm<PlainForm>());
    // Resized before the first showing, because the centred position is worked out from the
    // window's size, frame included.
    form->resize(400, 300);
    form->show();
    const QRect screen = form->screen()->geometry();
    // The screen's corner is added because a screen beside another one needn't start at (0, 0).
    EXPECT_EQ(form->pos(), screen.topLeft() + CentredPosition(screen.size(), form->frameGeometry().size()));
    // A spot well away from the centre, so centring again at the second showing would be seen.
    form->move(screen.topLeft() + QPoint(7, 9));
    form->hide();
    form->show();
    EXPECT_EQ(form->pos(), screen.topLeft() + QPoint(7, 9));
}

}  // namespace
