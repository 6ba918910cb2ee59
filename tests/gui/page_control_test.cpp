#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PageControl.h"
#include "tests/gui/FocusChain.h"

namespace {

// A control of tabs "T0", "T1", ... whose pages each hold one edit named after the tab; it
// records which pages were made, in order.
class Tabs : public ::testing::Test {
  protected:
    void Make(int tabs, int width = 300) {
        window_ = std::make_unique<QWidget>();
        window_->resize(width, 200);
        control_ = new PageControl(window_.get());
        control_->setGeometry(0, 0, width, 200);
        control_->SetPageMaker([this](int index, QWidget* sheet) {
            made_.push_back(index);
            auto* edit = new QLineEdit(sheet);
            edit->setObjectName(control_->tabText(index));
            edit->setText(control_->tabText(index));
        });
        QObject::connect(control_, &PageControl::currentChanged,
                         [this](int index) { changes_.push_back(index); });
        for (int i = 0; i < tabs; ++i) control_->addTab(QStringLiteral("T%1").arg(i));
    }
    void Show() {
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QApplication::processEvents();
    }
    QLineEdit* EditOf(int index) const { return control_->widget(index)->findChild<QLineEdit*>(); }
    int Room() const { return control_->ScrollLeftButton()->x(); }
    // Where tab index starts in the row; nothing when it is out of view.
    std::optional<int> X(int index) const {
        const QRect tab = control_->TabRect(index);
        return tab.isValid() ? std::optional<int>(tab.x()) : std::nullopt;
    }
    void Wheel(int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control_->tabBar(), &event);
    }

    std::unique_ptr<QWidget> window_;
    PageControl* control_ = nullptr;
    std::vector<int> made_;
    std::vector<int> changes_;
};

TEST_F(Tabs, PagesAreMadeOnlyWhenShownOrAskedFor) {
    Make(1000);
    EXPECT_EQ(control_->count(), 1000);
    EXPECT_EQ(control_->currentIndex(), 0);  // the first tab added is current
    EXPECT_EQ(changes_, std::vector<int>{0});
    control_->setCurrentIndex(999);
    EXPECT_TRUE(made_.empty());  // nothing is on screen yet
    EXPECT_EQ(control_->MadeWidget(999), nullptr);

    Show();
    EXPECT_EQ(made_, std::vector<int>{999});
    QWidget* shown = control_->MadeWidget(999);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(EditOf(999)->objectName(), "T999");

    // Asking for a page makes it without showing it; it is made once.
    QWidget* other = control_->widget(5);
    EXPECT_EQ(made_, (std::vector<int>{999, 5}));
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(control_->widget(5), other);
    EXPECT_EQ(control_->indexOf(other), 5);
    control_->setCurrentIndex(5);
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(made_.size(), 2u);
    EXPECT_EQ(other->geometry().size(), shown->geometry().size());  // pages fill the pane alike
}

TEST_F(Tabs, RemovingATabShowsTheFollowingOneOrTheFirstAndADeletedPageTakesItsTab) {
    Make(4);
    Show();
    control_->setCurrentIndex(1);
    QPointer<QWidget> page = control_->currentWidget();
    control_->removeTab(1);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(control_->tabText(1), "T2");
    EXPECT_EQ(control_->currentIndex(), 1);  // T2, which followed
    EXPECT_TRUE(control_->currentWidget()->isVisible());

    control_->setCurrentIndex(2);  // T3, the last
    control_->removeTab(2);
    EXPECT_EQ(control_->currentIndex(), 0);  // the first
    EXPECT_EQ(control_->tabText(0), "T0");

    // A tab before the current one goes: the current page stays, one index lower.
    control_->setCurrentIndex(1);
    delete control_->widget(0);
    EXPECT_EQ(control_->count(), 1);
    EXPECT_EQ(control_->currentIndex(), 0);
    EXPECT_EQ(control_->tabText(0), "T2");
    control_->removeTab(0);
    EXPECT_EQ(control_->count(), 0);
    EXPECT_EQ(control_->currentIndex(), -1);
    EXPECT_EQ(control_->currentWidget(), nullptr);
    EXPECT_EQ(changes_.back(), -1);
}

TEST_F(Tabs, RowScrollsWhenTheTabsDoNotFitAndKeepsTheCurrentTabInView) {
    Make(3);
    Show();
    EXPECT_TRUE(control_->ScrollLeftButton()->isHidden());
    EXPECT_EQ(X(0), 0);
    EXPECT_EQ(X(1), control_->TabRect(0).right() + 1);
    EXPECT_EQ(control_->tabBar()->width(), control_->TabRect(2).right() + 1);  // as wide as its tabs

    for (int i = 3; i < 500; ++i) control_->addTab(QStringLiteral("T%1").arg(i));
    QToolButton* left = control_->ScrollLeftButton();
    QToolButton* right = control_->ScrollRightButton();
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(right->isVisible());
    EXPECT_EQ(control_->tabBar()->width(), 300);
    EXPECT_FALSE(left->isEnabled());  // at the start
    EXPECT_TRUE(right->isEnabled());

    // The last tab, made current, ends where the arrows begin.
    control_->setCurrentIndex(499);
    EXPECT_EQ(control_->TabRect(499).right() + 1, Room());
    EXPECT_FALSE(control_->TabRect(0).isValid());
    EXPECT_TRUE(left->isEnabled());
    EXPECT_FALSE(right->isEnabled());

    // The left arrow brings the tab cut at the row's start whole into view, then each click one
    // tab more, and leaves the current tab as it is.
    int firstSeen = 499;
    while (firstSeen > 0 && control_->TabRect(firstSeen - 1).isValid()) --firstSeen;
    if (X(firstSeen) < 0) {  // cut, unless the tabs happen to fill the room exactly
        left->click();
        EXPECT_EQ(X(firstSeen), 0);
    }
    left->click();
    const int revealed = firstSeen - 1;
    EXPECT_EQ(X(revealed), 0);
    EXPECT_EQ(control_->currentIndex(), 499);
    EXPECT_TRUE(right->isEnabled());

    // Clicking a tab makes it current; Right and Left step through the tabs, and so does the wheel.
    const QRect tab = control_->TabRect(revealed + 1);
    QTest::mouseClick(control_->tabBar(), Qt::LeftButton, Qt::NoModifier, tab.center());
    EXPECT_EQ(control_->currentIndex(), revealed + 1);
    EXPECT_TRUE(control_->currentWidget()->isVisible());
    QTest::keyClick(control_->tabBar(), Qt::Key_Right);
    EXPECT_EQ(control_->currentIndex(), revealed + 2);
    QTest::keyClick(control_->tabBar(), Qt::Key_Left);
    QTest::keyClick(control_->tabBar(), Qt::Key_Left);
    EXPECT_EQ(control_->currentIndex(), revealed);
    Wheel(-120);
    EXPECT_EQ(control_->currentIndex(), revealed + 1);
    Wheel(120);
    EXPECT_EQ(control_->currentIndex(), revealed);

    // The right arrow, pressed until it gives out, reaches the last tab without passing it.
    for (int i = 0; i < 500 && right->isEnabled(); ++i) right->click();
    EXPECT_FALSE(right->isEnabled());
    EXPECT_EQ(control_->TabRect(499).right() + 1, Room());

    // Home: the first tab; Left there stays, as Right does on the last.
    control_->setCurrentIndex(0);
    EXPECT_EQ(X(0), 0);
    EXPECT_FALSE(left->isEnabled());
    QTest::keyClick(control_->tabBar(), Qt::Key_Left);
    EXPECT_EQ(control_->currentIndex(), 0);
    control_->setCurrentIndex(499);
    QTest::keyClick(control_->tabBar(), Qt::Key_Right);
    EXPECT_EQ(control_->currentIndex(), 499);

    // A caption that grows moves the tabs after it.
    const int before = X(499).value();
    const int width = control_->TabRect(498).width();
    control_->setTabText(498, QStringLiteral("una empresa de nombre largo"));
    EXPECT_EQ(X(499), before);  // still flush with the arrows
    EXPECT_GT(control_->TabRect(498).width(), width);
    EXPECT_EQ(X(498), before - control_->TabRect(498).width());
}

TEST_F(Tabs, CtrlTabGoesRoundAndTheFocusFollowsIntoTheNewPage) {
    Make(3);
    Show();
    control_->setCurrentIndex(2);
    EditOf(2)->setFocus();
    ASSERT_TRUE(EditOf(2)->hasFocus());
    QTest::keyClick(EditOf(2), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(control_->currentIndex(), 0);
    EXPECT_TRUE(EditOf(0)->hasFocus());
    // Its text is not selected: typing on does not replace it.
    EXPECT_FALSE(EditOf(0)->hasSelectedText());
    QTest::keyClick(EditOf(0), Qt::Key_X);
    EXPECT_EQ(EditOf(0)->text(), "T0x");
    QTest::keyClick(EditOf(0), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(control_->currentIndex(), 2);
    EXPECT_TRUE(EditOf(2)->hasFocus());
    // On the row, the focus stays on the row.
    control_->tabBar()->setFocus();
    QTest::keyClick(control_->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(control_->currentIndex(), 0);
    EXPECT_TRUE(control_->tabBar()->hasFocus());
}

// An empty row shows nothing: Tab passes it by, so the focus is never where it cannot be seen.
TEST_F(Tabs, TabPassesAnEmptyRowBy) {
    Make(0);
    control_->setObjectName("Tabs");
    auto* after = new QLineEdit(window_.get());
    after->setObjectName("After");
    Show();
    EXPECT_EQ(TabChain(window_.get()), "After");
    control_->addTab("A");
    EXPECT_EQ(TabChain(window_.get()), "Tabs After A");  // A: the edit on the page
    control_->removeTab(0);
    EXPECT_EQ(TabChain(window_.get()), "After");
}

}  // namespace
