#pragma once

#include <QString>
#include <functional>
#include <string>

class QApplication;

// Full path of the running program's file, UTF-8. Tests point it elsewhere with
// SetProgramPathProvider; an empty provider gives the real path back.
std::string ProgramPath();
void SetProgramPathProvider(std::function<std::string()> provider);

// The title every error box carries: the program file's name up to its first full stop, every
// character after the first in lower case ("Morvak_Anexo" gives "Morvak_anexo").
QString ApplicationTitleFor(const QString& programPath);
QString ApplicationTitle();

// Installs Qt's own Spanish texts, so standard buttons and dialogs speak Spanish. False when the
// translation file is missing; the program then runs with Qt's English texts.
bool LoadSpanishTranslations(QApplication& app);
