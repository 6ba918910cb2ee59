#pragma once

#include <optional>
#include <string>

class QFileDialog;

// Sets up one of Qt's own file dialogs to speak Spanish wholly: Qt's dialog rather than the desktop's
// (which speaks the desktop's language), and its dates and sizes written the Venezuelan way whatever
// the system's locale is (Qt writes them in the system's, English on a system set to C).
void SpeakSpanish(QFileDialog& dialog);

// Shows a set-up open or save dialog modally: the file chosen, in the file system's own bytes for its
// name, or nothing when the user cancels.
std::optional<std::string> ChosenFile(QFileDialog& dialog);
