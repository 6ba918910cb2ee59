#include "tests/gui/AnotherCopy.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "configurar/ui/Configurar.h"
#include "platform/Form.h"
#include "platform/Program.h"

int RunAnotherCopy(const std::string& folder) {
    SetProgramPathProvider([folder] { return folder + "/Morvak_Anexo"; });
    CreateProgramWindows();
    if (!V_Principal || !V_Configurar) return 2;
    bool done = false;
    QTimer act;
    act.setInterval(1);
    QObject::connect(&act, &QTimer::timeout, [&] {
        if (done || QApplication::activeModalWidget() != V_Configurar) return;
        done = true;
        V_Configurar->EliminarEmpresa->click();
        V_Configurar->Ok->click();
    });
    // A box left open (a question, an error) would wait for a user forever.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] { std::_Exit(3); });
    act.start();
    failsafe.start(20000);
    V_Principal->Configurar->click();
    const bool saved = done && !V_Configurar->LastSaveFailed();
    DestroyForms();
    return saved ? 0 : 4;
}
