/*
 * Answers assistive technology's questions about a PageControl's row of tabs, reading them from
 * the control at the time of asking: no caption, selection or position is stored here. Qt asks the
 * installed factory for the row's interface, and that list makes the interface of a tab when
 * child() is first asked for it. The list keeps the ids of the tab interfaces it has registered,
 * so that it can find them again and delete them with itself. Events go the other way, through
 * AnnounceToScreenReader, to a set listener or else to Qt. The factory has to be installed before
 * Qt is first asked for a row's interface.
 */
#include "platform/PageControlAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QToolButton>

#include "platform/PageControl.h"

namespace {

// One tab of the row. It is no widget of its own: it stands for its index while the control has
// that many tabs, so a caption changed or a tab removed is read as it is now.
class PageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    PageTabAccessible(PageControl* control, int index) : control_(control), index_(index) {}

    // The index is never negative, as child() turns such requests away, so only the upper end is
    // tested. An interface for index 4 is invalid while there are four tabs and valid again once a
    // fifth is added.
    bool isValid() const override { return control_ && index_ < control_->count(); }
    // With no QObject behind a tab, Qt cannot find its interface through one: the list registers
    // it by hand, and window() goes by way of the row.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        return control_ ? QAccessible::queryAccessibleInterface(control_->tabBar()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return control_->tabText(index_);
        // Positions are read from one: index 0 of 3 tabs gives "Pestaña 1 de 3".
        if (t == QAccessible::Description)
            return QStringLiteral("Pestaña %1 de %2").arg(index_ + 1).arg(control_->count());
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QWidget* row = control_->tabBar();
        s.selectable = true;
        s.focusable = true;
        s.disabled = !row->isEnabled();
        s.selected = index_ == control_->currentIndex();
        // The keyboard focus is on the row widget, so the current tab alone can report it, in step
        // with the list's focusChild().
        s.focused = s.selected && row->hasFocus();
        // A tab scrolled out of the row is there but not on screen.
        s.offscreen = !control_->TabRect(index_).isValid();
        s.invisible = !row->isVisible() || s.offscreen;
        return s;
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect tab = control_->TabRect(index_);
        // TabRect() answers in the row's coordinates, while accessibility rectangles are in screen
        // coordinates.
        if (!tab.isValid()) return {};
        return QRect(control_->tabBar()->mapToGlobal(tab.topLeft()), tab.size());
    }

    // The cast moves the pointer to the action base; a bare this, turned into void*, would be read
    // as the wrong base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // Press selects the tab, as a click does; focusing selects it and puts the focus on the row.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    QString localizedActionDescription(const QString& name) const override {
        if (name == pressAction()) return QStringLiteral("Mostrar la página de esta pestaña");
        if (name == setFocusAction())
            return QStringLiteral("Mostrar la página y llevar el foco a la pestaña");
        return {};
    }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        // Focusing passes both tests: the tab is made current first, so that it is the selected
        // one when the focus reaches the row.
        if (name == pressAction() || name == setFocusAction()) control_->setCurrentIndex(index_);
        if (name == setFocusAction()) control_->tabBar()->setFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<PageControl> control_;
    int index_;
};

// The row of tabs: a page tab list of the control's tabs, then its two scroll buttons.
class PageTabListAccessible : public QAccessibleWidget {
  public:
    PageTabListAccessible(QWidget* row, PageControl* control)
        : QAccessibleWidget(row, QAccessible::PageTabList), control_(control) {}
    // No QObject's end would take the tab interfaces away, so the list deletes them through Qt,
    // which owns what is registered.
    ~PageTabListAccessible() override {
        for (QAccessible::Id id : std::as_const(tabs_)) QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override { return control_ && QAccessibleWidget::isValid(); }

    // Named as the control is (the window names it), else as the row itself is.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && control_ && widget()->accessibleName().isEmpty())
            return control_->accessibleName();
        return QAccessibleWidget::text(t);
    }

    // The buttons count even while hidden. With 3 tabs, children 0 to 2 are tabs, 3 is the left
    // button and 4 the right one, so the buttons' indexes move as tabs come and go.
    int childCount() const override { return control_ ? control_->count() + 2 : 0; }
    QAccessibleInterface* child(int index) const override {
        if (!control_ || index < 0) return nullptr;
        const int tabs = control_->count();
        if (index < tabs) {
            // The key is a position, not a particular tab: after a removal, the same interface
            // speaks for the tab now there. Handing out the same pointer each time is also what
            // lets indexOfChild() recognise it.
            auto found = tabs_.constFind(index);
            if (found != tabs_.constEnd()) return QAccessible::accessibleInterface(*found);
            auto* tab = new PageTabAccessible(control_, index);
            tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
            return tab;
        }
        if (index == tabs) return QAccessible::queryAccessibleInterface(control_->ScrollLeftButton());
        if (index == tabs + 1) return QAccessible::queryAccessibleInterface(control_->ScrollRightButton());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!control_ || !child) return -1;
        if (child->object() == control_->ScrollLeftButton()) return control_->count();
        if (child->object() == control_->ScrollRightButton()) return control_->count() + 1;
        // Only interfaces already made are searched, by identity; one whose position is now past
        // the last tab gives -1.
        for (auto it = tabs_.constBegin(); it != tabs_.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < control_->count() ? it.key() : -1;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!control_) return nullptr;
        const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
        for (QToolButton* button : {control_->ScrollLeftButton(), control_->ScrollRightButton()}) {
            if (button->isVisible() && button->geometry().contains(point))
                return QAccessible::queryAccessibleInterface(button);
        }
        for (int i = 0; i < control_->count(); ++i) {
            const QRect tab = control_->TabRect(i);
            if (tab.isValid() && tab.contains(point)) return child(i);
            if (!tab.isValid() && i > control_->currentIndex()) break;  // past the tabs in view
        }
        return nullptr;
    }
    // While the row has the focus, the current tab is what is focused in it.
    QAccessibleInterface* focusChild() const override {
        if (!control_ || !widget()->hasFocus() || control_->currentIndex() < 0) return nullptr;
        return child(control_->currentIndex());
    }

  private:
    QPointer<PageControl> control_;
    mutable QHash<int, QAccessible::Id> tabs_;
};

// Being local to the function, the listener is constructed at first use, whatever the order in
// which other static objects are set up.
ScreenReaderListener& Listener() {
    static ScreenReaderListener listener;
    return listener;
}

// Qt offers objects of other kinds here too, and null leaves them to other factories. Having a
// PageControl as parent is not enough, since the row is not its only child widget, hence the
// comparison with tabBar().
QAccessibleInterface* PageControlFactory(const QString&, QObject* object) {
    auto* row = qobject_cast<QWidget*>(object);
    auto* control = row ? qobject_cast<PageControl*>(row->parentWidget()) : nullptr;
    if (!control || control->tabBar() != row) return nullptr;
    return new PageTabListAccessible(row, control);
}

}  // namespace

// The static's initialiser runs once, so later calls install nothing more.
void InstallPageControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(PageControlFactory);
        return true;
    }();
    (void)installed;
}

// The event stays the caller's: a listener must copy whatever it needs after it returns.
void AnnounceToScreenReader(QAccessibleEvent& event) {
    if (Listener())
        Listener()(event);
    else if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
}

// An empty function tests false in AnnounceToScreenReader, so setting one hands events back to Qt.
void SetScreenReaderListener(ScreenReaderListener listener) { Listener() = std::move(listener); }
