/*
 * Runs the modal save dialog from the stored settings, or passes them to a replacement function
 * when one is set. The settings are turned into Qt's terms on each call, so one SaveDialog can be
 * changed and shown again.
 */
#include "platform/SaveDialog.h"

#include <QFileDialog>

#include "platform/FileDialog.h"
#include "platform/Text.h"

namespace {
SaveDialogAnswerer& Answerer() {
    static SaveDialogAnswerer answerer;
    return answerer;
}

// "*.XML" → "XML": QFileDialog wants the suffix alone.
QString SuffixOf(const std::string& extension) {
    // "XML" passes through unchanged, and an empty extension gives an empty suffix.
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
    SpeakSpanish(dialog);
    if (!settings.folder.empty()) dialog.setDirectory(QString::fromStdString(settings.folder));
    dialog.setNameFilter(Q(settings.filter));
    dialog.setDefaultSuffix(SuffixOf(settings.defaultExtension));
    dialog.selectFile(Q(settings.fileName));
    return ChosenFile(dialog);
}

void SetSaveDialogAnswerer(SaveDialogAnswerer answerer) { Answerer() = std::move(answerer); }
