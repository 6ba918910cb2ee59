#pragma once

#include <QString>
#include <functional>

class QWidget;

// The text the error box shows for a message: a full stop is added when the last character has a
// higher code than the full stop (a letter, a digit, an accented letter), so none follows a full
// stop, a blank, a quote or a closing parenthesis, nor an empty message.
QString ErrorBoxText(const QString& message);

// Shows message in the error box: ErrorBoxText of it, the application title as the box's title,
// the error icon and one OK button. Returns when the user has closed the box.
void ShowErrorBox(QWidget* parent, const QString& message);

// Tests replace the real box with a recorder; an empty function gives the real box back. The
// recorder gets the box's title and text, already formed.
using ErrorBoxShower = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
void SetErrorBoxShower(ErrorBoxShower shower);
