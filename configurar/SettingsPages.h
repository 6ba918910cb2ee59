#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configurar/CompanySchema.h"

class SettingsList;

// The pages that hold the settings between a load and a save. The configuration window implements
// them over its widgets; MemorySettingsPages holds them in plain memory for tests and the
// command-line program. Every text is UTF-8.

// One page: an ordered list of fields. The order of the fields is the order of the page's lines in
// the settings file, and their names are the second half of the keys.
class SettingsPage {
  public:
    virtual ~SettingsPage() = default;

    virtual int FieldCount() const = 0;
    virtual std::string FieldName(int field) const = 0;
    // Only an edit holds text; any other field saves as empty and is left alone by a load.
    virtual bool FieldIsEdit(int field) const = 0;
    virtual std::string FieldText(int field) const = 0;
    virtual void SetFieldText(int field, const std::string& text) = 0;
    // The text on the company's tab; loading sets it from the code.
    virtual void SetCaption(const std::string& caption) = 0;
};

// The general-settings page and the ordered company pages. A page's index is its position.
class SettingsPages {
  public:
    virtual ~SettingsPages() = default;

    virtual SettingsPage& GeneralPage() = 0;
    virtual int CompanyCount() const = 0;
    virtual SettingsPage& CompanyPage(int index) = 0;
    // Adds one new, empty company page at the end.
    virtual void AppendCompanyPage() = 0;

    // General settings beyond the general page's fields (the UT table, the sustraendo): pages that
    // keep them read them from a load's lines and add their lines after the general page's at a save,
    // where they may throw UserError before anything is written. Plain pages keep none.
    virtual void LoadGeneralLines(const SettingsList&) {}
    virtual void SaveGeneralLines(SettingsList&) const {}
};

// Field names: a company's from its schema (CompanySchema.h), and the general-settings page's one.
inline constexpr std::string_view kFieldNombre = NameOf(CompanyField::kNombre);
inline constexpr std::string_view kFieldRif = NameOf(CompanyField::kRif);
inline constexpr std::string_view kFieldCodigo = NameOf(CompanyField::kCodigo);
inline constexpr std::string_view kFieldDireccion = NameOf(CompanyField::kDireccion);
inline constexpr std::string_view kFieldTelefono = NameOf(CompanyField::kTelefono);
inline constexpr std::string_view kFieldGeneral = "General";

// The position of the field with exactly this name (letter case counts), if the page has one.
std::optional<int> FindField(const SettingsPage& page, std::string_view name);

class MemorySettingsPage : public SettingsPage {
  public:
    struct Field {
        std::string name;
        bool isEdit = true;
        std::string text;
    };

    explicit MemorySettingsPage(std::vector<Field> fields) : fields_(std::move(fields)) {}
    // The fields of a company page: the company schema's, in its order.
    static std::unique_ptr<MemorySettingsPage> Company();
    // General: the one field of the general-settings page.
    static std::unique_ptr<MemorySettingsPage> General();

    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    std::string FieldName(int field) const override { return fields_.at(field).name; }
    bool FieldIsEdit(int field) const override { return fields_.at(field).isEdit; }
    std::string FieldText(int field) const override { return fields_.at(field).text; }
    void SetFieldText(int field, const std::string& text) override { fields_.at(field).text = text; }
    void SetCaption(const std::string& caption) override { caption_ = caption; }

    const std::string& Caption() const { return caption_; }
    // The text of the named field; empty when the page has no such field.
    std::string Text(std::string_view name) const;
    // Sets the named field, which must exist.
    void SetText(std::string_view name, const std::string& text);

  private:
    std::vector<Field> fields_;
    std::string caption_;
};

class MemorySettingsPages : public SettingsPages {
  public:
    MemorySettingsPages() : general_(MemorySettingsPage::General()) {}

    MemorySettingsPage& GeneralPage() override { return *general_; }
    int CompanyCount() const override { return static_cast<int>(companies_.size()); }
    MemorySettingsPage& CompanyPage(int index) override { return *companies_.at(index); }
    // Pages live on their own, so references to them stay valid while more are appended.
    void AppendCompanyPage() override { companies_.push_back(MemorySettingsPage::Company()); }

  private:
    std::unique_ptr<MemorySettingsPage> general_;
    std::vector<std::unique_ptr<MemorySettingsPage>> companies_;
};
