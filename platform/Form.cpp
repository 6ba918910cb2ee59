/*
 * Carries the program's windows from creation through showing and keys to destruction. CreateForm
 * registers a form through Adopt, FinishForm then gives it its fonts and wires its buttons, and
 * MakeMainIfFirst runs last, after FormCreate. Buttons with a modal result and the close box go
 * through SetModalResult, whose number ShowModal turns back into a ModalResult. DestroyForms walks
 * the register backwards.
 */
#include "platform/Form.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "platform/ComboBox.h"
#include "platform/DockLayout.h"
#include "platform/Guide.h"
#include "platform/Look.h"

namespace {
// form turns null if something else, such as a parent widget, deletes the form first. forgetGlobal
// can still run then, as it only compares and clears a pointer.
struct Created {
    QPointer<Form> form;
    std::function<void()> forgetGlobal;
};
std::vector<Created>& CreatedForms() {
    static std::vector<Created> forms;
    return forms;
}
QPointer<Form>& TheMainForm() {
    static QPointer<Form> form;
    return form;
}
}  // namespace

Form::Form(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
}

ModalResult Form::ShowModal() {
    const int result = exec();
    // Any number from exec other than 1 reads as Cancel, so a caller never gets None.
    return result == static_cast<int>(ModalResult::Ok) ? ModalResult::Ok : ModalResult::Cancel;
}

void Form::SetModalResult(ModalResult result) { done(static_cast<int>(result)); }

// QDialog calls this when the window is closed. Its own version would end with Rejected, which is
// 0; this one ends with 2.
void Form::reject() { SetModalResult(ModalResult::Cancel); }

QPoint CentredPosition(QSize screen, QSize window) {
    // An 800x600 window on a 1920x1080 screen goes to (560, 240). One 2000 wide gets x = 0, not
    // -40, so its left edge stays on the screen.
    return {std::max(0, (screen.width() - window.width()) / 2),
            std::max(0, (screen.height() - window.height()) / 2)};
}

void Form::setVisible(bool visible) {
    // Showing an embedded form leaves placed_ alone, so the one centring is kept for its first
    // showing as a window.
    if (visible && isWindow() && !placed_) {
        placed_ = true;
        // Creating the native window first lets the platform tell the frame's size where it can.
        if (!testAttribute(Qt::WA_WState_Created)) create();
        QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
        if (target) {
            const QRect area = target->geometry();
            // The screen's own corner is added because screens share one coordinate space: on a
            // second screen starting at x = 1920, an offset of 560 becomes 2480.
            move(area.topLeft() + CentredPosition(area.size(), frameGeometry().size()));
        }
    }
    QDialog::setVisible(visible);
    // The style marks the focused control only once the keyboard has moved the focus (showing a
    // window forgets that): a window opened from a key would show no focus until the next key. It
    // shows from the start.
    if (visible && isWindow()) setAttribute(Qt::WA_KeyboardFocusChange);
}

QPushButton* Form::DefaultButton() const {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        // The search also finds buttons in dialogs this window owns, whose window() is the dialog.
        // Buttons of a form embedded here do count, as their window() is this one.
        if (b->isDefault() && b->window() == this) return b;
    }
    return nullptr;
}

QPushButton* Form::CancelButton() const {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->property("cancel").toBool() && b->window() == this) return b;
    }
    return nullptr;
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (!isWindow()) {  // embedded: the window that holds this form decides
        event->ignore();
        return;
    }
    auto press = [](QPushButton* b) {
        // A disabled or hidden button is not clicked, though the key still counts as handled.
        if (b->isEnabled() && b->isVisible()) b->click();
    };
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
                press(focused);
            } else if (QPushButton* b = DefaultButton()) {
                press(b);
            }
            return;
        // Returns without reaching QDialog::keyPressEvent, which would reject the dialog on Escape
        // even with no cancel button.
        case Qt::Key_Escape:
            if (QPushButton* b = CancelButton()) press(b);
            return;
        case Qt::Key_F1:
            ShowGuide(this, property(kGuideSectionProperty).toString());
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// Call it once per form, after its controls exist: a second call would connect the clicks twice,
// and controls added later, in FormCreate for instance, are not wired or measured. Fonts come
// before the labels because sizeHint depends on them.
void FinishForm(Form* form) {
    const QVariant height = form->property("fontHeight");
    form->setFont(UiFont(height.isValid() ? height.toInt() : kDefaultFontHeight));
    ApplyLook(form);
    // A label is as wide as its text at least, so no layout clips a caption.
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && !label->wordWrap()) {
            label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
        }
    }
    for (QPushButton* b : form->findChildren<QPushButton*>()) {
        // Enter is handled by the form; a focused button must not become the default on its own.
        b->setAutoDefault(false);
        // The section is read at each click, so a property set after this call still counts.
        if (b->objectName() == QLatin1String(kGuideButtonName) && b->window() == form)
            QObject::connect(b, &QPushButton::clicked, form,
                             [form] { ShowGuide(form, form->property(kGuideSectionProperty).toString()); });
        // Qt runs slots in the order they were connected, so a click handler wired in the form's
        // constructor runs before the form is closed here.
        const QString result = b->property("modalResult").toString();
        if (result == QLatin1String("ok")) {
            QObject::connect(b, &QPushButton::clicked, form,
                             [form] { form->SetModalResult(ModalResult::Ok); });
        } else if (result == QLatin1String("cancel")) {
            QObject::connect(b, &QPushButton::clicked, form,
                             [form] { form->SetModalResult(ModalResult::Cancel); });
        }
    }
    for (QComboBox* box : form->findChildren<QComboBox*>()) {
        if (box->isEditable()) EnableInlineCompletion(box);
    }
    ApplyAlignments(form);
}

void EmbedForm(QWidget* container, Form* form) {
    // Qt::Widget drops the window flags, so isWindow() turns false and keys and placement are left
    // to the holder. setParent also hides the form, hence the setVisible after it. container now
    // owns the form.
    form->setParent(container, Qt::Widget);
    form->setVisible(true);
    if (!container->layout()) new DockLayout(container);
    if (auto* dock = qobject_cast<DockLayout*>(container->layout())) {
        dock->AddDocked(form, Dock::Fill);
    } else {
        container->layout()->addWidget(form);
    }
}

Form* MainForm() { return TheMainForm(); }

void DestroyForms() {
    auto& forms = CreatedForms();
    while (!forms.empty()) {
        // The entry leaves the list and the global is emptied before the delete, so code run by
        // the form's destructor finds neither. Deleting a form already gone is a delete of null,
        // which does nothing.
        Created last = std::move(forms.back());
        forms.pop_back();
        last.forgetGlobal();
        delete last.form.data();
    }
}

namespace form_detail {
// Runs before FormCreate, so forms created inside a FormCreate stand later in the list and are
// destroyed before the one that made them.
void Adopt(Form* form, std::function<void()> forgetGlobal) {
    CreatedForms().push_back({form, std::move(forgetGlobal)});
}

void MakeMainIfFirst(Form* form) {
    // Null also after the main form is destroyed, so the next form created takes its place. During
    // the first form's FormCreate there is no main form yet.
    if (!TheMainForm()) TheMainForm() = form;
}
}  // namespace form_detail
