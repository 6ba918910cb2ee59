/*
 * Runs the open-file dialog from its settings, or hands them to a replacement function when one is
 * set.
 */
#include "platform/OpenDialog.h"

#include <QDir>
#include <QFileDialog>

#include "platform/FileDialog.h"

namespace {
OpenDialogAnswerer& Answerer() {
    static OpenDialogAnswerer answerer;
    return answerer;
}
}  // namespace

std::optional<std::string> OpenDialog::Execute(QWidget* parent) const {
    // An empty std::function tests false, so the real dialog runs until an answerer is set and
    // again once an empty one replaces it.
    if (Answerer()) return Answerer()(parent, settings);
    const QString folder =
        settings.folder.empty() ? QDir::homePath() : QString::fromStdString(settings.folder);
    QFileDialog dialog(parent, QString::fromStdString(settings.title), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, so that it speaks Spanish with Qt's translations whatever the desktop is.
    SpeakSpanish(dialog);
    // The first filter is the one selected at opening; the second lets the user see files of any
    // type.
    dialog.setNameFilters(
        {QString::fromStdString(settings.filter), QStringLiteral("Todos los archivos (*)")});
    return ChosenFile(dialog);
}

void SetOpenDialogAnswerer(OpenDialogAnswerer answerer) { Answerer() = std::move(answerer); }
