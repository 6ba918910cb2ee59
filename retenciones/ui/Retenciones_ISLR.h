#pragma once

#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Form.h"
#include "platform/OpenDialog.h"
#include "platform/SaveDialog.h"
#include "retenciones/Review.h"
#include "ui_TV_Retenciones_ISLR.h"

class WithholdingsModel;
class WithholdingsTable;

// The withholdings window: the period (Mes, Ano), the pasted table in Grid, the sample on the page
// "Ejemplo", the format's rules on the page "Formato SENIAT", the review's status line at the foot
// (Estado), and the two buttons that paste from the clipboard and export the relation file. Its
// state lives in its controls and lasts, hidden between showings, until the program ends.
class TV_Retenciones_ISLR : public Form, public Ui::TV_Retenciones_ISLR {
  public:
    TV_Retenciones_ISLR();

    // Proposes the month before today's date.
    void FormCreate();
    void PegarDatosClick();
    void GenerarArchivoClick();
    // Replaces the table with a file's, as a paste does: a workbook (asking for the sheet when it
    // has several), a CSV or text file, or a relation file, whose period goes to Mes and Ano. A file
    // that cannot be read leaves the table as it was.
    void AbrirArchivoClick();
    // After the review, as for the relation file: the month's withholding certificates in PDF.
    void ComprobantesClick();
    // The year's statements (AR-CV) from the relation files the user picks.
    void ArcvClick();

    // Empties the table to one empty cell.
    void ClearGrid();
    // Empties the table, then fills it from the clipboard's text, and reviews it.
    void PasteTable();
    // Reviews the table with the selected company's RIF and the period shown: tints the grid's cells
    // and writes the status line; the line above the table says which company is declared.
    void ReviewTable();

    WithholdingsModel* GridModel() const { return model_; }
    const WithholdingsTable& Table() const;

    // Set up anew by each export.
    SaveDialog SaveDialog1;
    // Set up anew by each opening. Each dialog opens where its kind of file last went
    // (platform/FolderPreferences.h), else where any did.
    OpenDialog OpenDialog1;

  protected:
    // The company or its RIF may have changed while the window was hidden.
    void showEvent(QShowEvent* event) override;

  private:
    RelationTexts CurrentTexts() const;
    // The review's dialog until nothing is found or the user saves as it is: false on cancel. The
    // corrections chosen are written into the table and texts.
    bool ReviewBeforeUse(RelationTexts& texts);
    // Who is being declared: the selected company's code, name and RIF, or why there is none.
    void ShowCompany();
    void ReviewTable(const RelationTexts& texts);
    // Whether the last review saw the table as it is (the model drops the review with any change)
    // and these texts.
    bool ReviewFits(const RelationTexts& texts) const;
    // Reviews again when the company's RIF or the period differ from what the last review saw.
    void RefreshReview();

    WithholdingsModel* model_;
    std::shared_ptr<const Review> review_;
    std::optional<RelationTexts> reviewed_texts_;
    // Typing a period reviews once the typing pauses, not at every key over a large table.
    QTimer period_typed_;
};

extern TV_Retenciones_ISLR* V_Retenciones_ISLR;

// The export: checks that the file would be well-formed (an error names the cell and nothing is
// asked), sets up and shows dialog (opening in folder, empty for Qt's choice), and on a confirmed
// path writes the file atomically and gives that path; on cancel nothing is written and nothing is
// given. parent owns the dialog and any error box.
std::optional<std::string> ExportRelation(QWidget* parent, SaveDialog& dialog, const WithholdingsTable& table,
                                          std::string_view rif, std::string_view year, std::string_view month,
                                          const std::string& folder = {});
