#pragma once

#include <optional>
#include <string>

class QFileDialog;

// Shows a set-up open or save dialog modally: the file chosen, in the file system's own bytes for its
// name, or nothing when the user cancels.
std::optional<std::string> ChosenFile(QFileDialog& dialog);
