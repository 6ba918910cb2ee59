/*
 * Asks the user for a folder or for several files with Qt's dialogs and returns the paths as
 * UTF-8. Each function first tries its installed answerer, which replaces the dialog entirely.
 * Otherwise it builds a dialog at the start folder, passes it through SpeakSpanish before showing
 * it, and converts the selection.
 */
#include "platform/FolderDialog.h"

#include <QDir>
#include <QFileDialog>

#include "platform/FileDialog.h"

namespace {

// Held in a function so that it is constructed on first use, whichever static initialiser might
// call first.
FolderDialogAnswerer& FolderAnswerer() {
    static FolderDialogAnswerer answerer;
    return answerer;
}
FilesDialogAnswerer& FilesAnswerer() {
    static FilesDialogAnswerer answerer;
    return answerer;
}

QString StartFolder(const std::string& start) {
    return start.empty() ? QDir::homePath() : QString::fromStdString(start);
}

// UTF-8, the file layer's encoding on every system (QFile::encodeName gives Windows' ANSI code page).
std::string Bytes(const QString& path) { return path.toStdString(); }

}  // namespace

std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title, const std::string& start) {
    if (FolderAnswerer()) return FolderAnswerer()(parent, title, start);
    QFileDialog dialog(parent, QString::fromStdString(title), StartFolder(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    SpeakSpanish(dialog);
    // An accepted dialog with no selection counts as a cancel, which also keeps first() from being
    // called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return Bytes(dialog.selectedFiles().first());
}

std::vector<std::string> ChooseFiles(QWidget* parent, const std::string& title, const std::string& filter,
                                     const std::string& start) {
    // The answerer is not told the filter, so what it returns is not narrowed by it.
    if (FilesAnswerer()) return FilesAnswerer()(parent, title, start);
    QFileDialog dialog(parent, QString::fromStdString(title), StartFolder(start));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    SpeakSpanish(dialog);
    dialog.setNameFilters({QString::fromStdString(filter), QStringLiteral("Todos los archivos (*)")});
    std::vector<std::string> out;
    // Still empty here, which is how a cancel reaches the caller.
    if (dialog.exec() != QDialog::Accepted) return out;
    for (const QString& path : dialog.selectedFiles()) out.push_back(Bytes(path));
    return out;
}

void SetFolderDialogAnswerer(FolderDialogAnswerer answerer) { FolderAnswerer() = std::move(answerer); }
void SetFilesDialogAnswerer(FilesDialogAnswerer answerer) { FilesAnswerer() = std::move(answerer); }
