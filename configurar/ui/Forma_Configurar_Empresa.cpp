/*
 * Finds a company page's edits by the schema's field names and carries the text of codigo to the
 * caption of its tab. Each key release there leads through codigoKeyUp to SetTabSheetCaption,
 * which climbs from the page to its page control.
 */
#include "configurar/ui/Forma_Configurar_Empresa.h"

#include <QLineEdit>

#include "platform/PageControl.h"

TV_Forma_Configurar_Empresa::TV_Forma_Configurar_Empresa() {
    setupUi(this);
    OnKeyRelease(codigo, this, [this] { codigoKeyUp(); });
}

QLineEdit* TV_Forma_Configurar_Empresa::Edit(CompanyField field) const {
    // The length goes with the pointer, so the name needs no terminating null.
    return findChild<QLineEdit*>(
        QString::fromLatin1(NameOf(field).data(), static_cast<qsizetype>(NameOf(field).size())));
}

QList<QWidget*> TV_Forma_Configurar_Empresa::Fields() const {
    QList<QWidget*> fields;
    for (const CompanyField field : kCompanyFields)
        if (QLineEdit* edit = Edit(field)) fields.append(edit);
    return fields;
}

void TV_Forma_Configurar_Empresa::codigoKeyUp() { SetTabSheetCaption(parentWidget(), codigo->text()); }

void SetTabSheetCaption(QWidget* sheet, const QString& caption) {
    // A page's parent is the control's inner pane, so the page control is further up.
    for (QWidget* w = sheet ? sheet->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<PageControl*>(w)) {
            const int index = tabs->indexOf(sheet);
            // -1 means sheet is no page of this control; nothing changes then.
            if (index >= 0) tabs->setTabText(index, caption);
            return;
        }
    }
}
