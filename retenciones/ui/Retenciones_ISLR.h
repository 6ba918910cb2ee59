#pragma once

#include "retenciones/IslrDeclaration.h"
#include "tabla/ui/DeclarationWindow.h"
#include "ui_TV_Retenciones_ISLR.h"

// The ISLR withholdings window: the shared declaration window (tabla/ui/DeclarationWindow.h) over the
// month's relation, with the sample on the page "Ejemplo", the format's rules on the page "Formato
// SENIAT", and its own papers: the month's certificates and the year's statements.
class TV_Retenciones_ISLR : public DeclarationWindow, public Ui::TV_Retenciones_ISLR {
  public:
    TV_Retenciones_ISLR();

    // Proposes the month before today's date.
    void FormCreate();
    // After the review, as for the relation file: the month's withholding certificates in PDF.
    void ComprobantesClick();
    // The year's statements (AR-CV) from the relation files the user picks.
    void ArcvClick();

  protected:
    // A relation file's period goes to Mes and Ano, and a notice says so (and names another agent).
    void Opened(const OpenedFile& opened) override;
    void RefuseTarget(const std::string& path) override;
};

extern TV_Retenciones_ISLR* V_Retenciones_ISLR;
