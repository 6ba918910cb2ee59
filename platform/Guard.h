#pragma once

#include <QAbstractButton>
#include <QObject>
#include <functional>

class QWidget;

// Every handler runs through here. An exception ends the handler where it was thrown and is shown
// in the error box, in the words ErrorMessageOf (files/ErrorMessage.h) gives it; the program goes on
// with the next event. Returns true when the handler ran to its end.
bool RunGuarded(QWidget* parent, const std::function<void()>& handler);

// Wires a button's click to a handler method of form, behind the guard.
template <class F>
void OnClick(QAbstractButton* button, F* form, void (F::*handler)()) {
    QObject::connect(button, &QAbstractButton::clicked, form,
                     [form, handler] { RunGuarded(form, [form, handler] { (form->*handler)(); }); });
}

// Runs handler, behind the guard, each time a key is released while control has the focus. A key
// held down runs it once, at its real release; the repeats do not.
void OnKeyRelease(QWidget* control, QWidget* form, std::function<void()> handler);
