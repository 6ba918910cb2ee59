// morvak-screenshots: starts the desktop program as main() does, from the folder this file was
// copied to (so the settings file beside it is read), clicks through every window with the data
// the script prepared, and saves a picture of each into the folder given. Run by
// scripts/screenshots under a virtual display; not installed.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/Startup.h"
#include "app/TV_Principal.h"
#include "configurar/ui/Configurar.h"
#include "iva/ui/Retenciones_IVA.h"
#include "platform/Form.h"
#include "platform/Guard.h"
#include "retenciones/ui/Retenciones_ISLR.h"
#include "tabla/ui/TV_Revision.h"

namespace {

QString g_out;

// The window as the screen shows it, with the frame the window manager drew around it.
void Shoot(QWidget* window, const QString& name) {
    // A window the window manager is still placing can give a picture of nothing: try again a little.
    QPixmap shot;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QApplication::processEvents();
        const QRect frame = window->frameGeometry();
        shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (shot.width() >= window->width() && shot.height() >= window->height()) break;
        QThread::msleep(100);
    }
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    // A picture smaller than the window fails the run: the script then keeps the old pictures.
    if (shot.width() < window->width() || shot.height() < window->height() || !shot.save(path)) {
        std::fprintf(stderr, "No se pudo guardar %s\n", qPrintable(path));
        QCoreApplication::exit(1);
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// One step of the walk: it waits until ready() holds (the window it needs is up), then acts.
struct Step {
    const char* what;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Clicks later, from the event loop: a click that opens a modal window returns only when the window
// closes, and the walk must go on meanwhile.
void ClickLater(QAbstractButton* button) {
    QTimer::singleShot(0, button, [button] { button->click(); });
}

// Shown, framed by the window manager and painted on the screen.
bool Exposed(QWidget* window) {
    // A message box is laid out after it is shown: wait for its real size too.
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed() &&
           window->width() > 50 && window->height() > 50 && window->frameGeometry() != window->geometry();
}
bool ModalIs(QWidget* window) { return QApplication::activeModalWidget() == window && Exposed(window); }
template <class T>
T* ModalOf() {
    T* window = dynamic_cast<T*>(QApplication::activeModalWidget());
    return window && Exposed(window) ? window : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "Uso: morvak-screenshots CARPETA_DE_SALIDA ARCHIVO_CON_ERROR HOJA_DE_IVA\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QFile bad(QString::fromLocal8Bit(argv[2]));
    if (!bad.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "No se pudo leer %s\n", argv[2]);
        return 2;
    }
    const QString badText = QString::fromUtf8(bad.readAll());
    QFile ivaSheet(QString::fromLocal8Bit(argv[3]));
    if (!ivaSheet.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "No se pudo leer %s\n", argv[3]);
        return 2;
    }
    const QString ivaText = QString::fromUtf8(ivaSheet.readAll());

    PrepareApplication(app);
    if (!RunGuarded(nullptr, CreateProgramWindows)) return 1;
    Form* main = MainForm();
    main->show();

    TV_Retenciones_ISLR* w = V_Retenciones_ISLR;
    TV_Retenciones_IVA* iva = V_Retenciones_IVA;
    std::vector<Step> steps = {
        {"ventana principal", [main] { return Exposed(main); },
         [main] {
             V_Principal->Empresa->setCurrentIndex(0);
             Shoot(main, "principal");
             ClickLater(V_Principal->Configurar);
         }},
        {"configuración", [] { return ModalIs(V_Configurar); },
         [] {
             // The first company, whose address and telephone are filled in.
             V_Configurar->Empresas->setCurrentIndex(0);
             QApplication::processEvents();
             Shoot(V_Configurar, "configurar");
             V_Configurar->Cancelar->click();
         }},
        {"vuelta a la principal", [] { return !V_Configurar->isVisible(); },
         [] { ClickLater(V_Principal->B_Retenciones_ISLR); }},
        {"retenciones, pegado", [w] { return ModalIs(w); },
         [w] {
             // A fixed period, so the pictures do not change with the date they are made on.
             w->Mes->setEditText(QStringLiteral("11"));
             w->Ano->setEditText(QStringLiteral("2026"));
             w->PegarDatos->click();  // the clipboard holds the script's rows
         }},
        {"retenciones, páginas", [w] { return ModalIs(w); },
         [w] {
             for (int i = 0; i < w->PageControl1->count(); ++i) {
                 w->PageControl1->setCurrentIndex(i);
                 Shoot(w, QStringLiteral("retenciones-%1").arg(i + 1));
             }
             w->PageControl1->setCurrentIndex(0);
             ClickLater(w->GenerarArchivo);
         }},
        {"revisión", [] { return ModalOf<TV_Revision>() != nullptr; },
         [] {
             TV_Revision* review = ModalOf<TV_Revision>();
             Shoot(review, "revision");
             review->Cancelar->click();
         }},
        {"mensaje de error", [w] { return ModalIs(w); },
         [w, badText] {
             QGuiApplication::clipboard()->setText(badText);
             w->PegarDatos->click();
             ClickLater(w->GenerarArchivo);
         }},
        {"caja de error", [] { return ModalOf<QMessageBox>() != nullptr; },
         [] {
             QMessageBox* box = ModalOf<QMessageBox>();
             Shoot(box, "error");
             box->accept();
         }},
        {"fin de ISLR", [w] { return ModalIs(w); }, [w] { w->close(); }},
        {"vuelta a la principal para IVA",
         [w] { return !w->isVisible() && !QApplication::activeModalWidget(); },
         [] { ClickLater(V_Principal->B_Retenciones_IVA); }},
        {"retenciones de IVA, pegado", [iva] { return ModalIs(iva); },
         [iva, ivaText] {
             iva->Mes->setEditText(QStringLiteral("11"));
             iva->Ano->setEditText(QStringLiteral("2026"));
             iva->Quincena->setCurrentIndex(1);
             QGuiApplication::clipboard()->setText(ivaText);
             iva->PegarDatos->click();
         }},
        {"retenciones de IVA, páginas", [iva] { return ModalIs(iva); },
         [iva] {
             for (int i = 0; i < iva->PageControl1->count(); ++i) {
                 iva->PageControl1->setCurrentIndex(i);
                 Shoot(iva, QStringLiteral("iva-%1").arg(i + 1));
             }
             iva->PageControl1->setCurrentIndex(0);
             ClickLater(iva->GenerarArchivo);
         }},
        {"revisión de IVA", [] { return ModalOf<TV_Revision>() != nullptr; },
         [] {
             TV_Revision* review = ModalOf<TV_Revision>();
             Shoot(review, "iva-revision");
             review->Cancelar->click();
         }},
        {"fin", [iva] { return ModalIs(iva); },
         [iva] {
             iva->close();
             QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
         }},
    };

    // Each step gets a moment for the window manager to frame and paint the windows first.
    std::size_t next = 0;
    int waited = 0;
    QTimer walker;
    QObject::connect(&walker, &QTimer::timeout, [&] {
        if (next >= steps.size()) return;
        if (!steps[next].ready()) {
            if (++waited > 300) {
                std::fprintf(stderr, "No apareció: %s\n", steps[next].what);
                QCoreApplication::exit(1);
            }
            return;
        }
        if (waited++ < 4) return;  // ready: let it settle
        waited = 0;
        steps[next++].act();
    });
    walker.start(150);
    const int code = QApplication::exec();
    DestroyForms();
    return code;
}
