/*
 * Shows the general settings in a table and a combo box and reads them back as text, without
 * checking them. ShowSettings fills the controls; Rows and SustraendoChoice return what they hold
 * at that moment. Both signal handlers and both buttons report changes through the two callbacks,
 * while showing_ silences signals raised by the code's own filling.
 */
#include "configurar/ui/Forma_Configurar_Generales.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "platform/Guard.h"

namespace {
// Column positions in TablaUT, shared by the code that fills cells and the code that reads them.
enum Column { kFrom, kValue, kGaceta };
}  // namespace

TV_Forma_Configurar_Generales::TV_Forma_Configurar_Generales() {
    setupUi(this);
    TablaUT->verticalHeader()->setVisible(false);
    TablaUT->horizontalHeader()->setStretchLastSection(true);
    TablaUT->setColumnWidth(kFrom, 110);
    TablaUT->setColumnWidth(kValue, 110);
    TablaUT->setSelectionBehavior(QAbstractItemView::SelectRows);
    TablaUT->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the next control instead of walking its cells.
    TablaUT->setTabKeyNavigation(false);
    OnClick(AgregarUT, this, &TV_Forma_Configurar_Generales::AgregarUTClick);
    OnClick(QuitarUT, this, &TV_Forma_Configurar_Generales::QuitarUTClick);
    connect(TablaUT, &QTableWidget::itemChanged, this, [this] {
        // The callback may be unset, and calling an empty std::function would throw.
        if (!showing_ && onTableEdited) onTableEdited();
    });
    connect(Sustraendo, &QComboBox::currentIndexChanged, this, [this] {
        if (!showing_ && onSustraendoChosen) onSustraendoChosen();
    });
}

void TV_Forma_Configurar_Generales::ShowSettings(const GeneralSettings& settings) {
    // Setting items and the index raises the same signals as a user's edit, so the flag must cover
    // all of it.
    showing_ = true;
    const std::vector<UtRowText> rows = settings.ShownUtRows();
    TablaUT->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const UtRowText& r = rows[static_cast<std::size_t>(row)];
        TablaUT->setItem(row, kFrom, new QTableWidgetItem(QString::fromStdString(r.from)));
        auto* value = new QTableWidgetItem(QString::fromStdString(r.value));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TablaUT->setItem(row, kValue, value);
        TablaUT->setItem(row, kGaceta, new QTableWidgetItem(QString::fromStdString(r.gaceta)));
    }
    // Index 1 is per month and 0 per payment; SustraendoChoice relies on the same order.
    Sustraendo->setCurrentIndex(settings.SustraendoPerMonth() ? 1 : 0);
    showing_ = false;
}

std::vector<UtRowText> TV_Forma_Configurar_Generales::Rows() const {
    std::vector<UtRowText> rows;
    for (int row = 0; row < TablaUT->rowCount(); ++row) {
        auto text = [&](int col) {
            const QTableWidgetItem* item = TablaUT->item(row, col);
            // A cell without an item reads as empty, and outer blanks are dropped: " 12 " gives
            // "12".
            return item ? item->text().trimmed().toStdString() : std::string();
        };
        rows.push_back({text(kFrom), text(kValue), text(kGaceta)});
    }
    return rows;
}

std::string TV_Forma_Configurar_Generales::SustraendoChoice() const {
    return std::string(Sustraendo->currentIndex() == 1 ? kSustraendoPerMonth : kSustraendoPerPayment);
}

void TV_Forma_Configurar_Generales::AgregarUTClick() {
    // Rows count from 0, so with 3 rows the new one gets index 3.
    const int row = TablaUT->rowCount();
    showing_ = true;
    TablaUT->insertRow(row);
    for (const int col : {kFrom, kValue, kGaceta}) TablaUT->setItem(row, col, new QTableWidgetItem());
    TablaUT->item(row, kValue)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showing_ = false;
    // The cells were filled silently, so the added row is reported once, as a whole.
    if (onTableEdited) onTableEdited();
    TablaUT->setCurrentCell(row, kFrom);
    TablaUT->setFocus();
    TablaUT->editItem(TablaUT->item(row, kFrom));
}

void TV_Forma_Configurar_Generales::QuitarUTClick() {
    const int row = TablaUT->currentRow();
    // No current cell gives -1.
    if (row < 0) return;
    TablaUT->removeRow(row);
    // Removing a row does not raise itemChanged, so the change is reported here.
    if (onTableEdited) onTableEdited();
}
