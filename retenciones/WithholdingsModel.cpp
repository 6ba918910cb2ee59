/*
 * Hands Qt's views the table's cells on request and brackets each change to the table in a model
 * reset.
 */
#include "retenciones/WithholdingsModel.h"

WithholdingsModel::WithholdingsModel(QObject* parent) : QAbstractTableModel(parent) {}

void WithholdingsModel::Change(const std::function<void(WithholdingsTable&)>& change) {
    beginResetModel();
    // The destructor ends the reset on return and on a throw alike; otherwise the views would stay
    // in mid-reset.
    struct EndReset {
        WithholdingsModel* model;
        ~EndReset() { model->endResetModel(); }
    } end{this};
    change(table_);
}

int WithholdingsModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children: under a valid parent a flat table must report 0.
    return parent.isValid() ? 0 : table_.RowCount();
}

int WithholdingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.ColCount();
}

QVariant WithholdingsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const std::string_view cell = table_.Cell(index.column(), index.row());
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

Qt::ItemFlags WithholdingsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
