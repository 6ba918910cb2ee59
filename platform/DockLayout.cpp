/*
 * Lays out child widgets as strips along their parent's edges and gives the remaining area to the
 * fill children. ApplyAlignments walks the widget tree, collects each container's aligned
 * children, sorts them by kind and distance from their edge, and adds them to a new DockLayout.
 * From then on Qt calls setGeometry when the container is resized, and the order of the entries
 * decides which strip lies nearest the edge.
 */
#include "platform/DockLayout.h"

#include <QWidget>
#include <algorithm>

DockLayout::DockLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The window may be made as small as the user likes; docked children are clipped, not pushed.
    setSizeConstraint(QLayout::SetNoConstraint);
}

// Deletes the layout items only; the widgets belong to their parent. The loop ends because takeAt
// gives null once the list is empty.
DockLayout::~DockLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void DockLayout::AddDocked(QWidget* widget, Dock dock) {
    addChildWidget(widget);
    entries_.append({new QWidgetItem(widget), dock});
    invalidate();
}

void DockLayout::addItem(QLayoutItem* item) {
    entries_.append({item, Dock::Fill});
    invalidate();
}

// Qt walks a layout by raising the index until it gets null, so an index out of range must be
// answered, not asserted.
QLayoutItem* DockLayout::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
    if (index < 0 || index >= entries_.size()) return nullptr;
    // The item leaves the list undeleted: from here on the caller owns it.
    QLayoutItem* item = entries_.takeAt(index).item;
    invalidate();
    return item;
}

int DockLayout::count() const { return static_cast<int>(entries_.size()); }

QSize DockLayout::sizeHint() const {
    // What the fixed strips need; the fill area may shrink to nothing.
    int width = 0;
    int height = 0;
    for (const Entry& e : entries_) {
        if (e.item->isEmpty()) continue;
        // A docked widget's current size gives its strip's thickness, not its size hint, so the
        // size set by the design is what counts.
        const QSize size = e.item->widget() ? e.item->widget()->size() : e.item->sizeHint();
        if (e.dock == Dock::Top || e.dock == Dock::Bottom) height += size.height();
        if (e.dock == Dock::Left || e.dock == Dock::Right) width += size.width();
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize DockLayout::minimumSize() const { return {0, 0}; }

// Cuts the strips one by one from a shrinking rectangle. For a 100 by 80 area without margins, a
// top strip of 20, a bottom one of 10 and a left one of 30 leave the fill child at (30, 20) with
// 70 by 50.
void DockLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QMargins m = contentsMargins();
    int left = rect.left() + m.left();
    int top = rect.top() + m.top();
    int right = rect.right() + 1 - m.right();  // one past the last column
    int bottom = rect.bottom() + 1 - m.bottom();
    auto place = [](QLayoutItem* item, int x, int y, int w, int h) {
        // Strips thicker than the space left make the remainder negative; it becomes zero.
        item->setGeometry(QRect(x, y, std::max(w, 0), std::max(h, 0)));
    };
    auto extent = [](QLayoutItem* item) {
        return item->widget() ? item->widget()->size() : item->sizeHint();
    };
    // The order of the passes matters: top and bottom strips take the full width before the side
    // strips divide the height between them.
    for (Dock pass : {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Fill}) {
        for (const Entry& e : entries_) {
            // Hidden widgets count as empty, so their strip closes up and the next one moves to
            // the edge.
            if (e.dock != pass || e.item->isEmpty()) continue;
            const QSize size = extent(e.item);
            switch (pass) {
                case Dock::Top:
                    place(e.item, left, top, right - left, size.height());
                    top += size.height();
                    break;
                case Dock::Bottom:
                    // The edge moves before placing, since a strip is placed by its top left
                    // corner; the right side does the same.
                    bottom -= size.height();
                    place(e.item, left, bottom, right - left, size.height());
                    break;
                case Dock::Left:
                    place(e.item, left, top, size.width(), bottom - top);
                    left += size.width();
                    break;
                case Dock::Right:
                    right -= size.width();
                    place(e.item, right, top, size.width(), bottom - top);
                    break;
                case Dock::Fill:
                    place(e.item, left, top, right - left, bottom - top);
                    break;
                case Dock::None:
                    break;
            }
        }
    }
}

Dock DockFromName(const QString& name) {
    if (name == QLatin1String("top")) return Dock::Top;
    if (name == QLatin1String("bottom")) return Dock::Bottom;
    if (name == QLatin1String("left")) return Dock::Left;
    if (name == QLatin1String("right")) return Dock::Right;
    if (name == QLatin1String("fill")) return Dock::Fill;
    return Dock::None;
}

namespace {
// Sort key: how far a child's design position lies from the edge it docks to.
int DistanceFromEdge(const QWidget* w, Dock dock, const QSize& parent) {
    const QRect g = w->geometry();
    switch (dock) {
        case Dock::Top:
            return g.top();
        case Dock::Bottom:
            // In a parent 200 high, a child at 170 with height 30 gives 0 and one at 140 gives 30,
            // so the first ends up at the bottom edge.
            return parent.height() - (g.top() + g.height());
        case Dock::Left:
            return g.left();
        case Dock::Right:
            return parent.width() - (g.left() + g.width());
        default:
            return 0;
    }
}

void ApplyAlignmentsTo(QWidget* container) {
    QList<QWidget*> docked;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow() && DockFromName(w->property("align").toString()) != Dock::None)
            docked.append(w);
    }
    // A container that already has a layout keeps it, but its children are still visited below.
    if (!docked.isEmpty() && !container->layout()) {
        const QSize size = container->size();
        // Sorted while the children still have their design positions, before the layout can move
        // them. Equal distances keep the order of the child list.
        std::stable_sort(docked.begin(), docked.end(), [&](QWidget* a, QWidget* b) {
            const Dock da = DockFromName(a->property("align").toString());
            const Dock db = DockFromName(b->property("align").toString());
            if (da != db) return da < db;
            return DistanceFromEdge(a, da, size) < DistanceFromEdge(b, db, size);
        });
        // Qt lays out a framed panel's children inside its frame already.
        auto* layout = new DockLayout(container);
        for (QWidget* w : docked) layout->AddDocked(w, DockFromName(w->property("align").toString()));
    }
    for (QObject* child : container->children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) ApplyAlignmentsTo(w);
    }
}
}  // namespace

void ApplyAlignments(QWidget* root) { ApplyAlignmentsTo(root); }
