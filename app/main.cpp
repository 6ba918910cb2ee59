#include <QApplication>
#include <csignal>

#include "app/Startup.h"
#include "platform/Form.h"
#include "platform/Guard.h"

int main(int argc, char** argv) {
    // A file-size limit makes a save fail with its message (EFBIG) instead of ending the program unseen.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    PrepareApplication(app);
    // A window that cannot even be built ends the program, after its error has been shown.
    if (!RunGuarded(nullptr, CreateProgramWindows)) {
        DestroyForms();
        return 1;
    }
    return RunProgram();
}
