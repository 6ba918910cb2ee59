#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configurar/CompanySchema.h"
#include "configurar/GeneralSettings.h"
#include "configurar/SettingsPages.h"
#include "fiscal/Party.h"

// The companies and the general value the settings file keeps: the one model both programs load the
// file into and save it from. The configuration window's pages show and edit its records; the
// company selected on the main window, the export's RIF, the certificates' agent and the command
// line's --empresa are read from it. Every text is UTF-8.

// One company: a text per field of the schema (CompanySchema.h). As a settings page its fields are
// the schema's, in its order, all of them edits.
class CompanyRecord : public SettingsPage {
  public:
    const std::string& Get(CompanyField field) const { return values_[static_cast<std::size_t>(field)]; }
    void Set(CompanyField field, std::string text) {
        values_[static_cast<std::size_t>(field)] = std::move(text);
    }

    int FieldCount() const override { return kCompanyFieldCount; }
    std::string FieldName(int field) const override { return std::string(kCompanyFieldNames.at(field)); }
    bool FieldIsEdit(int) const override { return true; }
    std::string FieldText(int field) const override { return values_.at(static_cast<std::size_t>(field)); }
    void SetFieldText(int field, const std::string& text) override {
        values_.at(static_cast<std::size_t>(field)) = text;
    }
    // The caption is the window's: the record keeps the code itself.
    void SetCaption(const std::string&) override {}

  private:
    std::array<std::string, kCompanyFieldCount> values_;
};

// The records in file order, and the general value. As settings pages: the general-settings page
// and one company page per record.
class Companies : public SettingsPages {
  public:
    Companies() : general_(MemorySettingsPage::General()) {}

    int Count() const { return static_cast<int>(records_.size()); }
    CompanyRecord& At(int index) { return *records_.at(static_cast<std::size_t>(index)); }
    const CompanyRecord& At(int index) const { return *records_.at(static_cast<std::size_t>(index)); }
    // An empty record at the end.
    void Append();
    void Remove(int index);
    // Keeps the first count records.
    void Truncate(int count);
    // The index of the first company whose code equals code exactly, or nothing.
    std::optional<int> FindCode(std::string_view code) const;

    std::string General() const { return general_->Text(kFieldGeneral); }
    void SetGeneral(const std::string& text) { general_->SetText(kFieldGeneral, text); }
    // The UT table and the sustraendo as the general page edits them; a load replaces them.
    GeneralSettings& Settings() { return settings_; }
    const GeneralSettings& Settings() const { return settings_; }

    // Reads a settings file's bytes (LoadConfigurationText): records are added as needed and never
    // removed; those at and after the first index the file lacks keep what they hold. Gives the
    // number of companies the file holds.
    int Load(std::string_view fileBytes);
    // The settings file's bytes for the model (SaveConfigurationBytes); throws UserError as it does.
    std::string SaveBytes();

    // The settings pages' view of the model, for the file's load and save.
    SettingsPage& GeneralPage() override { return *general_; }
    int CompanyCount() const override { return Count(); }
    CompanyRecord& CompanyPage(int index) override { return At(index); }
    void AppendCompanyPage() override { Append(); }
    void LoadGeneralLines(const SettingsList& list) override;
    void SaveGeneralLines(SettingsList& list) const override;

  private:
    std::unique_ptr<MemorySettingsPage> general_;
    GeneralSettings settings_;
    // Records live on their own, so references to them stay valid while more are appended.
    std::vector<std::unique_ptr<CompanyRecord>> records_;
};

// What in the companies as they stand would make an export wrong, found before they are saved.
struct CompanyProblem {
    enum class Kind {
        kEmptyCode,     // no code: the selector cannot name it
        kRepeatedCode,  // an earlier company has its code: the selector always finds that one
        kEmptyRif,
        kRifForm,  // not a letter V, E, J, P, G and 9 digits, as the SENIAT writes it
    };
    Kind kind;
    int index;               // the record
    int firstWithCode = -1;  // kRepeatedCode: the earlier record holding the code
    // kRifForm: the RIF as the SENIAT writes it when only hyphens, dots, blanks or the letter's case
    // differ ("j-30855483-9" gives "J308554839"); empty when it cannot be told.
    std::string rifInSeniatForm;
    bool operator==(const CompanyProblem&) const = default;
};
// The problems of every record, record by record, in the order of the kinds above.
std::vector<CompanyProblem> FindCompanyProblems(const Companies& companies);
// One line per problem, in Spanish, naming the company by its position and code.
std::string CompanyProblemLines(const Companies& companies, const std::vector<CompanyProblem>& problems);
// Writes each RIF that has a SENIAT form in problems in that form; gives how many were written.
int WriteRifsInSeniatForm(Companies& companies, const std::vector<CompanyProblem>& problems);

// Lookups in a settings file's bytes, for the command line, which reads no pages.
// The RIF of the first stored company whose code equals code exactly, if there is one.
std::optional<std::string> FindCompanyRif(std::string_view fileBytes, std::string_view code);
// The agent's data from the company with this RIF (any form). Nothing found: the RIF alone.
Party AgentFromSettings(std::string_view settings_bytes, std::string_view rif);
