#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

// What an open dialog is set up with. Texts are UTF-8.
struct OpenDialogSettings {
    std::string title;
    std::string filter;  // "Descripción (*.a *.b)"
    std::string folder;  // where it opens; empty: the user's home folder

    bool operator==(const OpenDialogSettings&) const = default;
};

// The open-file dialog of a window. Set its settings, then Execute shows it modally: the full path of
// an existing file chosen, or nothing when the user cancels.
class OpenDialog {
  public:
    OpenDialogSettings settings;
    std::optional<std::string> Execute(QWidget* parent) const;
};

// Tests answer the dialog instead of showing it; an empty function gives the real dialog back.
using OpenDialogAnswerer =
    std::function<std::optional<std::string>(QWidget* parent, const OpenDialogSettings&)>;
void SetOpenDialogAnswerer(OpenDialogAnswerer answerer);
