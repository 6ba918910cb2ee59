#include "app/Startup.h"

#include <QApplication>
#include <QIcon>

#include "app/TV_Principal.h"
#include "common/Version.h"
#include "configurar/Configurar.h"
#include "platform/Form.h"
#include "platform/Program.h"
#include "retenciones/Retenciones_ISLR.h"

void PrepareApplication(QApplication& app) {
    LoadSpanishTranslations(app);
    QCoreApplication::setApplicationVersion(
        QString::fromUtf8(kProgramVersion.data(), kProgramVersion.size()));
    app.setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    // Desktops match the windows to the installed menu entry (and its icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("morvak-anexo"));
    // Closing the main window ends the program, whatever other windows exist (hidden).
    app.setQuitOnLastWindowClosed(false);
}

void CreateProgramWindows() {
    // The configuration window fills and reads the main window's selector from its own creation on.
    SetCompanySelector([] { return V_Principal ? V_Principal->Empresa : nullptr; });
    CreateForm(V_Principal);
    CreateForm(V_Configurar);
    CreateForm(V_Retenciones_ISLR);
}

int RunProgram() {
    Form* main = MainForm();
    if (!main) return 1;
    QObject::connect(main, &QDialog::finished, qApp, &QCoreApplication::quit);
    main->show();
    const int code = QApplication::exec();
    DestroyForms();
    return code;
}
