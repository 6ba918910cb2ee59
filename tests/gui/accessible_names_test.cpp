// What a screen reader reads of the windows, through Qt's accessibility interfaces (the same ones
// AT-SPI on Linux and UI Automation on Windows are served from): every control named, fields by their
// labels, the grid as a table whose headers and cells are read.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "configurar/ui/Configurar.h"
#include "configurar/ui/Forma_Configurar_Empresa.h"
#include "configurar/ui/Forma_Configurar_Generales.h"
#include "platform/Clipboard.h"
#include "platform/PageControl.h"
#include "platform/Today.h"
#include "retenciones/Review.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tabla/ui/TV_Revision.h"
#include "tests/TestFiles.h"
#include "tests/gui/ProgramFolderTest.h"

namespace {

QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// The controls under iface that a user works or reads but that carry no name, as "role at path".
// A combo box is named by the label that points to it (on Linux Qt names it by its text); what is
// inside it goes by its name.
QStringList Unnamed(QAccessibleInterface* iface, const QString& path = {}) {
    static const QAccessible::Role kNamed[] = {
        QAccessible::PushButton,  QAccessible::EditableText, QAccessible::PageTab,
        QAccessible::PageTabList, QAccessible::Table,        QAccessible::ColumnHeader,
        QAccessible::StaticText,  QAccessible::Dialog,       QAccessible::AlertMessage};
    QStringList out;
    const QAccessible::Role role = iface->role();
    const QString here = path + "/" + (iface->object() ? iface->object()->objectName() : QString("?"));
    if (role == QAccessible::ComboBox) {
        if (iface->relations(QAccessible::Label).isEmpty()) out << QStringLiteral("combo box at ") + here;
        return out;
    }
    if (std::find(std::begin(kNamed), std::end(kNamed), role) != std::end(kNamed) &&
        iface->text(QAccessible::Name).trimmed().isEmpty())
        out << QStringLiteral("role %1 at %2").arg(int(role)).arg(here);
    if (role == QAccessible::Table) return out;  // cells may be empty; their headers are checked
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface* child = iface->child(i)) out << Unnamed(child, here);
    }
    return out;
}

class AccessibleNames : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        SetTodayProvider([] { return CalendarDate{2026, 12, 15}; });
        SetClipboardTextProvider([this] { return clipboard; });
        WriteSettings();
        CreateProgramWindows();
        w = V_Retenciones_ISLR;
    }
    void TearDown() override {
        ProgramFolderTest::TearDown();
        SetTodayProvider(nullptr);
        SetClipboardTextProvider(nullptr);
        SetReviewDialogAnswerer(nullptr);
    }
    void WriteSettings() {
        WriteFile(SettingsPath(),
                  "empresa000_nombre=Uno\r\nempresa000_rif=J308554839\r\nempresa000_codigo=CE01\r\n");
    }
    void Paste(const std::string& text) {
        clipboard = text;
        w->PegarDatos->click();
    }

    std::string clipboard;
    TV_Retenciones_ISLR* w = nullptr;
};

TEST_F(AccessibleNames, EveryControlOfEveryWindowHasAName) {
    Paste("RifRetenido\tNumeroFactura\nv123456789\tA1\n");
    QStringList unnamed;
    for (Form* window : std::initializer_list<Form*>{V_Principal, V_Configurar, w}) {
        window->show();
        unnamed << Unnamed(Of(window));
        window->hide();
    }
    // The review dialog and its list of findings.
    int reviews = 0;
    SetReviewDialogAnswerer([&](TV_Revision& dialog) {
        ++reviews;
        unnamed << Unnamed(Of(&dialog));
        dialog.Cancelar->click();
    });
    w->GenerarArchivo->click();
    EXPECT_EQ(reviews, 1);
    EXPECT_EQ(unnamed.join('\n').toStdString(), "");

    // A control that loses its name is caught.
    w->Grid->setAccessibleName(QString());
    const QStringList caught = Unnamed(Of(w));
    ASSERT_EQ(caught.size(), 1);
    EXPECT_TRUE(caught[0].endsWith("/TabSheet1/Grid")) << caught[0].toStdString();
}

TEST_F(AccessibleNames, FieldsAreNamedByTheirLabels) {
    TV_Forma_Configurar_Empresa* page =
        V_Configurar->Empresas->widget(0)->findChild<TV_Forma_Configurar_Empresa*>();
    ASSERT_NE(page, nullptr);
    auto* general = V_Configurar->Panel_Generales->findChild<TV_Forma_Configurar_Generales*>();
    ASSERT_NE(general, nullptr);
    const struct {
        QWidget* field;
        QString name;
        QString label;
    } cases[] = {
        {V_Principal->Empresa, "Empresa", "Empresa:"},
        {w->Mes, "Mes", "Mes:"},
        {w->Ano, "Año", "Año:"},
        {page->nombre, "Nombre", "Nombre:"},
        {page->rif, "Rif", "Rif:"},
        {page->codigo, "Código", "Código"},
        {page->direccion, "Dirección fiscal", "Dirección fiscal:"},
        {page->telefono, "Teléfono", "Teléfono:"},
        {general->Sustraendo, "Sustraendo", "Sustraendo:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(c.field->accessibleName(), c.name);
        QStringList labels;
        for (const auto& [label, relation] : Of(c.field)->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        EXPECT_EQ(labels, QStringList{c.label});
    }
    // The UT table says its own name; Qt gives a table no label relation.
    EXPECT_EQ(Of(general->TablaUT)->text(QAccessible::Name), "Unidad tributaria");
    // A line edit says its own name; on Linux a combo box says its text and leans on its label.
    EXPECT_EQ(Of(page->rif)->text(QAccessible::Name), "Rif");
    EXPECT_EQ(Of(page->rif)->role(), QAccessible::EditableText);
}

TEST_F(AccessibleNames, GridIsATableWhoseColumnsAreNamedByTheFirstRow) {
    Paste("RifRetenido\t\tNumeroControl\nV123456789\tA1\t00000001\n");
    QAccessibleInterface* grid = Of(w->Grid);
    ASSERT_EQ(grid->role(), QAccessible::Table);
    EXPECT_EQ(grid->text(QAccessible::Name), "Retenciones");
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 3);
    ASSERT_EQ(table->rowCount(), 2);
    // An empty header cell leaves its column a name all the same.
    const QStringList columns{table->columnDescription(0), table->columnDescription(1),
                              table->columnDescription(2)};
    EXPECT_EQ(columns, (QStringList{"RifRetenido", "Columna 2", "NumeroControl"}));
    EXPECT_EQ(table->rowDescription(1), "Fila 2");
    // A cell reads its text, and knows its column's header.
    QAccessibleInterface* cell = table->cellAt(1, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "00000001");
    const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0]->text(QAccessible::Name), "NumeroControl");
}

}  // namespace
