#include "platform/PageControl.h"

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

#include "platform/PageControlAccessible.h"

namespace {
// A caption drawn as written: the style would take an ampersand for a shortcut mark.
QString Shown(const QString& caption) {
    QString text = caption;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}
}  // namespace

// The row of tabs. It draws only the tabs in view and measures no other.
class PageControl::Row : public QWidget {
  public:
    explicit Row(PageControl* control) : QWidget(control), control_(control) {
        setFocusPolicy(Qt::TabFocus);
        for (QToolButton** button : {&left_, &right_}) {
            *button = new QToolButton(this);
            (*button)->setAutoRepeat(true);
            (*button)->setFocusPolicy(Qt::NoFocus);
            (*button)->hide();
        }
        left_->setArrowType(Qt::LeftArrow);
        right_->setArrowType(Qt::RightArrow);
        left_->setAccessibleName(QStringLiteral("Pestañas anteriores"));
        right_->setAccessibleName(QStringLiteral("Pestañas siguientes"));
        connect(left_, &QToolButton::clicked, this, [this] { control_->ScrollBy(-1); });
        connect(right_, &QToolButton::clicked, this, [this] { control_->ScrollBy(1); });
    }

    QToolButton* left_;
    QToolButton* right_;

    // Whether the tabs need more room than the row has, so the arrows show.
    bool Overflows() const { return control_->RowWidthUpTo(width() + 1) > width(); }
    // The part of the row where tabs are seen: all of it, or up to the arrows.
    int ScrollWidth() const { return left_->isHidden() ? width() : left_->x(); }

    // Places the arrows, and enables each while there is more to see on its side.
    void PlaceButtons() {
        const bool overflow = Overflows();
        if (overflow) {
            QStyleOption opt;
            opt.initFrom(this);
            left_->setGeometry(style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &opt, this));
            right_->setGeometry(style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &opt, this));
        }
        left_->setVisible(overflow);
        right_->setVisible(overflow);
    }
    void EnableButtons() {
        left_->setEnabled(control_->first_ > 0 || control_->firstX_ < 0);
        int x = control_->firstX_;
        for (int i = control_->first_; i < control_->count() && x <= ScrollWidth(); ++i)
            x += control_->TabWidth(i);
        right_->setEnabled(x > ScrollWidth());
    }

    // The tab under point, or -1.
    int TabAt(QPoint point) const {
        if (point.x() < 0 || point.x() >= ScrollWidth() || point.y() < 0 || point.y() >= height()) return -1;
        int x = control_->firstX_;
        for (int i = control_->first_; i < control_->count() && x < ScrollWidth(); ++i) {
            const int w = control_->TabWidth(i);
            if (point.x() < x + w) return i;
            x += w;
        }
        return -1;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        painter.setClipRect(0, 0, ScrollWidth(), height());
        const int last = control_->count() - 1;
        const int current = control_->current_;
        auto option = [&](int index, int x) {
            QStyleOptionTab opt;
            opt.initFrom(this);
            opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
            opt.rect = QRect(x, 0, control_->TabWidth(index), height());
            opt.shape = QTabBar::RoundedNorth;
            opt.text = Shown(control_->tabs_[index].text);
            opt.tabIndex = index;
            opt.row = 0;
            opt.features |= QStyleOptionTab::HasFrame;
            if (index == current) {
                opt.state |= QStyle::State_Selected;
                if (hasFocus()) opt.state |= QStyle::State_HasFocus;
            }
            if (isActiveWindow()) opt.state |= QStyle::State_Active;
            if (index == 0)
                opt.position = index == last ? QStyleOptionTab::OnlyOneTab : QStyleOptionTab::Beginning;
            else
                opt.position = index == last ? QStyleOptionTab::End : QStyleOptionTab::Middle;
            if (index > 0 && index - 1 == current)
                opt.selectedPosition = QStyleOptionTab::PreviousIsSelected;
            else if (index < last && index + 1 == current)
                opt.selectedPosition = QStyleOptionTab::NextIsSelected;
            else
                opt.selectedPosition = QStyleOptionTab::NotAdjacent;
            return opt;
        };
        // The current tab is drawn last, over its neighbours' edges.
        int currentX = 0;
        bool currentInView = false;
        int cutLeft = -1, cutRight = -1;
        int cutLeftX = 0, cutRightX = 0;
        int x = control_->firstX_;
        for (int i = control_->first_; i <= last && x < ScrollWidth(); ++i) {
            const int w = control_->TabWidth(i);
            if (x < 0) {
                cutLeft = i;
                cutLeftX = x;
            } else if (x + w > ScrollWidth()) {
                cutRight = i;
                cutRightX = x;
            }
            if (i == current) {
                currentX = x;
                currentInView = true;
            } else {
                painter.drawControl(QStyle::CE_TabBarTab, option(i, x));
            }
            x += w;
        }
        if (currentInView) painter.drawControl(QStyle::CE_TabBarTab, option(current, currentX));
        // The style's mark that a tab goes on beyond the row's edge.
        if (!left_->isHidden()) {
            const struct {
                int index, x;
                QStyle::SubElement where;
                QStyle::PrimitiveElement mark;
            } cuts[] = {
                {cutLeft, cutLeftX, QStyle::SE_TabBarTearIndicatorLeft, QStyle::PE_IndicatorTabTearLeft},
                {cutRight, cutRightX, QStyle::SE_TabBarTearIndicatorRight, QStyle::PE_IndicatorTabTearRight}};
            for (const auto& cut : cuts) {
                if (cut.index < 0) continue;
                QStyleOptionTab opt = option(cut.index, cut.x);
                opt.rect = rect();
                opt.rect = style()->subElementRect(cut.where, &opt, this);
                painter.drawPrimitive(cut.mark, opt);
            }
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        const int index = TabAt(event->position().toPoint());
        if (index >= 0) control_->setCurrentIndex(index);
    }

    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        const int step = std::abs(delta.y()) > std::abs(delta.x()) ? delta.y() : delta.x();
        if (step == 0) return;
        const int index = control_->current_ + (step > 0 ? -1 : 1);
        if (index >= 0 && index < control_->count()) control_->setCurrentIndex(index);
    }

    void keyPressEvent(QKeyEvent* event) override {
        int step = 0;
        if (event->key() == Qt::Key_Left) step = isRightToLeft() ? 1 : -1;
        if (event->key() == Qt::Key_Right) step = isRightToLeft() ? -1 : 1;
        const int index = control_->current_ + step;
        if (step == 0) {
            event->ignore();  // the window's keys (Enter, Escape) and Ctrl+Tab go on up
            return;
        }
        if (index >= 0 && index < control_->count()) control_->setCurrentIndex(index);
    }

    void focusInEvent(QFocusEvent*) override {
        update();
        // After Qt has announced the row itself: then the tab in it that has the focus.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus()) control_->Announce(QAccessible::Focus, control_->current_);
            },
            Qt::QueuedConnection);
    }
    void focusOutEvent(QFocusEvent*) override { update(); }

  private:
    PageControl* control_;
};

PageControl::PageControl(QWidget* parent) : QWidget(parent) {
    InstallPageControlAccessibility();
    row_ = new Row(this);
    RowTakesFocusWhileItHasTabs();
    stack_ = new QWidget(this);
    stack_->installEventFilter(this);
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(row_);
}

PageControl::~PageControl() { stack_->removeEventFilter(this); }

void PageControl::RowTakesFocusWhileItHasTabs() {
    // An empty row shows nothing: the focus would be lost from sight there. Set before a first page
    // is made, whose maker may place its fields after the row in the Tab order.
    row_->setFocusPolicy(count() > 0 ? Qt::TabFocus : Qt::NoFocus);
}

void PageControl::Announce(QAccessible::Event type, int index) {
    if (index < 0) return;
    QAccessibleEvent event(row_, type);
    event.setChild(index);
    AnnounceToScreenReader(event);
}

void PageControl::AnnounceCurrent() {
    Announce(QAccessible::Selection, current_);
    // The tab a screen reader speaks when the row has the focus: the one just chosen.
    if (row_->hasFocus()) Announce(QAccessible::Focus, current_);
}

int PageControl::addTab(const QString& text) {
    tabs_.push_back(Tab{text, {}, nullptr, 0});
    RowTakesFocusWhileItHasTabs();
    const int index = count() - 1;
    if (current_ < 0) {
        current_ = index;
        ShowCurrentPage();
        AnnounceCurrent();
        emit currentChanged(current_);
    }
    if (InFirstRoom(index)) {
        Relayout();
    } else {
        row_->EnableButtons();  // a tab past the row's end is only drawn once scrolled to
        row_->update();
    }
    return index;
}

void PageControl::removeTab(int index) {
    if (index < 0 || index >= count()) return;
    QWidget* page = tabs_[index].page;
    Forget(index);
    delete page;
}

void PageControl::Forget(int index) {
    const bool wasCurrent = index == current_;
    if (tabs_[index].page && tabs_[index].page == shown_) shown_ = nullptr;
    tabs_.erase(tabs_.begin() + index);
    RowTakesFocusWhileItHasTabs();
    if (index < first_ || (first_ > 0 && first_ >= count())) {
        --first_;
        firstX_ = 0;
    }
    if (index < current_) {
        --current_;
    } else if (wasCurrent) {
        // The tab that followed, or the first when the last one went.
        current_ = count() == 0 ? -1 : index < count() ? index : 0;
    }
    if (wasCurrent) ShowCurrentPage();
    Relayout();
    if (wasCurrent) AnnounceCurrent();
    if (index <= current_ || wasCurrent) emit currentChanged(current_);
}

QString PageControl::tabText(int index) const {
    return index >= 0 && index < count() ? tabs_[index].text : QString();
}

void PageControl::setTabText(int index, const QString& text) {
    if (index < 0 || index >= count() || tabs_[index].text == text) return;
    tabs_[index].text = text;
    tabs_[index].width = 0;
    Announce(QAccessible::NameChanged, index);
    // Another width moves the tabs after it in view, and may change whether the row overflows.
    if (InFirstRoom(index) || TabRect(index).isValid()) Relayout();
}

QVariant PageControl::tabData(int index) const {
    return index >= 0 && index < count() ? tabs_[index].data : QVariant();
}

void PageControl::setTabData(int index, const QVariant& data) {
    if (index >= 0 && index < count()) tabs_[index].data = data;
}

void PageControl::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == current_) return;
    current_ = index;
    ShowCurrentPage();
    MakeVisible(index);
    Relayout();
    AnnounceCurrent();
    emit currentChanged(index);
}

QWidget* PageControl::widget(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    if (!tabs_[index].page) {
        auto* sheet = new QWidget(stack_);
        sheet->hide();  // until it is the page shown
        sheet->setGeometry(stack_->rect());
        tabs_[index].page = sheet;
        if (maker_) maker_(index, sheet);
    }
    return tabs_[index].page;
}

QWidget* PageControl::MadeWidget(int index) const {
    return index >= 0 && index < count() ? tabs_[index].page : nullptr;
}

int PageControl::indexOf(const QWidget* page) const {
    if (!page) return -1;
    for (int i = 0; i < count(); ++i) {
        if (tabs_[i].page == page) return i;
    }
    return -1;
}

QWidget* PageControl::tabBar() const { return row_; }
QToolButton* PageControl::ScrollLeftButton() const { return row_->left_; }
QToolButton* PageControl::ScrollRightButton() const { return row_->right_; }

QRect PageControl::TabRect(int index) const {
    if (index < first_ || index >= count()) return {};
    int x = firstX_;
    for (int i = first_; i < index; ++i) {
        x += TabWidth(i);
        if (x >= row_->ScrollWidth()) return {};
    }
    return QRect(x, 0, TabWidth(index), row_->height());
}

int PageControl::TabWidth(int index) const {
    Tab& tab = tabs_[index];
    if (tab.width == 0) {
        // As QTabBar sizes a tab with a caption and nothing else.
        QStyleOptionTab opt;
        opt.initFrom(row_);
        opt.shape = QTabBar::RoundedNorth;
        opt.text = Shown(tab.text);
        opt.features |= QStyleOptionTab::HasFrame;
        const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, row_);
        const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, row_);
        const QFontMetrics metrics = row_->fontMetrics();
        const QSize content(metrics.size(Qt::TextShowMnemonic, opt.text).width() + hframe,
                            metrics.height() + vframe);
        const QSize size = style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, content, row_);
        tab.width = std::max(1, size.width());
        if (tabHeight_ == 0) tabHeight_ = size.height();
    }
    return tab.width;
}

int PageControl::TabHeight() const {
    if (count() == 0) return 0;
    if (tabHeight_ == 0) TabWidth(0);
    return tabHeight_;
}

bool PageControl::InFirstRoom(int index) const {
    int x = 0;
    for (int i = 0; i < index; ++i) {
        x += TabWidth(i);
        if (x > width()) return false;
    }
    return true;
}

int PageControl::RowWidthUpTo(int limit) const {
    int width = 0;
    for (int i = 0; i < count() && width <= limit; ++i) width += TabWidth(i);
    return width;
}

void PageControl::ForgetMeasures() {
    for (Tab& tab : tabs_) tab.width = 0;
    tabHeight_ = 0;
}

void PageControl::MakeVisible(int index) {
    if (row_->left_->isHidden() || index < 0 || index >= count()) {
        first_ = 0;
        firstX_ = 0;
        return;
    }
    const int room = row_->ScrollWidth();
    // Puts tab right's right edge at the end of the room, as far left as that allows.
    auto endAt = [&](int right) {
        int width = TabWidth(right);
        int i = right;
        while (i > 0 && width < room) width += TabWidth(--i);
        first_ = i;
        firstX_ = width < room ? 0 : room - width;
    };
    if (index < first_ || (index == first_ && firstX_ < 0)) {
        first_ = index;
        firstX_ = 0;
    } else {
        int x = firstX_;
        for (int i = first_; i < index && x < room; ++i) x += TabWidth(i);
        if (x + TabWidth(index) > room) endAt(index);
    }
    // No empty room after the last tab while there are tabs scrolled off on the left.
    int x = firstX_;
    int i = first_;
    for (; i < count() && x < room; ++i) x += TabWidth(i);
    if (i == count() && x < room && (first_ > 0 || firstX_ < 0)) endAt(count() - 1);
}

void PageControl::ScrollBy(int direction) {
    const int room = row_->ScrollWidth();
    if (direction < 0) {
        // The last tab that starts before the row: the one cut on the left, or the one before.
        const int index = firstX_ < 0 ? first_ : first_ - 1;
        if (index >= 0) {
            first_ = index;
            firstX_ = 0;
        }
    } else {
        // The first tab that ends past the room, brought whole into view at its end.
        int x = firstX_;
        for (int i = first_; i < count(); ++i) {
            const int w = TabWidth(i);
            if (x + w > room && x > 0) {
                MakeVisible(i);
                break;
            }
            x += w;
        }
    }
    row_->EnableButtons();
    row_->update();
}

QStyleOptionTabWidgetFrame PageControl::FrameOption() const {
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    opt.shape = QTabBar::RoundedNorth;
    opt.leftCornerWidgetSize = QSize(0, 0);  // no corner widgets (an empty QSize would be -1 wide)
    opt.rightCornerWidgetSize = QSize(0, 0);
    opt.tabBarSize = row_->size();
    opt.tabBarRect = row_->geometry();
    return opt;
}

void PageControl::Relayout() {
    QStyleOptionTabWidgetFrame opt = FrameOption();
    opt.tabBarSize = QSize(std::min(RowWidthUpTo(width()), width()), TabHeight());
    row_->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabBar, &opt, this));
    opt.tabBarRect = row_->geometry();
    stack_->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabContents, &opt, this));
    row_->PlaceButtons();
    MakeVisible(current_);
    row_->EnableButtons();
    row_->update();
    update();
}

void PageControl::ShowCurrentPage() {
    if (!isVisible()) return;  // showEvent shows it; a page is made only to be seen
    QWidget* next = widget(current_);
    if (next == shown_) return;
    QWidget* focus = window()->focusWidget();
    const bool focusWasOnPage = shown_ && focus && shown_->isAncestorOf(focus);
    if (shown_) shown_->hide();
    shown_ = next;
    if (!next) {
        if (focusWasOnPage) row_->setFocus();
        return;
    }
    next->setGeometry(stack_->rect());
    next->show();
    next->raise();
    if (focusWasOnPage) {
        // To the first control of the new page that Tab would reach, else to the row.
        QWidget* target = row_;
        for (QWidget* w = next->nextInFocusChain(); w && w != next; w = w->nextInFocusChain()) {
            if (next->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
                w->isVisibleTo(next) && w->isEnabled()) {
                target = w;
                break;
            }
        }
        target->setFocus();  // not as Tab does: the field's text is not selected, so typing adds to it
    }
}

void PageControl::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame opt = FrameOption();
    const QRect selected = TabRect(current_);
    if (selected.isValid()) opt.selectedTabRect = selected.translated(row_->pos());
    opt.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &opt, this);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
}

void PageControl::resizeEvent(QResizeEvent*) { Relayout(); }

void PageControl::showEvent(QShowEvent*) {
    Relayout();
    ShowCurrentPage();
}

void PageControl::keyPressEvent(QKeyEvent* event) {
    const bool ctrlTab = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
                         (event->modifiers() & Qt::ControlModifier);
    if (!ctrlTab || count() < 2) {
        event->ignore();
        return;
    }
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    setCurrentIndex((current_ + (back ? count() - 1 : 1)) % count());
    if (!QApplication::focusWidget()) row_->setFocus();
}

void PageControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        ForgetMeasures();
        Relayout();
    }
    QWidget::changeEvent(event);
}

bool PageControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == stack_) {
        if (event->type() == QEvent::ChildRemoved) {
            // A page that goes, whoever deleted it, takes its tab along.
            const QObject* child = static_cast<QChildEvent*>(event)->child();
            for (int i = 0; i < count(); ++i) {
                if (static_cast<QObject*>(tabs_[i].page) == child) {
                    Forget(i);
                    break;
                }
            }
        } else if (event->type() == QEvent::Resize && shown_) {
            shown_->setGeometry(stack_->rect());
        }
    }
    return QWidget::eventFilter(watched, event);
}
