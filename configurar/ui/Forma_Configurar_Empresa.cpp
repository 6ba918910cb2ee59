#include "configurar/ui/Forma_Configurar_Empresa.h"

#include "platform/PageControl.h"

TV_Forma_Configurar_Empresa::TV_Forma_Configurar_Empresa() {
    setupUi(this);
    OnKeyRelease(codigo, this, [this] { codigoKeyUp(); });
}

void TV_Forma_Configurar_Empresa::codigoKeyUp() { SetTabSheetCaption(parentWidget(), codigo->text()); }

void SetTabSheetCaption(QWidget* sheet, const QString& caption) {
    // A page's parent is the control's inner pane, so the page control is further up.
    for (QWidget* w = sheet ? sheet->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<PageControl*>(w)) {
            const int index = tabs->indexOf(sheet);
            if (index >= 0) tabs->setTabText(index, caption);
            return;
        }
    }
}
