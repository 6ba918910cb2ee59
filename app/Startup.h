#pragma once

class QApplication;

// The program's start, in its fixed order. main() calls the three in turn.

// The organisation, application name and version Qt knows the program by; the user's
// configuration folder ends in the first two (see configurar/SettingsLocation.h).
void NameApplication();

// Qt's Spanish texts, the program's names (NameApplication) and its icon. The application keeps the title of
// its file.
void PrepareApplication(QApplication& app);

// Creates the program's windows, each into its global, in this order: the main window (which sets
// ProgramDir), then the configuration window, then the withholdings window. An error while a
// window's FormCreate runs is shown and start-up goes on with the next window.
void CreateProgramWindows();

// Shows the main window and runs the event loop until the main window is closed, then destroys
// the windows. Returns the loop's exit code.
int RunProgram();
