#pragma once

#include <functional>
#include <string>
#include <vector>

#include "configurar/Companies.h"
#include "configurar/SettingsLocation.h"
#include "platform/Form.h"
#include "ui_TV_Configurar.h"

class QComboBox;
class QWidget;
class TV_Forma_Configurar_Empresa;
class TV_Forma_Configurar_Generales;

// The configuration window. It owns the company data for the whole run: one tab of Empresas per
// company, each holding a company page form whose edits are the company's fields and whose tab
// caption is the company's code. A page's form is built when the page is first shown or asked
// for; until then its tab keeps the field texts, so thousands of companies load at once. It fills the main
// window's selector with the codes and answers for the fields of the company selected there; it reaches that
// selector only through SetCompanySelector. Every text in and out is UTF-8.
class TV_Configurar : public Form, public Ui::TV_Configurar {
  public:
    TV_Configurar();

    // Embeds the general-settings page, loads the settings file and fills the selector.
    void FormCreate();
    // Makes form a borderless child filling container.
    void EmbedPageForm(QWidget* container, Form* form);
    // Reads the settings file into the pages: the one beside the program, or the user's when the
    // program's folder takes no file (LocateSettingsFile); the title names it. A missing file counts
    // as empty; pages are added as needed. Pages of stored companies the file no longer holds are
    // removed; pages added in the window beyond those stay. A file that exists but cannot be read
    // (no permission, a folder, not a plain file) throws UserError and leaves the pages as they were.
    void LoadConfiguration();
    // Writes the settings file of the last load from the pages, atomically, then refills the selector. A
    // failure throws UserError before the selector is touched; the old file stays whole.
    void SaveConfiguration();
    // Asked after OK, before SaveConfiguration: whether the pages may replace the file. When the file
    // changed on disk since the last load or save (another copy of the program saved it, say), the
    // user chooses between reloading it (this window's edits are lost; the window then shows the file
    // and nothing else), keeping this window's version, and going back to the window. False when the
    // window is to be shown again. A file that cannot be read is never replaced: UserError.
    bool MayReplaceFile();
    // Asked first after OK: the UT table must hold real days and amounts, one row per day; it is then
    // put in date order, as the window shows it and the file keeps it. The program's own table, which
    // the page shows when the file has none, is kept as the user's from then on and saved. A row that is
    // wrong throws UserError naming it, and the window is to be shown again.
    void CheckGeneralSettings();
    // Asked after OK, before MayReplaceFile: whether the companies may be saved as they are. When
    // something in them would make an export wrong (a repeated or empty code, an empty RIF, a RIF not
    // in the SENIAT's form) one question lists it all: "Guardar igual", "Volver" (false: the window
    // shows again as it was left) and, when some RIF differs from its SENIAT form only in hyphens,
    // dots, blanks or the letter's case, "Corregir RIF y guardar", which writes those in that form and
    // then asks the same about whatever is still wrong (a code twice, an empty RIF).
    bool MaySaveCompanies();
    // Before an export: reloads the pages when the file changed on disk since the last load or save,
    // so that the RIF exported is the stored one. Not after a failed save, whose values the window
    // keeps for the user. A file that cannot be read throws UserError.
    void ReloadIfChangedOnDisk();
    // Refills the main window's selector with the tab captions, in order, and selects the first.
    void RefreshCompanyList();
    // Appends an empty company page and makes it the active one.
    void AgregarEmpresaClick();
    // Removes the active company page, if there is one.
    void EliminarEmpresaClick();
    // The main window's selector text, as the user left it.
    std::string SelectorText() const;
    // Whether some company's code equals the selector's text exactly.
    bool HasSelectedCompany() const { return SelectedCompanyIndex() >= 0; }
    // The tab sheet of the first company whose caption equals the selector's text exactly, or null.
    QWidget* FindSelectedCompanyPage() const;
    // The text of the selected company's field named exactly name ("nombre", "rif", "codigo", …), as
    // it stands now, saved or not; empty when no company is selected or it has no such field.
    std::string GetCompanyField(const std::string& name) const;
    // The same for a field named by the schema, as the program's own code asks.
    std::string GetCompanyField(CompanyField field) const;
    // The companies as the window holds them now, saved or not.
    const Companies& CompanyList() const { return companies_; }

    // The settings file of the last load; the certificates' lists live beside it.
    const std::string& SettingsFilePath() const { return settingsFile_.path; }

    // Whether the last save failed. The pages then hold values the file does not, and the next
    // opening shows them instead of reloading the file over them.
    bool LastSaveFailed() const { return lastSaveFailed_; }

  private:
    // The settings file as a load or a save found or left it.
    struct FileOnDisk {
        bool readable = true;  // false: it exists but could not be read (error says why)
        bool exists = false;
        std::string bytes;
        int error = 0;
        bool operator==(const FileOnDisk&) const = default;
    };
    FileOnDisk ReadFileOnDisk() const;
    // LoadConfiguration's work; gives the number of companies the file holds.
    int LoadPages();
    // A new company tab at the end, its page not built yet; the active page stays. Gives its index.
    int AppendCompanySheet();
    // The page maker of Empresas: embeds a company form in sheet, the page of tab index, when the
    // page is first needed, showing and then editing record index.
    void BuildCompanyPage(int index, QWidget* sheet);
    // Sets the edits of the built page sheet from record index.
    void ShowRecord(int index, QWidget* sheet);
    // The index of the first company whose caption equals the selector's text exactly, or -1.
    int SelectedCompanyIndex() const;

    TV_Forma_Configurar_Generales* GeneralPage = nullptr;
    bool lastSaveFailed_ = false;
    QString baseTitle_;
    SettingsFileLocation settingsFile_;
    FileOnDisk loaded_;
    // How many companies that file held: the pages up to there are stored companies.
    int loadedCompanies_ = 0;
    // The company data: record i is tab i's company; a built page's edits write into it as they change.
    Companies companies_;
};

extern TV_Configurar* V_Configurar;

// How the configuration window finds the main window's company selector: start-up wires it before
// the windows are created. The function gives null while there is no selector; unset, there is none.
void SetCompanySelector(std::function<QComboBox*()> selector);
