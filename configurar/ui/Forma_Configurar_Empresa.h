#pragma once

#include <QList>

#include "configurar/CompanySchema.h"
#include "platform/Form.h"
#include "ui_TV_Forma_Configurar_Empresa.h"

class QLineEdit;
class QString;
class QWidget;

// One company's page, embedded in its tab of the configuration window. Its fields are the edits
// nombre, rif, codigo, direccion and telefono, in that order: the order of the company's lines in
// the settings file.
class TV_Forma_Configurar_Empresa : public Form, public Ui::TV_Forma_Configurar_Empresa {
  public:
    TV_Forma_Configurar_Empresa();

    // The page's fields: its edits of the company's fields, in the schema's order. Labels are not fields.
    QList<QWidget*> Fields() const;
    // The edit that shows a company's field: the one named as the field, or null when the page has none.
    QLineEdit* Edit(CompanyField field) const;

    // At every real key release in codigo: the tab holding this page takes codigo's text.
    void codigoKeyUp();
};

// Sets the caption of a page of a PageControl; does nothing for another widget.
void SetTabSheetCaption(QWidget* sheet, const QString& caption);
