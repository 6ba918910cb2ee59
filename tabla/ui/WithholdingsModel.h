#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tabla/Findings.h"
#include "tabla/WithholdingsTable.h"

class QTableView;

// The withholdings table as the grid shows it: read-only, one model over the table's own buffer, so
// a million rows cost no per-cell objects and a cell's text is made only when it is drawn. Cells with
// a finding of the last review are tinted, with the finding as their tool tip, looked up when drawn.
class WithholdingsModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit WithholdingsModel(QObject* parent = nullptr);

    const WithholdingsTable& Table() const { return table_; }
    // The last review's findings; nothing when the table changed after it.
    const Findings* LastFindings() const { return findings_.get(); }

    // Runs change on the table as one reset of the model; views are told even when change throws.
    // The last review no longer fits the table and is dropped.
    void Change(const std::function<void(WithholdingsTable&)>& change);
    // A review of the table as it is now, by any declaration's review; the views redraw its tints.
    void SetFindings(std::shared_ptr<const Findings> findings);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The grid shows no headers, but a screen reader reads them with each cell: a column is named by
    // its cell in the first row (the element name the relation takes from it), or "Columna N" when
    // that cell is empty; a row is "Fila N", as the review names rows.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    WithholdingsTable table_;
    std::shared_ptr<const Findings> findings_;
};

// Shows model in grid as both withholdings windows do: fixed sizes (the headers then keep no per-row
// or per-column entries, so a reset over a million rows is instant, and the user cannot resize or
// move rows or columns), the keyboard's cell on the first cell of every new table so the focus shows,
// Ctrl+V running paste, and Ctrl+C putting the smallest block that holds every selected cell on the
// clipboard as a spreadsheet copies it, not the current cell alone. Errors go to form's error box.
void ShowInGrid(QTableView* grid, WithholdingsModel* model, int column_width, QWidget* form,
                std::function<void()> paste);
