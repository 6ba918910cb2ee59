#include "app/Startup.h"

#include <QApplication>
#include <QIcon>

#include "app/TV_Principal.h"
#include "common/Version.h"
#include "configurar/SettingsLocation.h"
#include "configurar/ui/Configurar.h"
#include "iva/ui/Retenciones_IVA.h"
#include "platform/Form.h"
#include "platform/Program.h"
#include "retenciones/ui/Retenciones_ISLR.h"

namespace {
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

void NameApplication() {
    QCoreApplication::setOrganizationName(Text(kOrganizationName));
    QCoreApplication::setApplicationName(Text(kApplicationName));
    QCoreApplication::setApplicationVersion(Text(kProgramVersion));
}

void PrepareApplication(QApplication& app) {
    RegisterBundledFonts();
    LoadSpanishTranslations(app);
    NameApplication();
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
    CreateForm(V_Retenciones_IVA);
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
