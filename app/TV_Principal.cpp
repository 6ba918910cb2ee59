#include "app/TV_Principal.h"

#include <QAbstractItemModel>
#include <QLabel>

#include "common/Version.h"
#include "configurar/ProgramDir.h"
#include "configurar/ui/Configurar.h"
#include "files/FileSystem.h"
#include "iva/ui/Retenciones_IVA.h"
#include "platform/Guard.h"
#include "platform/Program.h"
#include "retenciones/ui/Retenciones_ISLR.h"

TV_Principal* V_Principal = nullptr;

namespace {
// The presentation page's contact lines: the project's own contact, never a street address or a
// telephone number that may belong to someone else.
QString ContactLines() {
    const QString contact =
        QString::fromUtf8(kProjectContact.data(), static_cast<qsizetype>(kProjectContact.size()));
    const qsizetype open = contact.indexOf(u'<');
    const qsizetype close = contact.lastIndexOf(u'>');
    const QString name = open > 0 ? contact.left(open).trimmed() : contact;
    const QString address = open > 0 && close > open ? contact.mid(open + 1, close - open - 1) : QString();
    return QString::fromUtf8(
               "La guía de uso: «Ayuda», arriba, o F1 en cada ventana.\n\nPara mayor información:\n\n") +
           name + (address.isEmpty() ? "" : "\n" + address);
}
}  // namespace

TV_Principal::TV_Principal() {
    setupUi(this);
    Memo3->setPlainText(ContactLines());
    OnClick(Configurar, this, &TV_Principal::ConfigurarClick);
    OnClick(B_Retenciones_ISLR, this, &TV_Principal::B_Retenciones_ISLRClick);
    OnClick(B_Retenciones_IVA, this, &TV_Principal::B_Retenciones_IVAClick);
    // On a first start there is no company yet: the hint says where to begin, until there is one.
    auto hint = [this] { Sugerencia->setVisible(Empresa->count() == 0); };
    QAbstractItemModel* companies = Empresa->model();
    connect(companies, &QAbstractItemModel::rowsInserted, this, hint);
    connect(companies, &QAbstractItemModel::rowsRemoved, this, hint);
    connect(companies, &QAbstractItemModel::modelReset, this, hint);
}

void TV_Principal::FormCreate() { ProgramDir = ProgramDirOf(ProgramPath(), kPathSeparators); }

// Reloads the stored companies, lets the user edit them, and stores them only on OK. After a failed
// save the window still holds what the user typed, so that is shown again rather than the file.
// A file changed on disk meanwhile is not replaced before the user says so.
void TV_Principal::ConfigurarClick() {
    if (!V_Configurar) return;
    if (!V_Configurar->LastSaveFailed()) V_Configurar->LoadConfiguration();
    for (;;) {
        if (V_Configurar->ShowModal() != ModalResult::Ok) return;
        // A file that cannot be replaced or written is reported, and the window shows again with
        // what the user typed, to try again or to cancel.
        // A UT table with a wrong row is reported first; companies that would make an export wrong
        // are saved only when the user says so.
        if (!RunGuarded(this, [] { V_Configurar->CheckGeneralSettings(); })) continue;
        if (!V_Configurar->MaySaveCompanies()) continue;
        bool replace = false;
        if (!RunGuarded(this, [&replace] { replace = V_Configurar->MayReplaceFile(); }) || !replace) continue;
        if (RunGuarded(this, [] { V_Configurar->SaveConfiguration(); })) return;
    }
}

// The window shows again as it was left: table, period and page.
void TV_Principal::B_Retenciones_ISLRClick() {
    if (V_Retenciones_ISLR) V_Retenciones_ISLR->ShowModal();
}

// The IVA window, likewise, shows again as it was left.
void TV_Principal::B_Retenciones_IVAClick() {
    if (V_Retenciones_IVA) V_Retenciones_IVA->ShowModal();
}
