/*
 * Shows an error message in a modal box, or hands it to an installed replacement. Either way the
 * title and the final text are formed first, so both receive the same words.
 */
#include "platform/ErrorBox.h"

#include <QMessageBox>
#include <QWidget>

#include "platform/Program.h"

namespace {
ErrorBoxShower& Shower() {
    static ErrorBoxShower shower;
    return shower;
}
}  // namespace

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    const QString title = ApplicationTitle();
    const QString text = ErrorBoxText(message);
    if (Shower()) {
        Shower()(parent, title, text);
        return;
    }
    // A hidden window (one still being created) cannot carry the box.
    QWidget* owner = parent && parent->isVisible() ? parent->window() : nullptr;
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
    // Without this Qt would guess the format, and a message containing something like a tag could
    // be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void SetErrorBoxShower(ErrorBoxShower shower) { Shower() = std::move(shower); }
