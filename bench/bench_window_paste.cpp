// morvak-bench-window [FILAS ...]: times the withholdings window's paste (clipboard text set, click,
// grid redrawn, rows reviewed) and its export (the review dialog, answered "Guardar así", then the file), for
// 100 thousand and 1 million rows of 7 columns unless told, each in a fresh process, with the clipboard
// filled two ways: through Qt's own clipboard (which keeps the text as UTF-16, as when this program copied
// it) and through the clipboard seam (the UTF-8 bytes, as another program's text arrives). Peak memory is the
// kernel's high-water mark, reset just before the step measured. With --sistema the text is taken from the
// system's clipboard as it stands: put the same rows there first (morvak-bench-generate FILAS f; xclip
// -selection clipboard < f) and run under a real display (QT_QPA_PLATFORM=xcb), one count at a time.
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/WithholdingRows.h"
#include "platform/Clipboard.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"
#include "platform/SaveDialog.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tabla/ui/TV_Revision.h"

namespace {

double StatusMB(const char* key) {  // VmRSS or VmHWM of this process, in MB
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == std::string(key) + ":") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

enum class Source { Seam, Qt, System };

int RunOne(int argc, char** argv, long rows, Source source, const std::string& folder) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList errors;
    SetErrorBoxShower([&](QWidget*, const QString&, const QString& text) { errors << text; });
    CreateForm(V_Retenciones_ISLR);
    TV_Retenciones_ISLR* w = V_Retenciones_ISLR;
    w->resize(698, 411);
    w->show();
    QApplication::processEvents();
    const double idle = StatusMB("VmRSS");

    std::string text = WithholdingRows::kHeader;
    text.reserve(static_cast<std::size_t>(rows) * 62 + 128);
    WithholdingRows generator;
    for (long i = 0; i < rows; ++i) generator.AppendRow(text);
    const double textMB = static_cast<double>(text.size()) / (1 << 20);
    if (source == Source::System) {
        std::string().swap(text);  // already on the system's clipboard, put there by another program
    } else if (source == Source::Qt) {
        QGuiApplication::clipboard()->setText(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        std::string().swap(text);
    } else {
        auto held = std::make_shared<std::string>(std::move(text));
        SetClipboardTextProvider([held] { return std::move(*held); });
    }
    malloc_trim(0);
    const double before = StatusMB("VmRSS");

    // Reading the clipboard alone, once, to tell it from the paste's own work.
    auto start = std::chrono::steady_clock::now();
    const double readS = source == Source::Seam ? 0.0 : (static_cast<void>(ClipboardText()), Seconds(start));
    malloc_trim(0);

    ResetPeak();
    start = std::chrono::steady_clock::now();
    w->PegarDatos->click();
    QApplication::processEvents();
    w->Grid->viewport()->repaint();
    const double pasteS = Seconds(start);
    const double pastePeak = StatusMB("VmHWM");
    if (w->Grid->model()->rowCount() != rows + 1) errors << QStringLiteral("filas pegadas de menos");

    const std::string target = folder + "/RETENCIONES_SENIAT.XML";
    SetSaveDialogAnswerer(
        [&](QWidget*, const SaveDialogSettings&) { return std::optional<std::string>(target); });
    std::remove(target.c_str());
    // Every generated row has a finding (a control number with its series prefix), so the review
    // dialog comes up: timed from the click to the dialog drawn, then answered "Guardar así".
    double dialogS = -1;
    SetReviewDialogAnswerer([&](TV_Revision& dialog) {
        dialog.show();
        QApplication::processEvents();
        dialog.repaint();
        dialogS = Seconds(start);
        dialog.Guardar->click();
    });
    ResetPeak();
    start = std::chrono::steady_clock::now();
    w->GenerarArchivo->click();
    const double exportS = Seconds(start);
    const double exportPeak = StatusMB("VmHWM");
    std::ifstream written(target, std::ios::binary | std::ios::ate);
    const double outMB = static_cast<double>(written.tellg()) / (1 << 20);
    std::remove(target.c_str());

    for (const QString& e : errors) std::fprintf(stderr, "error: %s\n", e.toUtf8().constData());
    std::printf("%8ld  %-7s %7.1f %7.1f %8.1f %8.3f %8.3f %8.1f %8.1f %8.3f %8.3f %8.1f %8.1f\n", rows,
                source == Source::Qt     ? "Qt"
                : source == Source::Seam ? "costura"
                                         : "sistema",
                textMB, idle, before, readS, pasteS, pastePeak, idle + 3 * textMB, dialogS, exportS,
                exportPeak, outMB);
    std::fflush(stdout);
    SetSaveDialogAnswerer(nullptr);
    SetReviewDialogAnswerer(nullptr);
    SetClipboardTextProvider(nullptr);
    DestroyForms();
    return errors.isEmpty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--una") {
        const std::string mode = argv[3];
        const Source source = mode == "qt" ? Source::Qt : mode == "sistema" ? Source::System : Source::Seam;
        return RunOne(1, argv, std::atol(argv[2]), source, argv[4]);
    }
    std::vector<long> counts;
    std::vector<const char*> modes = {"costura", "qt"};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sistema") {
            modes = {"sistema"};
        } else {
            counts.push_back(std::atol(argv[i]));
        }
    }
    if (counts.empty()) counts = {100000, 1000000};
    char folder[] = "/tmp/morvak-bench-window-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::printf(
        "   filas  portap.  entr.MB idle MB antes MB   leer s  pegar s  pico MB  meta MB revis. s export s  "
        "pico MB  "
        "sal.MB\n");
    std::fflush(stdout);
    int failures = 0;
    for (long n : counts) {
        for (const char* mode : modes) {
            const std::string command =
                std::string("\"") + argv[0] + "\" --una " + std::to_string(n) + " " + mode + " " + folder;
            failures += std::system(command.c_str()) != 0;
        }
    }
    rmdir(folder);
    return failures == 0 ? 0 : 1;
}
