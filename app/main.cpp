#include <QApplication>

#include "app/Startup.h"
#include "files/FileSystem.h"
#include "platform/Form.h"
#include "platform/Guard.h"
#include "platform/Guide.h"

int main(int argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    PrepareApplication(app);
    // The menu's "Guía de Morvak Anexo": the guide alone, until its window closes.
    if (QCoreApplication::arguments().contains(QStringLiteral("--ayuda"))) {
        app.setQuitOnLastWindowClosed(true);
        ShowGuide(nullptr, QString());
        return QApplication::exec();
    }
    // A window that cannot even be built ends the program, after its error has been shown.
    if (!RunGuarded(nullptr, CreateProgramWindows)) {
        DestroyForms();
        return 1;
    }
    return RunProgram();
}
