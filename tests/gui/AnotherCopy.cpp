#include "tests/gui/AnotherCopy.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "configurar/ui/Configurar.h"
#include "platform/Form.h"
#include "platform/Program.h"
#include "platform/Question.h"

int RunAnotherCopy(const std::string& folder) {
    SetProgramPathProvider([folder] { return folder + "/Morvak_Anexo"; });
    CreateProgramWindows();
    if (!V_Principal || !V_Configurar) return 2;
    // The companies the tests store have RIFs like "J1": saving them as typed is what this copy is for.
    SetQuestionAnswerer([](QWidget*, const std::string&, const std::vector<std::string>& buttons) {
        const auto keep = std::find(buttons.begin(), buttons.end(), "Guardar igual");
        return keep != buttons.end() ? static_cast<int>(keep - buttons.begin())
                                     : static_cast<int>(buttons.size()) - 1;
    });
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
