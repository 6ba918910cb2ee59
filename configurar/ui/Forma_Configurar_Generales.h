#pragma once

#include <QList>
#include <functional>
#include <vector>

#include "configurar/GeneralSettings.h"
#include "platform/Form.h"
#include "ui_TV_Forma_Configurar_Generales.h"

class QWidget;

// The general-settings page: the unidad tributaria's table (from, value in Bs, Gaceta) with its
// buttons and the note that asks to confirm it, the sustraendo's choice, and the hidden edit General,
// which carries the general value from the settings file back to it unchanged.
class TV_Forma_Configurar_Generales : public Form, public Ui::TV_Forma_Configurar_Generales {
  public:
    TV_Forma_Configurar_Generales();

    QList<QWidget*> Fields() const { return {General}; }

    // Shows the table's rows and the sustraendo's choice. What the program shows is no user's edit:
    // the handlers below are not called.
    void ShowSettings(const GeneralSettings& settings);
    // The rows as the table holds them.
    std::vector<UtRowText> Rows() const;
    // The sustraendo's value for the choice shown.
    std::string SustraendoChoice() const;

    // An empty row at the end, its date cell being typed.
    void AgregarUTClick();
    // Removes the current row, if there is one.
    void QuitarUTClick();

    // Called after every change the user makes: in the table (a cell, a row added or removed), and
    // in the sustraendo's choice.
    std::function<void()> onTableEdited;
    std::function<void()> onSustraendoChosen;

  private:
    bool showing_ = false;
};
