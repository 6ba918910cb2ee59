#!/usr/bin/python3
"""Walks every window of the desktop program as a screen reader sees it, through the real AT-SPI bus.

Run inside a D-Bus session of its own (run-on-bus does that); it starts its own virtual display.
Usage: walk_windows.py PROGRAM. The program is copied to a folder of its own, with two companies in
its settings file beside it; the walk opens each window through the buttons' own accessible actions,
prints each window's tree, and fails when a control has no name or a name is not the one expected.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import atspi_bus as atspi

# Roles of what the user reads or works: each must carry a name. Containers (frames, fillers,
# panes) need none. The edit and list inside a combo box go by the combo box's name. On Linux Qt
# names a combo box by its text and says what it is through the label that points to it (setBuddy):
# a combo box is found here by that label's text.
NAMED_ROLES = {
    "push button", "combo box", "text", "page tab", "page tab list", "table", "column header",
    "label", "dialog", "alert", "check box", "radio button", "list", "tree",
}
INSIDE_NAMED = {"combo box"}

SETTINGS = (
    "generales_General=\r\n"
    "empresa000_nombre=Comercial El Avila, C.A.\r\nempresa000_rif=J308554839\r\nempresa000_codigo=CE01\r\n"
    "empresa001_nombre=Distribuidora Los Andes, S.A.\r\nempresa001_rif=J300000010\r\nempresa001_codigo=DI02\r\n"
)
HEADER = ["RifRetenido", "NumeroFactura", "NumeroControl", "CodigoConcepto", "MontoOperacion",
          "PorcentajeRetencion"]
# One withholding whose lower-case RIF the review reports: Generar then shows the review dialog.
ROWS = "\t".join(HEADER) + "\nv123456789\tA152365482\t00000001\t001\t123356.45\t20\n"
IVA_HEADER = ["FechaDocumento", "TipoDocumento", "RifProveedor", "NumeroDocumento", "NumeroControl",
              "MontoTotal", "BaseImponible", "MontoExento", "Alicuota", "PorcentajeRetencion",
              "DocumentoAfectado", "NumeroComprobante"]
IVA_ROWS = "\t".join(IVA_HEADER) + "\n16/11/2026\t01\tV114702834\tA-1001\t00-012345\t1276.00\t1100.00\t0\t16\t75\t0\t20261100000001\n"
# A header with a blank is no XML name: Generar refuses it in the error box.
BAD_ROWS = "Rif Retenido\tNumeroFactura\nV123456789\tA1\n"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FALLA: " + message, flush=True)


def print_tree(title, window):
    print(f"\n== {title} ==", flush=True)
    for depth, node in window.walk():
        text = node.text() if node.role in ("text", "label") else None
        shown = f"  [{text[:50]!r}]" if text and text != node.name else ""
        print(f"{'  ' * depth}{node.role}: {node.name!r}{shown}", flush=True)


def check_names(title, window, expected):
    """Every control of window is named; each (role, name) of expected is there."""
    print_tree(title, window)
    found = set()

    def visit(node, inside_named):
        role, name = node.role, node.name
        found.add((role, name))
        if role == "combo box":
            labels = node.labelled_by()
            check(labels != [], f"{title}: el cuadro combinado {name!r} no tiene etiqueta")
            found.update((role, label) for label in labels)
        if role in NAMED_ROLES and not inside_named:
            check(name.strip() != "", f"{title}: un control '{role}' sin nombre")
        for child in node.children():
            visit(child, inside_named or role in INSIDE_NAMED)

    visit(window, False)
    for role, name in expected:
        check((role, name) in found, f"{title}: falta '{role}' llamado {name!r}")


def set_clipboard(text):
    # xclip keeps serving the clipboard from the background until the display closes.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), check=True)


def start_display():
    """A virtual display of our own; Xvfb tells its number once it takes connections."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        raise SystemExit("Xvfb no arrancó")
    os.environ["DISPLAY"] = ":" + number
    return server


def main(program):
    folder = tempfile.mkdtemp(prefix="morvak-accesible-")
    display = start_display()
    process = None
    try:
        shutil.copy(program, os.path.join(folder, "Morvak_Anexo"))
        with open(os.path.join(folder, "Morvak_Anexo.ini"), "w", newline="") as settings:
            settings.write(SETTINGS)
        bus = atspi.Bus()
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_CONFIG_HOME=folder, LC_ALL="C.UTF-8")
        process = subprocess.Popen([os.path.join(folder, "Morvak_Anexo")], env=env)

        def program_window(starts):
            """The program's window whose name starts so (letter case aside), once it is on screen."""
            def probe():
                check(process.poll() is None, "el programa terminó")
                if process.poll() is not None:
                    raise SystemExit(1)
                for app in bus.desktop().children():
                    for window in app.children():
                        if window.name.lower().startswith(starts.lower()) and window.showing():
                            return window
                return None
            return atspi.wait_for(f"la ventana «{starts}»", probe)

        main_window = program_window("MORVAK ANEXO")
        check_names("Ventana principal", main_window, [
            ("combo box", "Empresa:"), ("push button", "Configurar"),
            ("push button", "Relación Retenciones ISLR"), ("push button", "Retenciones IVA"),
            ("page tab", "Presentación"),
        ])

        # The configuration window: the companies' tabs, their fields named by their labels.
        main_window.find("push button", "Configurar").press()
        configure = program_window("V_Configurar")
        check_names("Configurar", configure, [
            ("page tab list", "Empresas"), ("push button", "OK"), ("push button", "Cancelar"),
            ("push button", "Agregar Empresa"), ("push button", "Eliminar Empresa"),
            ("text", "Código"), ("text", "Nombre"), ("text", "Rif"),
        ])
        tabs = configure.find("page tab list", "Empresas")
        check(tabs is not None, "Configurar: no hay lista de pestañas «Empresas»")
        if tabs:
            companies = [tab for tab in tabs.children() if tab.role == "page tab"]
            check([tab.name for tab in companies] == ["CE01", "DI02"],
                  f"Configurar: pestañas {[tab.name for tab in companies]}")
            check([atspi.STATE_SELECTED in tab.states() for tab in companies] == [False, True],
                  "Configurar: la pestaña seleccionada no es la última empresa cargada")
            # The tab's own action shows its company, as a click would.
            companies[0].press()
            atspi.wait_for("la empresa CE01 en el campo Código",
                           lambda: configure.find("text", "Código", showing=True).text() == "CE01")
            check(atspi.STATE_SELECTED in companies[0].states(), "Configurar: CE01 no quedó seleccionada")
        configure.find("push button", "Cancelar").press()
        atspi.wait_for("que Configurar se cierre", configure.closed)

        # The withholdings window: a paste fills the grid, read as a table with its headers.
        set_clipboard(BAD_ROWS)
        main_window.find("push button", "Relación Retenciones ISLR").press()
        withholdings = program_window("Relación Retenciones ISLR")
        withholdings.find("push button", "Pegar datos tabulados (Excel)").press()
        grid = atspi.wait_for("la tabla de retenciones", lambda: withholdings.find("table", "Retenciones"))
        atspi.wait_for("las filas pegadas", lambda: "Rif Retenido" in [h.name for h in grid.children()])

        # The error box: the header with a blank is refused.
        withholdings.find("push button", "Generar Archivo para el SENIAT").press()
        error_box = program_window("Morvak_Anexo")  # the box carries the program's title
        check_names("Caja de error", error_box, [("push button", "Aceptar")])
        labels = [node.name for node in error_box.find_all("label")]
        check(any("Rif Retenido" in label for label in labels), f"Caja de error: no dice el error ({labels})")
        error_box.find("push button", "Aceptar").press()
        atspi.wait_for("que la caja de error se cierre", error_box.closed)

        set_clipboard(ROWS)
        withholdings.find("push button", "Pegar datos tabulados (Excel)").press()
        atspi.wait_for("las filas pegadas",
                       lambda: [h.name for h in grid.children() if h.role == "column header"] == HEADER)
        check_names("Relación Retenciones ISLR", withholdings, [
            ("combo box", "Mes:"), ("combo box", "Año:"), ("push button", "Pegar datos tabulados (Excel)"),
            ("push button", "Generar Archivo para el SENIAT"), ("page tab", "Datos"), ("page tab", "Ejemplo"),
            ("table", "Retenciones"),
        ])
        cells = [cell.name for cell in grid.children() if cell.role == "cell"]
        check("v123456789" in cells and "123356.45" in cells, f"la tabla no lee sus celdas: {cells[:12]}")
        status = [label for label in withholdings.find_all("label") if label.description == "Línea de estado"]
        check(len(status) == 1 and "1 retención" in status[0].name, "la línea de estado no dice el resumen")

        # The review dialog: its list of findings is a tree (routine conversions are lines that open)
        # with named headers.
        withholdings.find("push button", "Generar Archivo para el SENIAT").press()
        review = program_window("Revisión de la relación")
        check_names("Revisión", review, [
            ("tree", "Hallazgos"), ("column header", "Fila"), ("column header", "Columna"),
            ("column header", "Valor"), ("column header", "Problema"), ("column header", "Corrección"),
            ("push button", "Aplicar correcciones"), ("push button", "Guardar así"), ("push button", "Cancelar"),
        ])
        review.find("push button", "Cancelar").press()
        atspi.wait_for("que la revisión se cierre", review.closed)

        # The IVA withholdings window: the fortnight, the buttons, the pages and the pasted table.
        set_clipboard(IVA_ROWS)
        main_window.find("push button", "Retenciones IVA").press()
        iva = program_window("Retenciones IVA")
        iva.find("push button", "Pegar datos tabulados (Excel)").press()
        iva_grid = atspi.wait_for("la tabla de retenciones de IVA",
                                  lambda: iva.find("table", "Retenciones de IVA"))
        atspi.wait_for("las filas de IVA pegadas",
                       lambda: [h.name for h in iva_grid.children() if h.role == "column header"] == IVA_HEADER)
        check_names("Retenciones IVA", iva, [
            ("combo box", "Mes:"), ("combo box", "Año:"), ("combo box", "Quincena:"),
            ("push button", "Pegar datos tabulados (Excel)"), ("push button", "Abrir archivo…"),
            ("push button", "Generar archivo TXT"), ("page tab", "Datos"), ("page tab", "Formato SENIAT"),
            ("table", "Retenciones de IVA"),
        ])
        status = [label for label in iva.find_all("label") if label.description == "Línea de estado"]
        check(len(status) == 1 and "1 línea" in status[0].name, "IVA: la línea de estado no dice el resumen")
    finally:
        if process and process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        display.terminate()
        display.wait()
        shutil.rmtree(folder, ignore_errors=True)

    if failures:
        print(f"\n{len(failures)} fallas:\n  " + "\n  ".join(failures))
        return 1
    print("\nTodas las ventanas nombran sus controles.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
