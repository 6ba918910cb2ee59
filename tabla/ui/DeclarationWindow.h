#pragma once

#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "importar/OpenFile.h"
#include "platform/FolderPreferences.h"
#include "platform/Form.h"
#include "platform/OpenDialog.h"
#include "platform/SaveDialog.h"
#include "tabla/Declaration.h"
#include "tabla/ui/RowsCompany.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class WithholdingsModel;

// The window every declaration is: its period (Mes, Ano), the pasted or opened table in Grid with the
// review's tints, the company being declared on the tab row (EmpresaActual), the review's status line
// at the foot (Estado), and the buttons that paste, open a file and write the declaration's file, its
// review shown in the shared review dialog before the file is written. A declaration's window derives
// from it, builds its layout and adds only its own controls (the fortnight, the certificates). Its
// state lives in its controls and lasts, hidden between showings, until the program ends.
class DeclarationWindow : public Form {
  public:
    void PegarDatosClick();
    // Replaces the table with a file's, as a paste does: a workbook (asking for the sheet when it has
    // several), a CSV or text file. A file that cannot be read leaves the table as it was.
    void AbrirArchivoClick();
    // After the review, the declaration's file, where the user picks.
    void GenerarArchivoClick();

    // Empties the table to one empty cell.
    void ClearGrid();
    // Empties the table, then fills it from the clipboard's text, and reviews it.
    void PasteTable();
    // Reviews the table with the selected company's RIF and the period shown: tints the grid's cells
    // and writes the status line; the line above the table says which company is declared.
    void ReviewTable();

    WithholdingsModel* GridModel() const { return model_; }
    const WithholdingsTable& Table() const;
    // The last review, of the table as it is; nothing after a change not yet reviewed.
    const Findings* LastReview() const;

    // Set up anew by each export.
    SaveDialog SaveDialog1;
    // Set up anew by each opening. Each dialog opens where its kind of file last went
    // (platform/FolderPreferences.h), else where any did.
    OpenDialog OpenDialog1;

  protected:
    // The controls every declaration's layout names so, and the window's own words.
    struct Controls {
        QComboBox* Mes;
        QComboBox* Ano;
        QTableView* Grid;
        QLabel* Estado;
        QLabel* EmpresaActual;
        QTabWidget* PageControl1;
        QPushButton* PegarDatos;
        QPushButton* GenerarArchivo;
        QPushButton* AbrirArchivo;
    };
    struct Words {
        int column_width;         // the grid's columns, in pixels
        const char* save_title;   // the save dialog's title
        FolderKind saved;         // where the file goes, remembered
        const char* open_title;   // the open dialog's title
        const char* open_filter;  // and its filter
        const char* a_real_one;   // "cualquier relación real": what no file to open is larger than
    };

    explicit DeclarationWindow(const Declaration& declaration);
    // Once the layout is built (setupUi): the grid, the company on the tab row, the buttons wired.
    void SetUpDeclaration(const Controls& controls, const Words& words);

    // The texts the review and the file take: the selected company's RIF, Ano and Mes as shown.
    virtual DeclarationTexts CurrentTexts() const;
    // Throws UserError when a file of this format is not one of the declaration's (before it is read).
    virtual void RefuseToOpen(FileFormat /*format*/, const std::string& /*name*/) {}
    // Once a file's table is in the grid: reviews it.
    virtual void Opened(const OpenedFile& /*opened*/) { ReviewTable(); }
    // After the review, before the save dialog: false stops the save.
    virtual bool ReadyToSave(const DeclarationTexts& /*texts*/) { return true; }
    // Throws UserError when path is one of the program's own files.
    virtual void RefuseTarget(const std::string& path) = 0;

    // The review's dialog until nothing is found or the user saves as it is: false on cancel. The
    // corrections chosen, offered or typed, are written into the table and texts (Mes and Ano show
    // them). What uses the reviewed rows goes through it.
    bool ReviewBeforeUse(DeclarationTexts& texts);
    void ReviewTable(const DeclarationTexts& texts);
    // Reviews again when the company's RIF or the period differ from what the last review saw.
    void RefreshReview();
    // The last review; only after ReviewTable or ReviewBeforeUse.
    const Findings& Review() const { return *review_; }
    // The table changed outside the grid's paste and opening (the certificates' numbers).
    void ChangeTable(const std::function<void(WithholdingsTable&)>& change);
    // The company or its RIF may have changed while the window was hidden.
    void showEvent(QShowEvent* event) override;

    RowsCompany rows_company_;

  private:
    // Whether the last review saw the table as it is (the model drops the review with any change)
    // and these texts.
    bool ReviewFits(const DeclarationTexts& texts) const;
    // Who is being declared: the selected company's code, name and RIF, or why there is none.
    void ShowCompany();

    const Declaration& declaration_;
    Controls controls_{};
    Words words_{};
    WithholdingsModel* model_ = nullptr;
    std::shared_ptr<const Findings> review_;
    std::optional<DeclarationTexts> reviewed_texts_;
    // Typing a period reviews once the typing pauses, not at every key over a large table.
    QTimer period_typed_;
};
