#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "AccessibleEvents.h"
#include "platform/PageControl.h"

namespace {

// A control named "Empresas" with tabs "A0", "A1", ... whose pages each hold one edit.
class AccessibleTabs : public ::testing::Test {
  protected:
    void Make(int tabs, int width = 400) {
        window_ = std::make_unique<QWidget>();
        window_->resize(width, 200);
        control_ = new PageControl(window_.get());
        control_->setAccessibleName("Empresas");
        control_->setGeometry(0, 0, width, 200);
        control_->SetPageMaker([](int, QWidget* sheet) { new QLineEdit(sheet); });
        for (int i = 0; i < tabs; ++i) control_->addTab(QStringLiteral("A%1").arg(i));
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QApplication::processEvents();
    }
    QAccessibleInterface* List() const { return QAccessible::queryAccessibleInterface(control_->tabBar()); }
    // The tabs' names in order, a "*" after the selected ones.
    QStringList Tabs() const {
        QStringList names;
        QAccessibleInterface* list = List();
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* tab = list->child(i);
            if (tab->role() != QAccessible::PageTab) continue;
            names << tab->text(QAccessible::Name) + (tab->state().selected ? "*" : "");
        }
        return names;
    }

    std::unique_ptr<QWidget> window_;
    PageControl* control_ = nullptr;
};

TEST_F(AccessibleTabs, TheRowIsAPageTabListOfItsCaptionsWithTheCurrentOneSelected) {
    Make(3);
    QAccessibleInterface* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_EQ(list->text(QAccessible::Name), "Empresas");
    // The list sits inside the control's own interface, as the row sits inside the control.
    EXPECT_EQ(list->parent()->object(), control_);
    EXPECT_EQ(Tabs(), (QStringList{"A0*", "A1", "A2"}));

    // Each tab knows its place, both ways, and its parent.
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* tab = list->child(i);
        EXPECT_EQ(list->indexOfChild(tab), i);
        EXPECT_EQ(tab->parent(), list);
        EXPECT_TRUE(tab->state().selectable);
        EXPECT_FALSE(tab->rect().isEmpty());
        // Asked at a tab's centre, the list answers that tab.
        EXPECT_EQ(list->childAt(tab->rect().center().x(), tab->rect().center().y()), tab);
    }

    // Captions, tabs and the current tab are read as they are now.
    control_->setTabText(1, "B&1");
    control_->setCurrentIndex(2);
    control_->addTab("A3");
    EXPECT_EQ(Tabs(), (QStringList{"A0", "B&1", "A2*", "A3"}));
    QAccessibleInterface* last = list->child(3);
    control_->removeTab(0);
    control_->removeTab(0);
    EXPECT_EQ(Tabs(), (QStringList{"A2*", "A3"}));
    EXPECT_FALSE(last->isValid());  // index 3 is no tab any more
    EXPECT_EQ(list->indexOfChild(last), -1);
}

TEST_F(AccessibleTabs, ScrollButtonsHaveSpanishNamesAndTabsOutOfViewAreOffscreen) {
    Make(40, 200);
    control_->setCurrentIndex(39);
    QAccessibleInterface* list = List();
    ASSERT_EQ(list->childCount(), 42);  // the tabs, then the two buttons
    EXPECT_EQ(list->child(40)->text(QAccessible::Name), QString::fromUtf8("Pestañas anteriores"));
    EXPECT_EQ(list->child(41)->text(QAccessible::Name), QString::fromUtf8("Pestañas siguientes"));
    EXPECT_EQ(list->child(40)->role(), QAccessible::Button);
    EXPECT_EQ(list->indexOfChild(list->child(41)), 41);
    EXPECT_FALSE(list->child(39)->state().offscreen);
    EXPECT_TRUE(list->child(0)->state().offscreen);
    EXPECT_TRUE(list->child(0)->rect().isEmpty());
}

TEST_F(AccessibleTabs, ActionsSelectTheTabAndFocusTheRow) {
    Make(3);
    auto* edit = control_->currentWidget()->findChild<QLineEdit*>();
    edit->setFocus();
    QAccessibleActionInterface* press = List()->child(2)->actionInterface();
    ASSERT_NE(press, nullptr);
    EXPECT_TRUE(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(control_->currentIndex(), 2);

    List()->child(1)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(control_->currentIndex(), 1);
    EXPECT_TRUE(control_->tabBar()->hasFocus());
    EXPECT_TRUE(List()->child(1)->state().focused);
    EXPECT_FALSE(List()->child(2)->state().focused);
    EXPECT_EQ(List()->focusChild(), List()->child(1));
}

// What a screen reader is told when the user changes the tab from the keyboard.
TEST_F(AccessibleTabs, AKeyboardChangeOfTabIsAnnounced) {
    Make(3);
    control_->currentWidget()->findChild<QLineEdit*>()->setFocus();
    AccessibleEvents heard;
    control_->tabBar()->setFocus();
    QApplication::processEvents();  // the row announces its focused tab once it has the focus

    EXPECT_EQ(heard.Of(QAccessible::Focus), std::vector<QString>{"0:A0"});

    heard.events.clear();
    QTest::keyClick(control_->tabBar(), Qt::Key_Right);
    EXPECT_EQ(heard.Of(QAccessible::Selection), std::vector<QString>{"1:A1"});
    EXPECT_EQ(heard.Of(QAccessible::Focus), std::vector<QString>{"1:A1"});

    // From inside a page Ctrl+Tab selects the next tab; the focus goes to that page's field, which
    // Qt announces itself.
    auto* edit = control_->currentWidget()->findChild<QLineEdit*>();
    edit->setFocus();
    heard.events.clear();
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(control_->currentIndex(), 2);
    EXPECT_EQ(heard.Of(QAccessible::Selection), std::vector<QString>{"2:A2"});

    heard.events.clear();
    control_->setTabText(0, "Z");
    EXPECT_EQ(heard.Of(QAccessible::NameChanged), std::vector<QString>{"0:Z"});
}

}  // namespace
