#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "retenciones/WithholdingsTable.h"

// The withholdings table as the grid shows it: read-only, one model over the table's own buffer, so
// a million rows cost no per-cell objects and a cell's text is made only when it is drawn.
class WithholdingsModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit WithholdingsModel(QObject* parent = nullptr);

    const WithholdingsTable& Table() const { return table_; }

    // Runs change on the table as one reset of the model; views are told even when change throws.
    void Change(const std::function<void(WithholdingsTable&)>& change);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    WithholdingsTable table_;
};
