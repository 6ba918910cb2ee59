#pragma once

#include "platform/Form.h"
#include "ui_TV_Principal.h"

// The main window: the company selector Empresa, the buttons that open the configuration and the
// withholdings windows, the hint shown while there is no company (Sugerencia), and the
// presentation page. Its controls are its public members.
class TV_Principal : public Form, public Ui::TV_Principal {
  public:
    TV_Principal();

    void FormCreate();
    void ConfigurarClick();
    void B_Retenciones_ISLRClick();
};

extern TV_Principal* V_Principal;
