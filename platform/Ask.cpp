/*
 * Shows small Qt dialogs, each of which first looks for a replacement function and, if one is set,
 * calls it instead of opening a window. The replacements are kept for the whole program in three
 * function-local statics, which the setters at the end assign. A setter must therefore run before
 * the call it is meant to affect.
 */
#include "platform/Ask.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "platform/Program.h"
#include "platform/Text.h"

namespace {
// Returned by reference so that the setter can assign through it; being local, it is built on
// first use, whatever order other statics start in.
ListAnswerer& Answerer() {
    static ListAnswerer answerer;
    return answerer;
}
NoticeRecorder& Recorder() {
    static NoticeRecorder recorder;
    return recorder;
}
FolderOpener& Opener() {
    static FolderOpener opener;
    return opener;
}
}  // namespace

std::optional<std::string> PickFromList(QWidget* parent, const std::string& title, const std::string& label,
                                        const std::vector<std::string>& items) {
    // The label is not passed on; a replacement sees only the title and the items.
    if (Answerer()) return Answerer()(parent, title, items);
    QStringList list;
    for (const auto& item : items) list.append(Q(item));
    QInputDialog dialog(parent);
    dialog.setWindowTitle(Q(title));
    dialog.setLabelText(Q(label));
    dialog.setComboBoxItems(list);
    dialog.setComboBoxEditable(false);
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems, true);
    dialog.setOkButtonText(QStringLiteral("Abrir"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    // Accepting at once then returns the first item.
    if (!list.isEmpty()) dialog.setTextValue(list.first());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The result is the item's text, not its position, so equal items cannot be told apart.
    return dialog.textValue().toStdString();
}

void ShowNotice(QWidget* parent, const std::string& text) {
    if (Recorder()) return Recorder()(parent, text);
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), Q(text), QMessageBox::Ok, parent);
    box.exec();
}

void ShowNotice(QWidget* parent, const std::string& text, const std::string& folder) {
    // Returns before the folder is looked at, so with a recorder set the opener is not called.
    if (Recorder()) return Recorder()(parent, text);
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), Q(text), QMessageBox::Ok, parent);
    QPushButton* open = box.addButton(QStringLiteral("Abrir carpeta"), QMessageBox::ActionRole);
    // Keeps Enter on OK, so that the folder opens only when its button is chosen.
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // OK or closing the box ends here.
    if (box.clickedButton() != open) return;
    if (Opener()) return Opener()(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder)));
}

void SetListAnswerer(ListAnswerer answerer) { Answerer() = std::move(answerer); }
void SetNoticeRecorder(NoticeRecorder recorder) { Recorder() = std::move(recorder); }
void SetFolderOpener(FolderOpener opener) { Opener() = std::move(opener); }
