#include "platform/FileDialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {
// The file list's columns as Qt's model gives them, but the size (column 1) and the date (column 3)
// written in Venezuelan Spanish.
class SpanishFileColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3)) {
            const QFileInfo info = files->fileInfo(mapToSource(index));
            const QLocale spanish(QLocale::Spanish, QLocale::Venezuela);
            if (index.column() == 3) return spanish.toString(info.lastModified(), QLocale::ShortFormat);
            if (info.isFile()) return spanish.formattedDataSize(info.size());
        }
        return QIdentityProxyModel::data(index, role);
    }
};
}  // namespace

void SpeakSpanish(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setProxyModel(new SpanishFileColumns(&dialog));
}

std::optional<std::string> ChosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // UTF-8, the file layer's encoding on every system (QFile::encodeName gives Windows' ANSI code
    // page, in which an "ñ" in a folder's name would not open).
    return chosen.first().toStdString();
}
