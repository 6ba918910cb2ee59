#pragma once

#include <QLayout>
#include <QList>

// How a child control follows its parent's size.
enum class Dock { None, Top, Bottom, Left, Right, Fill };

// Docks children against the edges of their parent, the way the windows are drawn: top controls
// stack down from the top edge across the whole width and keep their heights, bottom ones stack up
// from the bottom, then left and right ones share the height that is left and keep their widths,
// and fill controls take what remains. Within one kind, the first added is nearest the edge.
// Children not added here keep their fixed position and size.
class DockLayout : public QLayout {
    Q_OBJECT

  public:
    explicit DockLayout(QWidget* parent);
    ~DockLayout() override;

    void AddDocked(QWidget* widget, Dock dock);

    void addItem(QLayoutItem* item) override;  // plain items fill
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    struct Entry {
        QLayoutItem* item;
        Dock dock;
    };
    QList<Entry> entries_;
};

// The dock kind named by a layout's "align" property: "top", "bottom", "left", "right", "fill".
Dock DockFromName(const QString& name);

// Gives every container whose children carry an "align" property a DockLayout holding those
// children, nearest the edge being the one whose design position is nearest it.
void ApplyAlignments(QWidget* root);
