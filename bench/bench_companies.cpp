// morvak-bench-companies [EMPRESAS ...]: times start-up and the button "Configurar" with a settings
// file of many companies (1,000, 4,000 and 10,000 unless told), each count in a fresh process, as the
// program runs them: the windows created (the settings file loaded into one tab per company), the main
// window shown and drawn; then "Configurar" clicked, the configuration window shown and drawn, and
// closed with OK, which saves the file again. Offscreen unless QT_QPA_PLATFORM says otherwise.
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "configurar/ProgramDir.h"
#include "configurar/SettingsFile.h"
#include "configurar/ui/Configurar.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"
#include "platform/Program.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads the kernel's VmHWM line, the highest resident memory this process has reached. The mark
// never falls by itself, so a figure per company count needs a process per count. Returns -1 when
// the line is not found.
double PeakMB() {
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        // Skips the rest of the line, so the next word read is again a line's first.
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// RunOne compares the saved file with these bytes, so keys, order and CR LF must be just what the
// save writes. Company 12 gets the RIF J300000012.
std::string Companies(long count) {
    std::string bytes = "generales_General=\r\n";
    for (long i = 0; i < count; ++i) {
        const std::string prefix = CompanyPrefix(static_cast<int>(i));
        bytes += prefix + "_nombre=Distribuidora Ejemplo " + std::to_string(i) + ", C.A.\r\n";
        bytes += prefix + "_rif=J" + std::to_string(300000000 + i) + "\r\n";
        bytes += prefix + "_codigo=E" + std::to_string(i) + "\r\n";
    }
    return bytes;
}

int RunOne(int argc, char** argv, long count, const std::string& folder) {
    // Must precede QApplication, which picks its platform plugin when built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string settings = Companies(count);
    std::ofstream(folder + "/Morvak_Anexo.ini", std::ios::binary) << settings;
    const std::string program = folder + "/Morvak_Anexo";
    // The main window's FormCreate takes ProgramDir from this path, so it is set before the
    // windows are created.
    SetProgramPathProvider([program] { return program; });

    auto start = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    PrepareApplication(app);
    QStringList errors;
    // Collects errors instead of showing a box, which would wait for a click nobody makes.
    SetErrorBoxShower([&](QWidget*, const QString&, const QString& text) { errors << text; });
    CreateProgramWindows();
    V_Principal->show();
    QApplication::processEvents();
    V_Principal->repaint();
    const double startS = Seconds(start);
    if (V_Configurar->Empresas->count() != count) errors << QStringLiteral("faltan empresas");

    // "Configurar": reload, show, drawn; then OK, which saves.
    double shownS = -1;
    // Queued before the click because click() returns only once the modal window closes: the
    // window's own event loop runs this. It captures start by reference and so measures from the
    // value set just below.
    QTimer::singleShot(0, [&] {
        V_Configurar->repaint();
        shownS = Seconds(start);
        V_Configurar->Ok->click();
    });
    start = std::chrono::steady_clock::now();
    V_Principal->Configurar->click();
    const double totalS = Seconds(start);
    std::ifstream saved(folder + "/Morvak_Anexo.ini", std::ios::binary);
    const std::string again((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    // Loading and saving unchanged data must give back the same bytes.
    if (again != settings) errors << QStringLiteral("el archivo guardado no es el leído");

    for (const QString& e : errors) std::fprintf(stderr, "error: %s\n", e.toUtf8().constData());
    std::printf("%9ld %8.1f %9.3f %12.3f %12.3f %8.1f\n", count, settings.size() / 1048576.0, startS, shownS,
                totalS, PeakMB());
    std::fflush(stdout);
    // The shower refers to the local errors, so it goes before they do.
    SetErrorBoxShower(nullptr);
    DestroyForms();
    return errors.isEmpty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The child's branch. Qt is told of one argument, so it sees only the program name.
    if (argc == 4 && std::string(argv[1]) == "--una") return RunOne(1, argv, std::atol(argv[2]), argv[3]);
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
    if (counts.empty()) counts = {1000, 4000, 10000};
    std::printf(" empresas  arch.MB  inicio s  Configurar s  con OK s    pico MB\n");
    // Flushed now, or with output to a pipe the heading would come after the children's rows.
    std::fflush(stdout);
    int failures = 0;
    for (long n : counts) {
        char folder[] = "/tmp/morvak-bench-companies-XXXXXX";
        if (!mkdtemp(folder)) return 1;
        const std::string command =
            std::string("\"") + argv[0] + "\" --una " + std::to_string(n) + " " + folder;
        // Adds one per failed child, whatever its exit status.
        failures += std::system(command.c_str()) != 0;
        // rmdir removes only an empty folder, so the settings file goes first.
        std::remove((std::string(folder) + "/Morvak_Anexo.ini").c_str());
        rmdir(folder);
    }
    return failures == 0 ? 0 : 1;
}
