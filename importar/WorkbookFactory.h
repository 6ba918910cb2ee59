/*
 * Receives a workbook from liborcus's import callbacks and routes one sheet's cells into a
 * WithholdingsTable builder. Each appended sheet gets either the real sheet_ or the shared
 * ignored_ sink, and later lookups return that same choice. UseOdsTables has to come before the
 * parse, since append_sheet consults it; Take comes after.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "importar/IgnoredSheet.h"
#include "importar/OrcusInterfaces.h"
#include "importar/References.h"
#include "importar/Sheet.h"
#include "importar/StringPool.h"
#include "importar/Styles.h"
#include "importar/WorkbookSettings.h"
#include "tabla/WithholdingsTable.h"

// What liborcus fills while it reads a workbook: the sheets' names, the chosen sheet's cells, and
// what those need (shared texts, number formats, the date system).
class WorkbookFactory : public ss::iface::import_factory {
  public:
    // strings_, styles_ and settings_ are declared before sheet_, so they are already constructed
    // when passed here; keep that member order.
    WorkbookFactory(WithholdingsTable::Builder& builder, std::string_view wanted, std::string_view file)
        : wanted_(wanted), sheet_(builder, strings_, styles_, settings_, file) {}

    ss::iface::import_global_settings* get_global_settings() override { return &settings_; }
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    ss::iface::import_styles* get_styles() override { return &styles_; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
        return &references_;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
        names.emplace_back(name);
        // With no wanted name the first sheet wins; otherwise the first exact match does, and a
        // later duplicate is ignored. For wanted "B" and sheets A, B, only the second is picked.
        const bool pick = wanted_.empty() ? names.size() == 1 : name == wanted_ && !picked;
        if (pick) {
            picked = true;
            chosen = std::string(name);
            // Tables are matched by position, not name: the third sheet appended takes index 2. A
            // sheet past the end of the list gets none.
            if (ods_ && names.size() <= ods_->size()) sheet_.UseOdsTable(&(*ods_)[names.size() - 1]);
        }
        // Pushed for ignored sheets too, so that sheets_ stays parallel to names.
        sheets_.push_back(pick ? static_cast<ss::iface::import_sheet*>(&sheet_) : &ignored_);
        return sheets_.back();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return sheets_[i];
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        // The sign is tested before the cast, which would turn -1 into a huge index.
        return index >= 0 && static_cast<std::size_t>(index) < sheets_.size() ? sheets_[index] : nullptr;
    }
    void finalize() override { sheet_.Finish(); }
    WithholdingsTable Take(WithholdingsTable::Limits limits) { return sheet_.Take(limits); }
    Styles& styles() { return styles_; }
    // What the .ods file's content says beyond what liborcus reports, table by table.
    void UseOdsTables(const std::vector<OdsTable>* tables) { ods_ = tables; }
    Sheet& sheet() { return sheet_; }

    std::vector<std::string> names;
    std::string chosen;
    bool picked = false;

  private:
    std::string wanted_;
    StringPool strings_;
    Styles styles_;
    WorkbookSettings settings_;
    References references_;
    Sheet sheet_;
    IgnoredSheet ignored_;
    // Non-owning pointers to sheet_ or ignored_ in this same object.
    std::vector<ss::iface::import_sheet*> sheets_;
    // Borrowed from the caller, so the vector must outlive the parse; null when no tables were
    // supplied.
    const std::vector<OdsTable>* ods_ = nullptr;
};
