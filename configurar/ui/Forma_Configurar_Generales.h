#pragma once

#include <QList>

#include "platform/Form.h"
#include "ui_TV_Forma_Configurar_Generales.h"

class QWidget;

// The general-settings page. Its one field, the hidden edit General, carries the general value
// from the settings file back to it unchanged.
class TV_Forma_Configurar_Generales : public Form, public Ui::TV_Forma_Configurar_Generales {
  public:
    TV_Forma_Configurar_Generales();

    QList<QWidget*> Fields() const { return {General}; }
};
