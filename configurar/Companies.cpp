/*
 * Keeps the list of companies, finds what is wrong in their codes and RIFs, and looks companies up
 * in a settings file's bytes. Reading and writing the file's format is left to the functions of
 * SettingsFile.h, which call back into the model through its page methods. FindCompanyProblems
 * yields records by index, which CompanyProblemLines words and WriteRifsInSeniatForm applies, so
 * the list of companies must not change between those calls.
 */
#include "configurar/Companies.h"

#include "configurar/SettingsFile.h"
#include "fiscal/Rif.h"

void Companies::Append() { records_.push_back(std::make_unique<CompanyRecord>()); }

// The index must be from 0 to Count() - 1, as erase does not check it. Later records move down
// one, so indexes held elsewhere, such as those in a CompanyProblem, no longer match.
void Companies::Remove(int index) { records_.erase(records_.begin() + index); }

void Companies::Truncate(int count) {
    // A larger count is ignored, because resize would add null pointers that At would then
    // dereference.
    if (count < Count()) records_.resize(static_cast<std::size_t>(count));
}

std::optional<int> Companies::FindCode(std::string_view code) const {
    for (int i = 0; i < Count(); ++i)
        if (At(i).Get(CompanyField::kCodigo) == code) return i;
    return std::nullopt;
}

int Companies::Load(std::string_view fileBytes) { return LoadConfigurationText(fileBytes, *this); }

std::string Companies::SaveBytes() { return SaveConfigurationBytes(*this); }

void Companies::LoadGeneralLines(const SettingsList& list) { settings_ = ReadGeneralSettings(list); }

void Companies::SaveGeneralLines(SettingsList& list) const { AppendGeneralSettingsLines(list, settings_); }

std::vector<CompanyProblem> FindCompanyProblems(const Companies& companies) {
    using Kind = CompanyProblem::Kind;
    std::vector<CompanyProblem> problems;
    for (int i = 0; i < companies.Count(); ++i) {
        const std::string& code = companies.At(i).Get(CompanyField::kCodigo);
        const std::string& rif = companies.At(i).Get(CompanyField::kRif);
        // The search in the next branch always finds something, at the latest record i itself, so
        // its result is dereferenced unchecked. With codes A, B, A, record 2 finds index 0 and is
        // reported as repeated, while record 0 finds itself and is not.
        if (code.empty()) {
            problems.push_back({Kind::kEmptyCode, i, -1, {}});
        } else if (const int first = *companies.FindCode(code); first != i) {
            problems.push_back({Kind::kRepeatedCode, i, first, {}});
        }
        if (rif.empty()) {
            problems.push_back({Kind::kEmptyRif, i, -1, {}});
        } else if (!IsRifText(rif)) {
            problems.push_back({Kind::kRifForm, i, -1, CorrectedRif(rif).value_or(std::string())});
        }
    }
    return problems;
}

namespace {
std::string CompanyName(const Companies& companies, int index) {
    const std::string& code = companies.At(index).Get(CompanyField::kCodigo);
    std::string name = "Empresa " + std::to_string(index + 1);
    return code.empty() ? name : name + " (código \"" + code + "\")";
}
}  // namespace

std::string CompanyProblemLines(const Companies& companies, const std::vector<CompanyProblem>& problems) {
    using Kind = CompanyProblem::Kind;
    std::string lines;
    for (const CompanyProblem& p : problems) {
        lines += "• " + CompanyName(companies, p.index) + ": ";
        const std::string& rif = companies.At(p.index).Get(CompanyField::kRif);
        switch (p.kind) {
            case Kind::kEmptyCode:
                lines += "no tiene código; no se podrá elegir en \"Empresa\".";
                break;
            case Kind::kRepeatedCode:
                // Indexes count from 0 and the user's companies from 1, as in CompanyName.
                lines += "la empresa " + std::to_string(p.firstWithCode + 1) +
                         " tiene el mismo código; al elegirlo se toma siempre aquella, nunca esta.";
                break;
            case Kind::kEmptyRif:
                lines += "no tiene RIF; el archivo para el SENIAT saldría sin RIF del agente.";
                break;
            case Kind::kRifForm:
                lines += "el RIF \"" + rif +
                         "\" no tiene la forma del SENIAT (una letra V, E, J, P o G y 9 dígitos)";
                lines += p.rifInSeniatForm.empty() ? "." : "; se puede escribir " + p.rifInSeniatForm + ".";
                break;
        }
        lines += "\n";
    }
    return lines;
}

int WriteRifsInSeniatForm(Companies& companies, const std::vector<CompanyProblem>& problems) {
    int written = 0;
    for (const CompanyProblem& p : problems) {
        // A RIF without a known SENIAT form is left as the user wrote it and is not counted.
        if (p.kind != CompanyProblem::Kind::kRifForm || p.rifInSeniatForm.empty()) continue;
        companies.At(p.index).Set(CompanyField::kRif, p.rifInSeniatForm);
        ++written;
    }
    return written;
}

std::optional<std::string> FindCompanyRif(std::string_view fileBytes, std::string_view code) {
    // Load keeps whatever records a model already has, so a fresh one is used to see only the
    // file's companies.
    Companies companies;
    companies.Load(fileBytes);
    const auto index = companies.FindCode(code);
    if (!index) return std::nullopt;
    return companies.At(*index).Get(CompanyField::kRif);
}

Party AgentFromSettings(std::string_view settings_bytes, std::string_view rif) {
    Party agent;
    agent.rif = PlainRif(rif);
    Companies companies;
    companies.Load(settings_bytes);
    for (int i = 0; i < companies.Count(); ++i) {
        const CompanyRecord& company = companies.At(i);
        // Both sides are compared in plain form, so the way either RIF was written does not
        // matter. The first match wins, even if a later company has the same RIF.
        if (PlainRif(company.Get(CompanyField::kRif)) != agent.rif) continue;
        agent.name = company.Get(CompanyField::kNombre);
        agent.address = company.Get(CompanyField::kDireccion);
        agent.phone = company.Get(CompanyField::kTelefono);
        break;
    }
    return agent;
}
