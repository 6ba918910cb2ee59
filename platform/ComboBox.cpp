/*
 * Completes typed text in an editable combo box from the box's own items. An event filter on the
 * line edit sees a key press before the edit does and notes whether it carries a printable
 * character. The textEdited signal that follows uses up that note and, if it was set, appends the
 * rest of the first matching item as a selection.
 */
#include "platform/ComboBox.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// Remembers whether the edit's next change comes from a typed character, so that deleting,
// pasting and cursor keys never complete.
class CompletionFilter : public QObject {
  public:
    CompletionFilter(QComboBox* box, QLineEdit* edit) : QObject(edit), box_(box), edit_(edit) {
        connect(edit, &QLineEdit::textEdited, this, &CompletionFilter::Complete);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            typed_ = !text.isEmpty() && text.at(0).isPrint() &&
                     !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        }
        return false;
    }

  private:
    void Complete(const QString& text) {
        const bool typed = typed_;
        // Used up at once, so that a later change without a key press, such as a paste from the
        // menu, finds it false.
        typed_ = false;
        if (!typed || text.isEmpty() || edit_->cursorPosition() != text.size()) return;
        for (int i = 0; i < box_->count(); ++i) {
            const QString item = box_->itemText(i);
            if (!item.startsWith(text, Qt::CaseInsensitive)) continue;
            const QString rest = item.mid(text.size());
            if (!rest.isEmpty()) {
                // With "ca" typed and an item "Caracas", the edit shows "caracas" with 5
                // characters selected from position 2. setText does not emit textEdited, so this
                // does not call Complete again.
                edit_->setText(text + rest);
                edit_->setSelection(static_cast<int>(text.size()), static_cast<int>(rest.size()));
            }
            return;
        }
    }

    QComboBox* box_;
    QLineEdit* edit_;
    bool typed_ = false;
};
}  // namespace

void EnableInlineCompletion(QComboBox* box) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);  // Qt's own completion would take the item's letter case
    QLineEdit* edit = box->lineEdit();
    edit->installEventFilter(new CompletionFilter(box, edit));
}
