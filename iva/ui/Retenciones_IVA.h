#pragma once

#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "iva/IvaFile.h"
#include "iva/IvaReview.h"
#include "platform/Form.h"
#include "platform/OpenDialog.h"
#include "platform/SaveDialog.h"
#include "ui_TV_Retenciones_IVA.h"

class WithholdingsModel;
class WithholdingsTable;

// The IVA withholdings window: the fortnight (Mes, Ano, Quincena), the sheet in Grid, the columns and
// the file explained on the page "Formato SENIAT", the company being declared on the tab row
// (EmpresaActual), the review's status line (Estado), and the buttons that paste, open a file and
// write the fortnight's TXT file. Its state lives in its controls and lasts, hidden between showings,
// until the program ends.
class TV_Retenciones_IVA : public Form, public Ui::TV_Retenciones_IVA {
  public:
    TV_Retenciones_IVA();

    // Proposes the last fortnight ended.
    void FormCreate();
    void PegarDatosClick();
    void AbrirArchivoClick();
    void GenerarArchivoClick();
    // The fortnight's certificates, after the review; their numbers are written into the sheet's
    // empty NumeroComprobante cells, for the TXT.
    void ComprobantesClick();

    // Empties the table, then fills it from the clipboard's text, and reviews it.
    void PasteTable();
    // Reviews the table with the selected company's RIF and the fortnight shown: tints the grid's
    // cells and writes the status line.
    void ReviewTable();

    WithholdingsModel* GridModel() const { return model_; }
    const WithholdingsTable& Table() const;
    // The last review, of the table as it is; nothing after a change not yet reviewed.
    const IvaReview* LastReview() const { return review_.get(); }

    SaveDialog SaveDialog1;
    OpenDialog OpenDialog1;

  protected:
    // The company or its RIF may have changed while the window was hidden.
    void showEvent(QShowEvent* event) override;

  private:
    IvaTexts CurrentTexts() const;
    // The review's dialog until nothing is found or the user saves as it is: false on cancel. The
    // corrections chosen, offered or typed, are written into the table and texts. What uses the
    // reviewed rows goes through it: "Generar archivo TXT" and "Comprobantes…".
    bool ReviewBeforeUse(IvaTexts& texts);
    void ReviewTable(const IvaTexts& texts);
    // Reviews again when the company's RIF or the fortnight differ from what the last review saw.
    void RefreshReview();

    WithholdingsModel* model_;
    std::shared_ptr<const IvaReview> review_;
    std::optional<IvaTexts> reviewed_texts_;
    // Typing a period reviews once the typing pauses, not at every key over a large table.
    QTimer period_typed_;
};

extern TV_Retenciones_IVA* V_Retenciones_IVA;
