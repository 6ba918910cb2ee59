#include "platform/FileDialog.h"

#include <QFileDialog>

std::optional<std::string> ChosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // UTF-8, the file layer's encoding on every system (QFile::encodeName gives Windows' ANSI code
    // page, in which an "ñ" in a folder's name would not open).
    return chosen.first().toStdString();
}
