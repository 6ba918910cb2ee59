#pragma once

#include <QStringList>
#include <QWidget>
#include <string>

// The names of the controls the Tab key visits in window, in order and separated by blanks, starting after
// the window itself: the widgets of its focus chain that take Tab focus, are shown and enabled and pass it to
// no proxy, as Qt's own Tab handling picks them. A control's inner parts (a tab widget's bar, a combo box's
// edit) go by the control's name. A chain that never comes back to the window ends the list with
// "<roto>".
inline std::string TabChain(QWidget* window) {
    QStringList names;
    QWidget* w = window->nextInFocusChain();
    for (int steps = 0; w != window; w = w->nextInFocusChain()) {
        if (++steps > 10000) {
            names << "<roto>";
            break;
        }
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() || !w->isVisibleTo(window) ||
            !w->isEnabled())
            continue;
        QString name = w->objectName();
        if ((name.isEmpty() || name.startsWith("qt_")) && w->parentWidget())
            name = w->parentWidget()->objectName();
        names << name;
    }
    return names.join(' ').toStdString();
}
