#pragma once

#include <QAccessible>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

class QStyleOptionTabWidgetFrame;
class QToolButton;

// A row of tabs over a framed pane that shows one page at a time: QTabWidget's look and keys, for
// any number of tabs. QTabBar lays out every tab it holds at each insertion, so ten thousand tabs
// took minutes; here adding a tab only appends it, only the tabs in view are ever measured, and a
// tab's page is made the first time it is needed (shown, or asked for with widget()) by the page
// maker. A tab can carry data (setTabData) until then.
//
// The row takes the Tab key's focus while it has tabs; Left and Right go to the previous and next tab, the
// mouse wheel too, Ctrl+Tab and Ctrl+Shift+Tab go round from anywhere in the control. When the tabs do not
// fit, two arrow buttons at the row's right end scroll it a tab at a time; the current tab is always scrolled
// into view. Captions are shown as they are: an ampersand is no shortcut. Screen readers see the row as a
// list of page tabs named by their captions (PageControlAccessible.h); the control's accessible name names
// the list.
class PageControl : public QWidget {
    Q_OBJECT

  public:
    explicit PageControl(QWidget* parent = nullptr);
    ~PageControl() override;

    // Fills sheet, an empty page made for tab index, when that page is first needed.
    using PageMaker = std::function<void(int index, QWidget* sheet)>;
    void SetPageMaker(PageMaker maker) { maker_ = std::move(maker); }

    int count() const { return static_cast<int>(tabs_.size()); }
    // Appends a tab whose page is made when first needed; the first tab becomes the current one.
    int addTab(const QString& text);
    // Removes the tab and deletes its page, if made. When it was the current one, the tab that
    // followed it becomes current, or the first when it was the last. A page deleted by anyone
    // takes its tab with it too.
    void removeTab(int index);
    QString tabText(int index) const;
    void setTabText(int index, const QString& text);
    QVariant tabData(int index) const;
    void setTabData(int index, const QVariant& data);

    // -1 when there are no tabs.
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    // The page of tab index, made now if it was not yet; null when there is no such tab.
    QWidget* widget(int index) const;
    QWidget* currentWidget() const { return widget(current_); }
    // The page of tab index if it has been made, else null; makes nothing.
    QWidget* MadeWidget(int index) const;
    // The index of the tab whose page is page, or -1.
    int indexOf(const QWidget* page) const;
    // The row of tabs; it holds the control's focus.
    QWidget* tabBar() const;

    // The left and right scroll buttons of the row (hidden while every tab fits).
    QToolButton* ScrollLeftButton() const;
    QToolButton* ScrollRightButton() const;
    // Where tab index is drawn in the row's coordinates; empty when it is out of view.
    QRect TabRect(int index) const;

  signals:
    void currentChanged(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Row;
    friend class Row;

    struct Tab {
        QString text;
        QVariant data;
        QWidget* page = nullptr;
        int width = 0;  // 0 until measured
    };

    void RowTakesFocusWhileItHasTabs();
    // Tells assistive technology (screen readers) of a change to tab index, when one listens.
    void Announce(QAccessible::Event type, int index);
    // The current tab is now selected, and focused if the row has the focus.
    void AnnounceCurrent();
    // The tab's width in the row, measured once per caption and style.
    int TabWidth(int index) const;
    int TabHeight() const;
    // Whether the tabs before index leave it a place in the row's width: such a tab decides
    // whether the row overflows.
    bool InFirstRoom(int index) const;
    // The tabs' total width, counted only up to limit.
    int RowWidthUpTo(int limit) const;
    void ForgetMeasures();
    // Drops tab index and its page from the books, keeping the current page in view.
    void Forget(int index);
    // Lays out the row and the pane after a change of tabs, size or scroll.
    void Relayout();
    void ScrollBy(int direction);
    // Scrolls the row so that tab index is whole in view.
    void MakeVisible(int index);
    // Shows the current tab's page in place of the one shown, once the control is on screen; the
    // focus follows when it was on the page that goes.
    void ShowCurrentPage();
    // The frame's style option: the row's place and size, no corner widgets.
    QStyleOptionTabWidgetFrame FrameOption() const;

    mutable std::vector<Tab> tabs_;
    // The page on show in the pane; the current tab's page is shown when the control is.
    QWidget* shown_ = nullptr;
    int current_ = -1;
    // The row's scroll: tab first_ starts at firstX_ (zero or less) in the row.
    int first_ = 0;
    int firstX_ = 0;
    mutable int tabHeight_ = 0;
    PageMaker maker_;
    Row* row_ = nullptr;
    QWidget* stack_ = nullptr;
};
