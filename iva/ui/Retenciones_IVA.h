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
// the file explained on the page "Formato SENIAT", the review's status line (Estado), and the buttons
// that paste, open a file and write the fortnight's TXT file. Its state lives in its controls and
// lasts, hidden between showings, until the program ends.
class TV_Retenciones_IVA : public Form, public Ui::TV_Retenciones_IVA {
  public:
    TV_Retenciones_IVA();

    // Proposes the last fortnight ended.
    void FormCreate();
    void PegarDatosClick();
    void AbrirArchivoClick();
    void GenerarArchivoClick();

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
    void ReviewTable(const IvaTexts& texts);
    // Reviews again when the company's RIF or the fortnight differ from what the last review saw.
    void RefreshReview();

    WithholdingsModel* model_;
    std::shared_ptr<const IvaReview> review_;
    std::optional<IvaTexts> reviewed_texts_;
    std::string last_folder_;
    // Typing a period reviews once the typing pauses, not at every key over a large table.
    QTimer period_typed_;
};

extern TV_Retenciones_IVA* V_Retenciones_IVA;
