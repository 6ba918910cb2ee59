/*
 * Builds the text from the configuration window's current state at each call and keeps nothing, so
 * a caller must ask again after the selection changes.
 */
#include "tabla/ui/CompanyLine.h"

#include "configurar/ui/Configurar.h"

QString SelectedCompanyLine() {
    QString line;
    if (!V_Configurar) {
        line.clear();
    } else if (V_Configurar->HasSelectedCompany()) {
        // One arg call fills all three places in a single pass, so a name containing %3 stays as
        // written.
        line = QString::fromUtf8("Empresa: %1 · %2 · RIF %3")
                   .arg(QString::fromStdString(V_Configurar->GetCompanyField(CompanyField::kCodigo)),
                        QString::fromStdString(V_Configurar->GetCompanyField(CompanyField::kNombre)),
                        QString::fromStdString(V_Configurar->GetCompanyField(CompanyField::kRif)));
    } else if (const std::string text = V_Configurar->SelectorText(); text.empty()) {
        line = QString::fromUtf8(
            "Ninguna empresa elegida: agréguela con «Configurar» en la ventana principal; sin ella el "
            "archivo "
            "no lleva el RIF del agente.");
    } else {
        // The text declared in the condition above is still in scope here, and not empty.
        line = QString::fromUtf8("Ninguna empresa tiene el código «%1»: elija una en la ventana principal.")
                   .arg(QString::fromStdString(text));
    }
    return line;
}
