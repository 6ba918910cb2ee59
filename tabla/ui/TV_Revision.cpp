#include "tabla/ui/TV_Revision.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tabla/Findings.h"

namespace {

ReviewDialogAnswerer& Answerer() {
    static ReviewDialogAnswerer answerer;
    return answerer;
}

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "1.234": counts in the Venezuelan way, as the status line shows money.
QString Count(std::size_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ".");
    return Q(digits);
}

QString Plural(std::size_t n, const char* one, const char* many) {
    return Count(n) + " " + QString::fromUtf8(n == 1 ? one : many);
}

}  // namespace

namespace {
// Where a list row keeps its finding's cell: the table's row and column, -1 when about none.
constexpr int kCellRowRole = Qt::UserRole + 1;
constexpr int kCellColRole = Qt::UserRole + 2;
// Where the correction's cell keeps its finding's index in the review.
constexpr int kFindingRole = Qt::UserRole + 3;
}  // namespace

TV_Revision::TV_Revision(QWidget* parent, const Findings& review, const WithholdingsTable& table,
                         ShowCellFunction show_cell)
    : Form(parent), show_cell_(std::move(show_cell)) {
    setObjectName("V_Revision");
    const std::string_view title = review.Title();
    setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    resize(900, 440);

    // Errors first, then avisos, up to kShown in all; the rest are only counted.
    std::vector<std::size_t> shown;
    shown.reserve(static_cast<std::size_t>(std::min<std::size_t>(review.Count(), kShown)));
    for (FindingKind kind : {FindingKind::kError, FindingKind::kAviso}) {
        for (std::size_t i = 0; i < review.Count() && shown.size() < static_cast<std::size_t>(kShown); ++i)
            if (review.KindAt(i) == kind) shown.push_back(i);
    }
    std::size_t shown_errors = 0;
    std::size_t corrections = 0;

    auto* model = new QStandardItemModel(0, 5, this);
    model->setHorizontalHeaderLabels(
        {"Fila", "Columna", "Valor", "Problema", QString::fromUtf8("Corrección")});
    auto finding_line = [&](std::size_t index, const FindingText& f) {
        const bool error = f.kind == FindingKind::kError;
        const QString kind = error ? "Error" : "Aviso";
        const QString cells[] = {f.row > 0 ? QString::number(f.row) : QString(), Q(f.column), Q(f.value),
                                 kind + ": " + Q(f.message), f.correction ? Q(*f.correction) : QString()};
        QList<QStandardItem*> line;
        for (int c = 0; c < 5; ++c) {
            auto* item = new QStandardItem(cells[c]);
            item->setEditable(c == 4);
            if (c == 4) item->setData(static_cast<qulonglong>(index), kFindingRole);
            item->setBackground(error ? kErrorTint : kAvisoTint);
            item->setForeground(Qt::black);
            if (c == 3) item->setToolTip(cells[c]);
            if (c == 0) {
                item->setData(f.row - 1, kCellRowRole);
                item->setData(f.col, kCellColRole);
            }
            line.append(item);
        }
        return line;
    };
    // The shown findings described once; routine conversions gathered by kind and column, in the
    // order each group first appears.
    std::vector<FindingText> texts;
    texts.reserve(shown.size());
    using GroupKey = std::tuple<std::string_view, std::string>;
    std::vector<std::pair<GroupKey, std::vector<std::size_t>>> groups;  // positions in shown
    for (std::size_t i = 0; i < shown.size(); ++i) {
        texts.push_back(review.Describe(table, shown[i]));
        const FindingText& f = texts.back();
        shown_errors += f.kind == FindingKind::kError ? 1 : 0;
        corrections += f.correction ? 1 : 0;
        if (f.routine.empty()) continue;
        const GroupKey key{f.routine, f.column};
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
        group->second.push_back(i);
    }
    // A conversion alone in its kind and column stays a line of its own.
    std::vector<bool> grouped(shown.size(), false);
    std::erase_if(groups, [](const auto& g) { return g.second.size() < 2; });
    for (const auto& g : groups)
        for (std::size_t i : g.second) grouped[i] = true;
    // Errors that need a person, then the routine groups, then the avisos.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!grouped[i] && texts[i].kind == FindingKind::kError)
            model->appendRow(finding_line(shown[i], texts[i]));
    std::vector<int> group_rows;
    for (const auto& [key, members] : groups) {
        const std::string_view what = std::get<0>(key);
        const QString text = Q(std::get<1>(key)) + ": " + Count(members.size()) + " " +
                             QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size()));
        QList<QStandardItem*> line;
        for (int c = 0; c < 5; ++c) {
            auto* item = new QStandardItem(c == 0 ? text : QString());
            item->setEditable(false);
            item->setBackground(kErrorTint);
            item->setForeground(Qt::black);
            if (c == 0) {
                item->setToolTip(text);
                item->setData(-1, kCellRowRole);
                item->setData(-1, kCellColRole);
            }
            line.append(item);
        }
        for (std::size_t i : members) line[0]->appendRow(finding_line(shown[i], texts[i]));
        group_rows.push_back(model->rowCount());
        model->appendRow(line);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!grouped[i] && texts[i].kind != FindingKind::kError)
            model->appendRow(finding_line(shown[i], texts[i]));

    QString summary =
        QString::fromUtf8(
            "Se hallaron %1 y %2. Los errores harían que el SENIAT rechace el archivo; "
            "los avisos señalan datos que conviene verificar.")
            .arg(Plural(review.Errors(), "error", "errores"), Plural(review.Avisos(), "aviso", "avisos"));
    if (shown.size() < review.Count()) {
        const std::size_t more_errors = review.Errors() - shown_errors;
        const std::size_t more_avisos = review.Avisos() - (shown.size() - shown_errors);
        summary += QString::fromUtf8("\nSe muestran los primeros %1; quedan %2 y %3 más.")
                       .arg(Count(shown.size()), Plural(more_errors, "error", "errores"),
                            Plural(more_avisos, "aviso", "avisos"));
    }
    if (corrections == 0)
        summary += QString::fromUtf8("\nNinguno de los mostrados tiene una corrección segura.");

    Resumen = new QLabel(summary, this);
    Resumen->setObjectName("Resumen");
    Resumen->setWordWrap(true);

    Hallazgos = new QTreeView(this);
    Hallazgos->setObjectName("Hallazgos");
    Hallazgos->setAccessibleName("Hallazgos");
    Hallazgos->setModel(model);
    // Only the corrections can be written, by F2, by typing on one, or by a click on the selected one;
    // a double click shows the finding's cell.
    Hallazgos->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::SelectedClicked);
    // Tab leaves the list for the buttons: Enter on a finding shows its cell, so the keyboard reaches
    // "Aplicar correcciones" this way.
    Hallazgos->setTabKeyNavigation(false);
    Hallazgos->setSelectionBehavior(QAbstractItemView::SelectRows);
    Hallazgos->setWordWrap(false);
    Hallazgos->setUniformRowHeights(true);
    Hallazgos->setIndentation(14);
    Hallazgos->setAllColumnsShowFocus(true);
    // A double click shows a finding's cell; on a group line the arrow or + and - open it.
    Hallazgos->setExpandsOnDoubleClick(true);
    Hallazgos->header()->setStretchLastSection(false);
    const int widths[] = {70, 140, 140, 420, 120};
    for (int c = 0; c < 5; ++c) Hallazgos->setColumnWidth(c, widths[c]);
    Hallazgos->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    // A group line's text runs across the columns.
    for (int row : group_rows) Hallazgos->setFirstColumnSpanned(row, QModelIndex(), true);
    // The first finding is the keyboard's row: the focus shows there, and the arrows start from it.
    if (model->rowCount() > 0) Hallazgos->setCurrentIndex(model->index(0, 0));

    Aplicar = new QPushButton(QString::fromUtf8("Aplicar correcciones"), this);
    Aplicar->setObjectName("Aplicar");
    Guardar = new QPushButton(QString::fromUtf8("&Guardar así"), this);
    Guardar->setObjectName("Guardar");
    Cancelar = new QPushButton("Cancelar", this);
    Cancelar->setObjectName("Cancelar");
    Cancelar->setProperty("cancel", true);
    // Enter applies; with nothing to apply, Enter saves as it is.
    Aplicar->setEnabled(corrections > 0);
    (corrections > 0 ? Aplicar : Guardar)->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Aplicar);
    buttons->addWidget(Guardar);
    buttons->addWidget(Cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Resumen);
    layout->addWidget(Hallazgos, 1);
    layout->addLayout(buttons);

    connect(model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item->column() != 4) return;
        typed_[static_cast<std::size_t>(item->data(kFindingRole).toULongLong())] = item->text().toStdString();
        Aplicar->setEnabled(true);  // something to apply now, even where nothing was offered
    });
    connect(Hallazgos, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { ShowCellOf(index); });
    Hallazgos->installEventFilter(this);
    connect(Aplicar, &QPushButton::clicked, this, [this] { Choose(ReviewChoice::kApply); });
    connect(Guardar, &QPushButton::clicked, this, [this] { Choose(ReviewChoice::kSaveAsIs); });
    connect(Cancelar, &QPushButton::clicked, this, [this] { Choose(ReviewChoice::kCancel); });
    setTabOrder(Hallazgos, Aplicar);
    setTabOrder(Aplicar, Guardar);
    setTabOrder(Guardar, Cancelar);
}

void TV_Revision::ShowCellOf(const QModelIndex& line) {
    const QModelIndex first = line.siblingAtColumn(0);
    const int row = first.data(kCellRowRole).toInt();
    const int col = first.data(kCellColRole).toInt();
    if (!show_cell_ || !first.isValid() || row < 0) return;
    show_cell_(row, std::max(col, 0));
}

bool TV_Revision::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a finding shows its cell; it does not press the default button.
    if (watched == Hallazgos && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Hallazgos->currentIndex().isValid()) {
            const QModelIndex current = Hallazgos->currentIndex();
            // On a group line Enter opens or closes it.
            if (Hallazgos->model()->hasChildren(current.siblingAtColumn(0))) {
                Hallazgos->setExpanded(current.siblingAtColumn(0),
                                       !Hallazgos->isExpanded(current.siblingAtColumn(0)));
            } else {
                ShowCellOf(current);
            }
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void TV_Revision::Choose(ReviewChoice choice) {
    choice_ = choice;
    SetModalResult(choice == ReviewChoice::kCancel ? ModalResult::Cancel : ModalResult::Ok);
}

ReviewChoice ShowReview(QWidget* parent, const Findings& review, const WithholdingsTable& table,
                        ShowCellFunction show_cell, std::map<std::size_t, std::string>* typed) {
    TV_Revision dialog(parent, review, table, std::move(show_cell));
    FinishForm(&dialog);
    if (Answerer()) {
        Answerer()(dialog);
    } else {
        dialog.ShowModal();
    }
    if (typed) *typed = dialog.TypedCorrections();
    return dialog.Choice();
}

void SetReviewDialogAnswerer(ReviewDialogAnswerer answerer) { Answerer() = std::move(answerer); }
