#pragma once

#include "iva/IvaDeclaration.h"
#include "iva/IvaReview.h"
#include "tabla/ui/DeclarationWindow.h"
#include "ui_TV_Retenciones_IVA.h"

// The IVA withholdings window: the shared declaration window (tabla/ui/DeclarationWindow.h) over the
// fortnight, with its own Quincena beside Mes and Ano, the columns and the file explained on the page
// "Formato SENIAT", and the fortnight's certificates.
class TV_Retenciones_IVA : public DeclarationWindow, public Ui::TV_Retenciones_IVA {
  public:
    TV_Retenciones_IVA();

    // Proposes the last fortnight ended.
    void FormCreate();
    // The fortnight's certificates, after the review; their numbers are written into the sheet's
    // empty NumeroComprobante cells, for the TXT.
    void ComprobantesClick();

  protected:
    // The fortnight (Quincena) besides the company's RIF, Ano and Mes.
    DeclarationTexts CurrentTexts() const override;
    // An ISLR relation is no fortnight's sheet.
    void RefuseToOpen(FileFormat format, const std::string& name) override;
    // A fortnight without rows gives the "sin retenciones" file only when the user says so; every row
    // needs its certificate number.
    bool ReadyToSave(const DeclarationTexts& texts) override;
    void RefuseTarget(const std::string& path) override;
};

extern TV_Retenciones_IVA* V_Retenciones_IVA;
