#pragma once

#include "platform/Form.h"
#include "ui_TV_Principal.h"

// The main window: the company selector Empresa, the buttons that open the configuration window and
// the withholdings windows (ISLR and IVA), the hint shown while there is no company (Sugerencia),
// and the presentation page. Its controls are its public members.
class TV_Principal : public Form, public Ui::TV_Principal {
  public:
    TV_Principal();

    void FormCreate();
    void ConfigurarClick();
    void B_Retenciones_ISLRClick();
    void B_Retenciones_IVAClick();
};

extern TV_Principal* V_Principal;
