#include "app/TV_Principal.h"

#include <QDir>
#include <QLabel>

#include "app/ProgramDir.h"
#include "configurar/Configurar.h"
#include "platform/Program.h"

TV_Principal* V_Principal = nullptr;

TV_Principal::TV_Principal() {
    setupUi(this);
    OnClick(Configurar, this, &TV_Principal::ConfigurarClick);
    OnClick(B_Retenciones_ISLR, this, &TV_Principal::B_Retenciones_ISLRClick);
}

void TV_Principal::FormCreate() { ProgramDir = ProgramDirOf(ProgramPath(), QDir::separator().toLatin1()); }

namespace {
// Stands in for a window that is not built yet: an empty window under that window's title.
void ShowPlaceholder(const QString& title) {
    Form placeholder;
    FinishForm(&placeholder);
    placeholder.setWindowTitle(title);
    placeholder.resize(698, 411);
    placeholder.ShowModal();
}
}  // namespace

// Reloads the stored companies, lets the user edit them, and stores them only on OK. After a failed
// save the window still holds what the user typed, so that is shown again rather than the file.
void TV_Principal::ConfigurarClick() {
    if (!V_Configurar) return;
    if (!V_Configurar->LastSaveFailed()) V_Configurar->LoadConfiguration();
    if (V_Configurar->ShowModal() == ModalResult::Ok) V_Configurar->SaveConfiguration();
}

void TV_Principal::B_Retenciones_ISLRClick() {
    ShowPlaceholder(QStringLiteral("Relación Retenciones ISLR -> SENIAT"));
}
