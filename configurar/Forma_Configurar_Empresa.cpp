#include "configurar/Forma_Configurar_Empresa.h"

#include <QTabWidget>

TV_Forma_Configurar_Empresa::TV_Forma_Configurar_Empresa() {
    setupUi(this);
    OnKeyRelease(codigo, this, [this] { codigoKeyUp(); });
}

void TV_Forma_Configurar_Empresa::codigoKeyUp() { SetTabSheetCaption(parentWidget(), codigo->text()); }

namespace {
// The tab widget showing sheet, and the sheet's index there; null when sheet is no tab's page.
// A page's parent is the tab widget's inner stack, so the tab widget is further up.
QTabWidget* TabsOf(const QWidget* sheet, int& index) {
    for (QWidget* w = sheet ? sheet->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            index = tabs->indexOf(sheet);
            return index >= 0 ? tabs : nullptr;
        }
    }
    return nullptr;
}
}  // namespace

void SetTabSheetCaption(QWidget* sheet, const QString& caption) {
    int index = -1;
    if (QTabWidget* tabs = TabsOf(sheet, index)) tabs->setTabText(index, caption);
}
