#include "platform/SaveDialog.h"

#include <QFile>
#include <QFileDialog>

namespace {
SaveDialogAnswerer& Answerer() {
    static SaveDialogAnswerer answerer;
    return answerer;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// "*.XML" → "XML": QFileDialog wants the suffix alone.
QString SuffixOf(const std::string& extension) {
    QString suffix = Q(extension);
    while (suffix.startsWith(u'*') || suffix.startsWith(u'.')) suffix.remove(0, 1);
    return suffix;
}
}  // namespace

std::optional<std::string> SaveDialog::Execute(QWidget* parent) const {
    if (Answerer()) return Answerer()(parent, settings);
    QFileDialog dialog(parent, Q(settings.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(Q(settings.filter));
    dialog.setDefaultSuffix(SuffixOf(settings.defaultExtension));
    dialog.selectFile(Q(settings.fileName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // The file system's own bytes for the name, so the path opens as shown.
    const QByteArray path = QFile::encodeName(chosen.first());
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

void SetSaveDialogAnswerer(SaveDialogAnswerer answerer) { Answerer() = std::move(answerer); }
