#include <QApplication>

#include "app/Startup.h"
#include "files/FileSystem.h"
#include "platform/Form.h"
#include "platform/Guard.h"

int main(int argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    PrepareApplication(app);
    // A window that cannot even be built ends the program, after its error has been shown.
    if (!RunGuarded(nullptr, CreateProgramWindows)) {
        DestroyForms();
        return 1;
    }
    return RunProgram();
}
