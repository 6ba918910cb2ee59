#pragma once

#include <QString>
#include <QStringList>

#include "platform/ErrorBox.h"

// Stands in for the error box while it lives: records each box's title and text instead of
// showing it.
class ErrorRecorder {
  public:
    ErrorRecorder() {
        SetErrorBoxShower([this](QWidget*, const QString& title, const QString& text) {
            titles.append(title);
            texts.append(text);
        });
    }
    ~ErrorRecorder() { SetErrorBoxShower(nullptr); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    QStringList titles;
    QStringList texts;
};
