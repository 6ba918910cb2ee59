/*
 * Looks fields up by exact name in a linear scan, and builds the in-memory pages whose named reads
 * and writes rest on that lookup.
 */
#include "configurar/SettingsPages.h"

#include <stdexcept>

std::optional<int> FindField(const SettingsPage& page, std::string_view name) {
    // With a repeated name the lowest position wins.
    for (int i = 0; i < page.FieldCount(); ++i) {
        if (page.FieldName(i) == name) return i;
    }
    return std::nullopt;
}

std::unique_ptr<MemorySettingsPage> MemorySettingsPage::Company() {
    std::vector<Field> fields;
    // Schema order here becomes the order of the company's lines in the file.
    for (const std::string_view name : kCompanyFieldNames) fields.push_back({std::string(name), true, {}});
    return std::make_unique<MemorySettingsPage>(std::move(fields));
}

std::unique_ptr<MemorySettingsPage> MemorySettingsPage::General() {
    return std::make_unique<MemorySettingsPage>(std::vector<Field>{{std::string(kFieldGeneral), true, {}}});
}

std::string MemorySettingsPage::Text(std::string_view name) const {
    const auto field = FindField(*this, name);
    return field ? fields_[*field].text : std::string();
}

void MemorySettingsPage::SetText(std::string_view name, const std::string& text) {
    const auto field = FindField(*this, name);
    // Reading an unknown name gives empty text, but writing one throws, so the value is not
    // dropped silently.
    if (!field) throw std::out_of_range("no such field: " + std::string(name));
    fields_[*field].text = text;
}
