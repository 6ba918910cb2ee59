#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

// What a save dialog is set up with. Texts are UTF-8.
struct SaveDialogSettings {
    std::string title;
    std::string filter;            // one entry, "Descripción (*.EXT)"
    std::string defaultExtension;  // "*.XML" or "XML": added to a name typed without one
    std::string fileName;          // the proposed name
    std::string folder;            // where it opens, in the file system's bytes; empty: Qt's choice

    bool operator==(const SaveDialogSettings&) const = default;
};

// The save-file dialog of a window. Set its settings, then Execute shows it modally: the full path
// chosen (an existing file is replaced without a question), or nothing when the user cancels. It is
// Qt's own dialog, so that it speaks the Spanish of Qt's translations (as LoadSpanishTranslations
// words them) whatever the desktop is.
class SaveDialog {
  public:
    SaveDialogSettings settings;
    std::optional<std::string> Execute(QWidget* parent) const;
};

// Tests answer the dialog instead of showing it; an empty function gives the real dialog back.
using SaveDialogAnswerer =
    std::function<std::optional<std::string>(QWidget* parent, const SaveDialogSettings&)>;
void SetSaveDialogAnswerer(SaveDialogAnswerer answerer);
