#pragma once

#include <QList>

#include "platform/Form.h"
#include "ui_TV_Forma_Configurar_Empresa.h"

class QString;
class QWidget;

// One company's page, embedded in its tab of the configuration window. Its fields are the edits
// nombre, rif and codigo, in that order: the order of the company's lines in the settings file.
class TV_Forma_Configurar_Empresa : public Form, public Ui::TV_Forma_Configurar_Empresa {
  public:
    TV_Forma_Configurar_Empresa();

    // The page's fields in the order the form creates them. Labels are not fields.
    QList<QWidget*> Fields() const { return {nombre, rif, codigo}; }

    // At every real key release in codigo: the tab holding this page takes codigo's text.
    void codigoKeyUp();
};

// Sets the caption of a page of a PageControl; does nothing for another widget.
void SetTabSheetCaption(QWidget* sheet, const QString& caption);
