#include "configurar/Companies.h"

#include "configurar/SettingsFile.h"

void Companies::Append() { records_.push_back(std::make_unique<CompanyRecord>()); }

void Companies::Remove(int index) { records_.erase(records_.begin() + index); }

void Companies::Truncate(int count) {
    if (count < Count()) records_.resize(static_cast<std::size_t>(count));
}

std::optional<int> Companies::FindCode(std::string_view code) const {
    for (int i = 0; i < Count(); ++i)
        if (At(i).Get(CompanyField::kCodigo) == code) return i;
    return std::nullopt;
}

int Companies::Load(std::string_view fileBytes) { return LoadConfigurationText(fileBytes, *this); }

std::string Companies::SaveBytes() { return SaveConfigurationBytes(*this); }
