#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// A company's fields as the settings file stores them: the enumerator code names a field by, and
// the name the file's keys carry ("empresa000_rif"), in file order. The order is part of the file
// format: a saved company writes its fields in this order. A new field is one more line at the end,
// and nothing else in the file's code changes; the configuration window shows a field whose page
// form has an edit of the same name.
#define MORVAK_COMPANY_FIELDS(FIELD) \
    FIELD(kNombre, "nombre")         \
    FIELD(kRif, "rif")               \
    FIELD(kCodigo, "codigo")         \
    FIELD(kDireccion, "direccion")   \
    FIELD(kTelefono, "telefono")

enum class CompanyField : std::uint8_t {
#define MORVAK_COMPANY_FIELD_ENUMERATOR(id, name) id,
    MORVAK_COMPANY_FIELDS(MORVAK_COMPANY_FIELD_ENUMERATOR)
#undef MORVAK_COMPANY_FIELD_ENUMERATOR
};

inline constexpr std::array kCompanyFieldNames = {
#define MORVAK_COMPANY_FIELD_NAME(id, name) std::string_view(name),
    MORVAK_COMPANY_FIELDS(MORVAK_COMPANY_FIELD_NAME)
#undef MORVAK_COMPANY_FIELD_NAME
};
inline constexpr int kCompanyFieldCount = static_cast<int>(kCompanyFieldNames.size());

// Every field, in file order.
inline constexpr std::array<CompanyField, kCompanyFieldCount> kCompanyFields = [] {
    std::array<CompanyField, kCompanyFieldCount> fields{};
    for (int i = 0; i < kCompanyFieldCount; ++i)
        fields[static_cast<std::size_t>(i)] = static_cast<CompanyField>(i);
    return fields;
}();

constexpr std::string_view NameOf(CompanyField field) {
    return kCompanyFieldNames[static_cast<std::size_t>(field)];
}

// The field with exactly this name (letter case counts, as the configuration window's lookup does).
constexpr std::optional<CompanyField> CompanyFieldNamed(std::string_view name) {
    for (int i = 0; i < kCompanyFieldCount; ++i)
        if (kCompanyFieldNames[static_cast<std::size_t>(i)] == name) return static_cast<CompanyField>(i);
    return std::nullopt;
}
