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

// Installs Qt's own Spanish texts, so standard buttons and dialogs speak Spanish: the copy carried
// inside the program where the build put one there (Windows, where Qt is linked in), else the
// system's. False when there is neither; the program then runs with Qt's English texts. Each text
// passes through VenezuelanSpanish.
bool LoadSpanishTranslations(QApplication& app);
// Qt's Spanish text with the words of Spain that Venezuela says otherwise replaced ("fichero" is
// "archivo").
QString VenezuelanSpanish(QString text);

// Makes the fonts carried inside the program (Windows builds carry the DejaVu faces the windows ask
// for) available to it; nothing where the build carries none and the system has them.
void RegisterBundledFonts();
