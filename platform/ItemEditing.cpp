/*
 * Replaces a view's delegate so that Tab pressed in a cell editor saves the text, closes the
 * editor and is then handled by the view, which no longer uses Tab to move between cells.
 */
#include "platform/ItemEditing.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {
// Qt's own delegate, but Tab in an editor keeps the text, closes the editor and goes on from the view.
class TabLeavesDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                QPointer<QAbstractItemView> view = qobject_cast<QAbstractItemView*>(parent());
                // Commit comes before close, as closing ends the editor and its text. Both signals
                // run outside code that could delete the view, hence the QPointer.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (view) {
                    view->setFocus(Qt::TabFocusReason);
                    QKeyEvent again(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
                    // The view gets the same key afresh and, with its Tab navigation off, passes
                    // the focus on.
                    QCoreApplication::sendEvent(view, &again);
                }
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};
}  // namespace

void LetTabLeave(QAbstractItemView* view) {
    view->setTabKeyNavigation(false);
    // The view does not own a delegate set on it; as parent it deletes this one, and the event
    // filter finds the view through parent().
    view->setItemDelegate(new TabLeavesDelegate(view));
}
