/*
 * Turns the look properties of a layout into fonts and palettes, walking the widget tree from the
 * root down, and sets tab stops that line up tabbed text in columns. UiFont and NamedColor turn
 * the plain values into Qt's types.
 */
#include "platform/Look.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QWidget>
#include <algorithm>
#include <vector>

QFont UiFont(int pixelHeight, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QColor NamedColor(const QString& name) {
    // Windows' standard scheme values for the caption colours: there is no such role here.
    if (name == QLatin1String("clBtnFace")) return QApplication::palette().color(QPalette::Button);
    if (name == QLatin1String("clWindow")) return QApplication::palette().color(QPalette::Base);
    if (name == QLatin1String("clGradientInactiveCaption")) return QColor(215, 228, 242);
    if (name == QLatin1String("clInactiveCaption")) return QColor(191, 205, 219);
    if (name == QLatin1String("clSkyBlue")) return QColor(166, 202, 240);
    if (name.startsWith('#')) return QColor::fromString(name);
    return {};
}

namespace {
void ApplyLookTo(QWidget* w) {
    const QVariant height = w->property("fontHeight");
    const QVariant bold = w->property("fontBold");
    if (height.isValid() || bold.isValid()) {
        // With only fontBold set, the widget keeps its height; pixelSize() is -1 for a font sized
        // in points, and the default height is used then. With only fontHeight set, bold is turned
        // off.
        const int h = height.isValid() ? height.toInt() : w->font().pixelSize();
        w->setFont(UiFont(h > 0 ? h : kDefaultFontHeight, bold.toBool()));
    }
    const QColor color = NamedColor(w->property("color").toString());
    if (color.isValid()) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, color);
        // Text controls paint their background with Base; a panel's Base would pass to its edits.
        if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QLineEdit*>(w))
            palette.setColor(QPalette::Base, color);
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }
    // Children come after their parent, so one with only fontBold takes the height just inherited.
    // Child windows are left out.
    for (QObject* child : w->children()) {
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) ApplyLookTo(cw);
    }
}
}  // namespace

void ApplyLook(QWidget* root) { ApplyLookTo(root); }

void AlignTabColumns(QPlainTextEdit* text) {
    // Measured once with the present font: a later change of font or text needs another call.
    const QFontMetricsF metrics(text->font());
    std::vector<qreal> widths;
    for (const QString& line : text->toPlainText().split(u'\n')) {
        // A line without tabs, such as a title, must not widen the first column.
        if (!line.contains(u'\t')) continue;
        const QStringList cells = line.split(u'\t');
        // Rows may differ in their number of cells; new columns start at width 0.
        if (widths.size() < static_cast<std::size_t>(cells.size()))
            widths.resize(static_cast<std::size_t>(cells.size()));
        for (qsizetype c = 0; c < cells.size(); ++c)
            widths[static_cast<std::size_t>(c)] =
                std::max(widths[static_cast<std::size_t>(c)], metrics.horizontalAdvance(cells[c]));
    }
    const qreal gap = metrics.horizontalAdvance(QStringLiteral("MM"));
    QList<QTextOption::Tab> tabs;
    qreal at = 0;
    // Stops add up: columns 40, 60 and 30 wide with a gap of 20 give stops at 60 and 140. The last
    // column needs none. Writing c + 1 < size() keeps an empty list from wrapping below zero, as
    // size() - 1 would.
    for (std::size_t c = 0; c + 1 < widths.size(); ++c) {
        at += widths[c] + gap;
        tabs.append(QTextOption::Tab(at, QTextOption::LeftTab));
    }
    QTextOption option = text->document()->defaultTextOption();
    option.setTabs(tabs);
    text->document()->setDefaultTextOption(option);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}
