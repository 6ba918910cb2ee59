#include "tabla/ui/TV_Revision.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/ItemEditing.h"
#include "platform/Text.h"
#include "tabla/Findings.h"

namespace {

ReviewDialogAnswerer& Answerer() {
    static ReviewDialogAnswerer answerer;
    return answerer;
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
    setProperty(kGuideSectionProperty, QString::fromUtf8("5-leer-la-revisión-y-la-línea-de-estado"));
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
    // Tab leaves the list for the buttons, also from a correction being written.
    LetTabLeave(Hallazgos);
    // One cell at a time, so that Left and Right move between the columns.
    Hallazgos->setSelectionBehavior(QAbstractItemView::SelectItems);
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
    // The first finding's correction is the keyboard's cell: typing there writes it, and the arrows
    // start from it. A group line has only its first column.
    if (model->rowCount() > 0)
        Hallazgos->setCurrentIndex(model->index(0, model->hasChildren(model->index(0, 0)) ? 0 : 4));

    Ver = new QPushButton(QString::fromUtf8("&Ver en la tabla"), this);
    Ver->setObjectName("Ver");
    Ver->setToolTip(
        QString::fromUtf8("Muestra en la tabla la celda del hallazgo elegido (o doble clic en él)"));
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

    // F1 is the keyboard's way to the guide: the button stays out of the Tab order.
    auto* ayuda = new QPushButton("Ayuda", this);
    ayuda->setObjectName(kGuideButtonName);
    ayuda->setFocusPolicy(Qt::NoFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Ver);
    buttons->addWidget(ayuda);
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
    // The keyboard goes back to the list, to go on from the finding shown.
    connect(Ver, &QPushButton::clicked, this, [this] {
        ShowCellOf(Hallazgos->currentIndex());
        Hallazgos->setFocus();
    });
    connect(Aplicar, &QPushButton::clicked, this, [this] { Choose(ReviewChoice::kApply); });
    connect(Guardar, &QPushButton::clicked, this, [this] { Choose(ReviewChoice::kSaveAsIs); });
    connect(Cancelar, &QPushButton::clicked, this, [this] { Choose(ReviewChoice::kCancel); });
    setTabOrder(Hallazgos, Ver);
    setTabOrder(Ver, Aplicar);
    setTabOrder(Aplicar, Guardar);
    setTabOrder(Guardar, Cancelar);
}

QRect ShowGridCell(QAbstractItemView* grid, int row, int col) {
    const QModelIndex cell = grid->model()->index(row, col);
    if (!cell.isValid()) return {};
    grid->setCurrentIndex(cell);
    grid->scrollTo(cell);
    const QRect seen = grid->visualRect(cell);
    return {grid->viewport()->mapToGlobal(seen.topLeft()), seen.size()};
}

void TV_Revision::ShowCellOf(const QModelIndex& line) {
    const QModelIndex first = line.siblingAtColumn(0);
    const int row = first.data(kCellRowRole).toInt();
    const int col = first.data(kCellColRole).toInt();
    if (!show_cell_ || !first.isValid() || row < 0) return;
    MoveOff(show_cell_(row, std::max(col, 0)));
}

void TV_Revision::MoveOff(const QRect& cell) {
    if (cell.isEmpty() || !isWindow()) return;
    const QRect frame = frameGeometry();
    if (!frame.intersects(cell)) return;
    QScreen* where = screen();
    if (!where) return;
    const QRect area = where->availableGeometry();
    constexpr int kGap = 8;
    const int room_above = cell.top() - kGap - area.top();
    const int room_below = area.bottom() - cell.bottom() - kGap;
    const int frame_extra = frame.height() - height();
    // On the side with more room; shortened, down to what its controls need, when it does not fit.
    const bool below =
        room_below >= frame.height() || (room_above < frame.height() && room_below >= room_above);
    const int room = below ? room_below : room_above;
    if (room < frame.height()) resize(width(), std::max(minimumSizeHint().height(), room - frame_extra));
    const int top = below ? cell.bottom() + kGap + 1 : cell.top() - kGap - frameGeometry().height();
    move(frame.left(), std::max(area.top(), top));
}

bool TV_Revision::eventFilter(QObject* watched, QEvent* event) {
    // F2 or typing on any column of a finding writes its correction.
    if (watched == Hallazgos && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool typing = !text.isEmpty() && text.at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const QModelIndex current = Hallazgos->currentIndex();
        const QModelIndex correction = current.siblingAtColumn(4);
        if ((typing || key->key() == Qt::Key_F2) && current.column() != 4 && correction.isValid() &&
            (correction.flags() & Qt::ItemIsEditable))
            Hallazgos->setCurrentIndex(correction);
    }
    return Form::eventFilter(watched, event);
}

void TV_Revision::keyPressEvent(QKeyEvent* event) {
    // Enter that ends the typing of a correction (the focus in its editor) keeps it and presses nothing.
    QWidget* focused = focusWidget();
    const bool editing = focused && focused != Hallazgos && Hallazgos->isAncestorOf(focused);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && editing) {
        event->accept();
        return;
    }
    Form::keyPressEvent(event);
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
