#pragma once

#include <string>

// The window tests' program started again as a second copy of the program: `--otra-copia FOLDER`
// starts the program's windows as if it ran from FOLDER, presses "Configurar", removes the company
// shown there (the last one, after the load) and presses OK, with no test double anywhere: the
// real question box, the real file. Gives 0 when the file was saved, and another value otherwise
// (a window that did not show, a question no one answered, an error box).
int RunAnotherCopy(const std::string& folder);

// The argument that starts that mode.
inline constexpr const char* kAnotherCopyOption = "--otra-copia";
