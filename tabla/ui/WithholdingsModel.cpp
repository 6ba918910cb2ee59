/*
 * Serves a withholdings table to Qt's views and sets up the grid that shows it. Outside code reads
 * the table through a const reference and alters it through Change, which drops the findings and
 * resets the model. A review of the new contents therefore has to be handed to SetFindings after
 * Change, not before. Drawing then asks data for text, tints and tool tips, cell by cell.
 * ShowInGrid ties the keyboard to this: copy reads the selected block from the table, paste runs
 * the caller's function, and each reset puts the current cell back at the top left.
 */
#include "tabla/ui/WithholdingsModel.h"

#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QShortcut>
#include <QTableView>
#include <algorithm>

#include "platform/Clipboard.h"
#include "platform/Guard.h"
#include "tabla/ui/TV_Revision.h"

WithholdingsModel::WithholdingsModel(QObject* parent) : QAbstractTableModel(parent) {}

void WithholdingsModel::Change(const std::function<void(WithholdingsTable&)>& change) {
    beginResetModel();
    // Ends the reset from a destructor, so it also runs while an exception from change unwinds; a
    // reset left open would keep the views out of step with the model.
    struct EndReset {
        WithholdingsModel* model;
        ~EndReset() { model->endResetModel(); }
    } end{this};
    // Dropped before change runs, so that a change that throws halfway leaves no findings pointing
    // into altered rows.
    findings_.reset();
    change(table_);
}

void WithholdingsModel::SetFindings(std::shared_ptr<const Findings> findings) {
    findings_ = std::move(findings);
    // Only the roles that depend on findings are announced; the cells' text is the same.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

int WithholdingsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : table_.RowCount();
}

int WithholdingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.ColCount();
}

QVariant WithholdingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole: {
            // Cell takes the column first, the reverse of Qt's row and column order; FindingAtCell
            // below does too.
            const std::string_view cell = table_.Cell(index.column(), index.row());
            return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
        }
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::ToolTipRole: {
            if (!findings_ || findings_->Count() == 0) return {};
            const Findings& review = *findings_;
            const auto finding = review.FindingAtCell(index.column(), index.row());
            if (!finding) return {};
            const bool error = review.KindAt(*finding) == FindingKind::kError;
            if (role == Qt::BackgroundRole) return error ? kErrorTint : kAvisoTint;
            if (role == Qt::ForegroundRole) return QColor(Qt::black);  // the tints are light in any theme
            // The full description is made only for a tool tip; the tints need just the finding's
            // kind.
            const FindingText f = review.Describe(table_, *finding);
            QString tip = QString(error ? "Error: " : "Aviso: ") + QString::fromStdString(f.message);
            if (f.correction)
                tip += QString::fromUtf8("\nCorrección: ") + QString::fromStdString(*f.correction);
            return tip;
        }
        default:
            return {};
    }
}

QVariant WithholdingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount()) return {};
        return QStringLiteral("Fila %1").arg(section + 1);
    }
    if (section < 0 || section >= columnCount()) return {};
    // An empty table has no first row to read, so its columns get the numbered name.
    const std::string_view name = table_.RowCount() > 0 ? table_.Cell(section, 0) : std::string_view();
    if (name.empty()) return QStringLiteral("Columna %1").arg(section + 1);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

Qt::ItemFlags WithholdingsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

namespace {

// Gives the text of the rectangle around the whole selection, or nothing when no cell is selected.
// Cells at row 1, column 4 and row 3, column 2 give rows 1 to 3 and columns 2 to 4: nine cells,
// the unselected ones included.
std::optional<std::string> SelectedBlockText(const QItemSelectionModel& selection_model,
                                             const WithholdingsTable& table) {
    const QItemSelection selection = selection_model.selection();
    if (selection.isEmpty()) return std::nullopt;
    int top = selection.first().top(), left = selection.first().left();
    int bottom = selection.first().bottom(), right = selection.first().right();
    for (const QItemSelectionRange& range : selection) {
        top = std::min(top, range.top());
        left = std::min(left, range.left());
        bottom = std::max(bottom, range.bottom());
        right = std::max(right, range.right());
    }
    return RangeText(table, top, left, bottom, right);
}

// Takes Ctrl+C before the view's own copy, which copies the current cell alone.
class GridCopy : public QObject {
  public:
    // The grid is the parent, so the filter is deleted with it.
    GridCopy(QTableView* grid, const WithholdingsModel* model, QWidget* form)
        : QObject(grid), grid_(grid), model_(model), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != grid_ || event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
            return false;
        RunGuarded(form_, [this] {
            if (const auto text = SelectedBlockText(*grid_->selectionModel(), model_->Table()))
                SetClipboardText(*text);
        });
        // The key is consumed even with nothing selected, or the view's own copy would run after
        // all.
        return true;
    }

  private:
    QTableView* grid_;
    const WithholdingsModel* model_;
    QWidget* form_;
};

}  // namespace

void ShowInGrid(QTableView* grid, WithholdingsModel* model, int column_width, QWidget* form,
                std::function<void()> paste) {
    grid->setModel(model);
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        // The style's own minimum could be larger than the 16 pixel rows set below.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsMovable(false);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
    }
    grid->horizontalHeader()->setDefaultSectionSize(column_width);
    grid->verticalHeader()->setDefaultSectionSize(16);
    grid->installEventFilter(new GridCopy(grid, model, form));
    auto* paste_key = new QShortcut(QKeySequence::Paste, grid);
    // Works only while the grid itself has the focus, so Ctrl+V in the form's other fields stays
    // theirs.
    paste_key->setContext(Qt::WidgetShortcut);
    // With form as the context, the connection ends when form is destroyed and the lambda can't
    // use it afterwards.
    QObject::connect(paste_key, &QShortcut::activated, form,
                     [form, paste = std::move(paste)] { RunGuarded(form, paste); });
    // A reset clears the view's current cell, so it is set again after each one; an empty table
    // has no cell to set.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [grid, model] {
        if (model->rowCount() > 0 && model->columnCount() > 0) grid->setCurrentIndex(model->index(0, 0));
    });
}
