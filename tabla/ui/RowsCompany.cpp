/*
 * Remembers the code and RIF of the company selected when rows came in, and asks before output for
 * those rows is made under another company.
 */
#include "tabla/ui/RowsCompany.h"

#include "configurar/ui/Configurar.h"
#include "fiscal/Rif.h"
#include "platform/Question.h"

void RowsCompany::Arrived(Arrival how) {
    how_ = how;
    code_.clear();
    rif_.clear();
    // With nothing selected code_ stays empty, and ConfirmFor then returns true without asking.
    if (!V_Configurar || !V_Configurar->HasSelectedCompany()) return;
    code_ = V_Configurar->GetCompanyField(CompanyField::kCodigo);
    rif_ = V_Configurar->GetCompanyField(CompanyField::kRif);
}

bool RowsCompany::ConfirmFor(QWidget* parent) {
    if (code_.empty() || !V_Configurar || !V_Configurar->HasSelectedCompany()) return true;
    const std::string code = V_Configurar->GetCompanyField(CompanyField::kCodigo);
    const std::string rif = V_Configurar->GetCompanyField(CompanyField::kRif);
    // The code alone decides; the RIF only serves the question's text.
    if (code == code_) return true;
    auto named = [](const std::string& c, const std::string& r) {
        return c + (r.empty() ? "" : " (RIF " + PrintedRif(r) + ")");
    };
    const std::string text = std::string("Estas filas se ") +
                             (how_ == Arrival::kPasted ? "pegaron" : "abrieron") + " con " + code_ +
                             " seleccionada; ahora está seleccionada " + named(code, rif) +
                             ". Si sigue, lo que se genere llevará los datos de " + code +
                             " con las filas de " + named(code_, rif_) + ".";
    // 0 is the first button, "Generar para"; on another answer the remembered company stays, so
    // the next call asks again.
    if (AskQuestion(parent, text, {"Generar para " + code, "Cancelar"}) != 0) return false;
    code_ = code;
    rif_ = rif;
    return true;
}
