#include "app/TV_Principal.h"

#include <QLabel>

#include "configurar/ProgramDir.h"
#include "configurar/ui/Configurar.h"
#include "files/FileSystem.h"
#include "iva/ui/Retenciones_IVA.h"
#include "platform/Program.h"
#include "retenciones/ui/Retenciones_ISLR.h"

TV_Principal* V_Principal = nullptr;

TV_Principal::TV_Principal() {
    setupUi(this);
    OnClick(Configurar, this, &TV_Principal::ConfigurarClick);
    OnClick(B_Retenciones_ISLR, this, &TV_Principal::B_Retenciones_ISLRClick);
    OnClick(B_Retenciones_IVA, this, &TV_Principal::B_Retenciones_IVAClick);
}

void TV_Principal::FormCreate() { ProgramDir = ProgramDirOf(ProgramPath(), kPathSeparators); }

// Reloads the stored companies, lets the user edit them, and stores them only on OK. After a failed
// save the window still holds what the user typed, so that is shown again rather than the file.
// A file changed on disk meanwhile is not replaced before the user says so.
void TV_Principal::ConfigurarClick() {
    if (!V_Configurar) return;
    if (!V_Configurar->LastSaveFailed()) V_Configurar->LoadConfiguration();
    do {
        if (V_Configurar->ShowModal() != ModalResult::Ok) return;
    } while (!V_Configurar->MayReplaceFile());
    V_Configurar->SaveConfiguration();
}

// The window shows again as it was left: table, period and page.
void TV_Principal::B_Retenciones_ISLRClick() {
    if (V_Retenciones_ISLR) V_Retenciones_ISLR->ShowModal();
}

// The IVA window, likewise, shows again as it was left.
void TV_Principal::B_Retenciones_IVAClick() {
    if (V_Retenciones_IVA) V_Retenciones_IVA->ShowModal();
}
