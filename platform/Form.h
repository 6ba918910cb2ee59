#pragma once

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <functional>

#include "platform/Guard.h"

class QPushButton;

// The dynamic property of a window that names its section of the guide (platform/Guide.h).
inline constexpr char kGuideSectionProperty[] = "ayuda";
// A window's button of this name shows the guide as F1 does.
inline constexpr char kGuideButtonName[] = "Ayuda";

// How a modal showing ended: Ok from a button whose modalResult is "ok", Cancel from one whose
// modalResult is "cancel", from Escape on the cancel button, and from the close box.
enum class ModalResult { None = 0, Ok = 1, Cancel = 2 };

// The base of every window. A window derives from it, builds its controls in its constructor
// (setupUi of its layout, handlers wired with OnClick) and overrides nothing. Create windows only
// through CreateForm or NewForm, which finish them (FinishForm) and run their FormCreate.
//
// A top-level form has a sizeable frame with system menu, minimise and maximise boxes. It is
// centred on its screen the first time it is shown and shown where it was left after that;
// closing only hides it. Enter presses the focused button, or else the window's default button
// (a QPushButton with default = true); Escape presses the cancel button (dynamic property
// cancel = true). Without such buttons the keys do nothing: Escape never closes a window by itself.
// F1 shows the user's guide at the window's section (the anchor in its dynamic property "ayuda"), and so
// does its button named "Ayuda", if it has one.
// An embedded form (see EmbedForm) leaves both keys to the window that holds it.
class Form : public QDialog {
    Q_OBJECT

  public:
    explicit Form(QWidget* parent = nullptr);

    // Shows the form modally (every other window disabled) until it is closed.
    ModalResult ShowModal();
    // Ends a modal showing with result; the form hides.
    void SetModalResult(ModalResult result);

    void setVisible(bool visible) override;
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPushButton* DefaultButton() const;
    QPushButton* CancelButton() const;

    bool placed_ = false;
};

// Top-left corner of a window of size window centred on a screen of size screen: half of the
// difference in each direction, any fraction dropped, never below 0.
QPoint CentredPosition(QSize screen, QSize window);

// Gives a freshly built form the platform's look and behaviour: window font, look properties,
// labels at least as wide as their text, alignments (DockLayout), buttons' modal results, inline
// completion of editable combo boxes.
void FinishForm(Form* form);

// Makes form a borderless child of container, visible, filling container's client area.
void EmbedForm(QWidget* container, Form* form);

// The window the program runs on: the first form CreateForm made. Null before that.
Form* MainForm();

// Destroys the forms CreateForm made, the last made first, and empties their global references.
void DestroyForms();

namespace form_detail {
void Adopt(Form* form, std::function<void()> forgetGlobal);
void MakeMainIfFirst(Form* form);
}  // namespace form_detail

// Creates the single instance of window class T into its global reference: allocates and builds
// it, stores it in globalRef, finishes it, runs its FormCreate (if T has one) behind the guard,
// and makes it the main form if it is the first. FormCreate may reach this form and earlier ones
// through their globals. If building throws, globalRef is empty and the error goes on to the
// caller; an error in FormCreate is shown in the error box and the creation goes on.
// globalRef must be a global: the form empties it when destroyed.
// (A window's constructor only builds its controls and reaches no global, so storing the
// reference right after it is the same as storing it before.)
template <class T>
void CreateForm(T*& globalRef) {
    T* form = nullptr;
    try {
        form = new T();
    } catch (...) {
        globalRef = nullptr;
        throw;
    }
    globalRef = form;
    form_detail::Adopt(form, [&globalRef, form] {
        if (globalRef == form) globalRef = nullptr;
    });
    FinishForm(form);
    if constexpr (requires(T & t) { t.FormCreate(); }) RunGuarded(form, [form] { form->FormCreate(); });
    form_detail::MakeMainIfFirst(form);
}

// Creates a form that has no global reference (a page form), finished and with its FormCreate
// run. The caller owns it until it embeds it (EmbedForm) or gives it a parent.
template <class T>
T* NewForm() {
    T* form = new T();
    FinishForm(form);
    if constexpr (requires(T & t) { t.FormCreate(); }) RunGuarded(form, [form] { form->FormCreate(); });
    return form;
}
