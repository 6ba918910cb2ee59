#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comprobantes/Beneficiaries.h"
#include "comprobantes/Certificates.h"
#include "fiscal/Fortnight.h"
#include "platform/Form.h"
#include "retenciones/Review.h"
#include "ui_TV_Nombres_Beneficiarios.h"

// The certificates' windows: the dialog for the names still missing, and the two ways in from the
// withholdings window (the month's certificates and the year's AR-CV).

// One row per RIF without a name: the user writes the name (required) and the address. The keyboard
// starts in the first empty name; Enter goes to the next empty name (with none left, it presses
// Aceptar); Tab leaves the table for the buttons.
class TV_Nombres_Beneficiarios : public Form, public Ui::TV_Nombres_Beneficiarios {
  public:
    explicit TV_Nombres_Beneficiarios(QWidget* parent = nullptr);
    void Fill(const std::vector<std::string>& rifs);
    // The rows as typed; the RIFs plain.
    std::vector<Beneficiary> Typed() const;
    // Puts the keyboard on the first empty name after the current row (round to the top); with none,
    // presses Aceptar.
    void NextEmptyName();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the dialog until every name is written or the user cancels: the names, or nothing.
std::optional<std::vector<Beneficiary>> AskMissingNames(QWidget* parent,
                                                        const std::vector<std::string>& rifs);
// Tests answer instead of showing it; an empty function gives the dialog back.
using MissingNamesAnswerer = std::function<std::optional<std::vector<Beneficiary>>(
    QWidget* parent, const std::vector<std::string>& rifs)>;
void SetMissingNamesAnswerer(MissingNamesAnswerer answerer);

// Where the certificates' lists and settings are, and the agent printed on them.
struct CertificateContext {
    std::string settings_path;  // the settings file; the lists live beside it
    std::string code;           // the selected company's code, as questions name it
    Party agent;                // the selected company
};

// The selected company in the settings window, and the settings file's path.
CertificateContext SelectedCompanyContext();

// Throws UserError when a file chosen in a save dialog is one of the program's own: the settings
// file the configuration window uses, or a list beside it (RefuseProgramFile).
void RefuseProgramFileAsTarget(const std::string& path);

// After the review: asks for the names still missing, then how (one per beneficiary or per withholding)
// and where, and once before replacing files that exist; writes; says what was made.
// Each folder dialog opens where its kind of papers last went (platform/FolderPreferences.h).
void MakeMonthCertificates(QWidget* parent, const WithholdingsTable& table, const RelationTexts& texts,
                           const CertificateContext& context);

// The IVA certificates of a fortnight, after its review: asks for the suppliers' names still missing,
// then how (one per supplier or per document) and where, and once before replacing files; writes the
// log, the PDFs and the names; says what was made. Returns, per table row, the number of its
// certificate (for the TXT's column 13), or nothing when the user stopped.
std::optional<std::vector<std::string>> MakeFortnightCertificates(QWidget* parent,
                                                                  const WithholdingsTable& table,
                                                                  const Fortnight& fortnight,
                                                                  const CertificateContext& context);

// Asks for the year's relation files (any the program reads: a file that is no relation gives its
// month by its rows' dates), asks for the names still missing, names the months missing before
// anything is made, then as above.
void MakeYearStatements(QWidget* parent, const CertificateContext& context);
