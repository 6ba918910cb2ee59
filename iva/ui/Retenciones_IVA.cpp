#include "iva/ui/Retenciones_IVA.h"

#include <algorithm>

#include "common/UserError.h"
#include "comprobantes/ui/Comprobantes.h"
#include "configurar/ui/Configurar.h"
#include "fiscal/Fortnight.h"
#include "iva/CertificateNumbers.h"
#include "iva/IvaCertificates.h"
#include "iva/IvaDeclaration.h"
#include "platform/Look.h"
#include "platform/Question.h"
#include "platform/Today.h"

TV_Retenciones_IVA* V_Retenciones_IVA = nullptr;

TV_Retenciones_IVA::TV_Retenciones_IVA() : DeclarationWindow(IvaDeclaration()) {
    setupUi(this);
    SetUpDeclaration(
        {Mes, Ano, Grid, Estado, EmpresaActual, PageControl1, PegarDatos, GenerarArchivo, AbrirArchivo},
        {.column_width = 110,
         .save_title = "Archivo de retenciones de IVA para el SENIAT",
         .saved = FolderKind::kTxtIva,
         .open_title = "Abrir archivo de retenciones de IVA",
         .open_filter = "Hojas de cálculo y textos (*.xlsx *.xlsm *.ods *.csv *.tsv *.txt)",
         .a_real_one = "cualquier quincena real"});
    OnClick(Comprobantes, this, &TV_Retenciones_IVA::ComprobantesClick);
    connect(Quincena, &QComboBox::currentIndexChanged, this, [this] { RefreshReview(); });
}

void TV_Retenciones_IVA::FormCreate() {
    // The examples line up under their headers, in the window's font (set once the window is built).
    AlignTabColumns(Memo2);
    const Fortnight proposed = ProposeFortnight(Today());
    Mes->setEditText(QString::fromStdString(proposed.Periodo().substr(4)));
    Ano->setEditText(QString::number(proposed.year));
    Quincena->setCurrentIndex(proposed.half - 1);
    ReviewTable();
}

DeclarationTexts TV_Retenciones_IVA::CurrentTexts() const {
    DeclarationTexts texts = DeclarationWindow::CurrentTexts();
    texts.half = Quincena->currentIndex() == 1 ? 2 : 1;
    return texts;
}

void TV_Retenciones_IVA::RefuseToOpen(FileFormat format, const std::string& name) {
    if (format == FileFormat::Relation)
        throw UserError(
            "El archivo " + name +
            " es una relación XML de ISLR; las retenciones de IVA se abren de una hoja de cálculo, "
            "un CSV o texto tabulado.");
}

void TV_Retenciones_IVA::RefuseTarget(const std::string& path) { RefuseProgramFileAsTarget(path); }

bool TV_Retenciones_IVA::ReadyToSave(const DeclarationTexts&) {
    const int lines = std::max(0, Table().RowCount() - 1);
    if (lines == 0 &&
        AskQuestion(
            this,
            "La quincena no tiene retenciones. ¿Genera el archivo «sin retenciones» (una línea con el "
            "RIF, el período y catorce 0)?",
            {"Generar", "Cancelar"}) != 0)
        return false;
    RequireCertificateNumbers(Table(), "con «Comprobantes…» en esta ventana");
    return true;
}

void TV_Retenciones_IVA::ComprobantesClick() {
    if (V_Configurar) V_Configurar->ReloadIfChangedOnDisk();
    if (!rows_company_.ConfirmFor(this)) return;
    DeclarationTexts texts = CurrentTexts();
    ValidateIvaTable(Table());
    if (Table().RowCount() < 2)
        throw UserError("La quincena no tiene retenciones: no hay comprobantes que hacer.");
    if (!ReviewBeforeUse(texts)) return;
    // The certificates carry what the TXT will: a value the portal refuses is not handed to a supplier.
    if (Review().Errors() > 0)
        throw UserError("La revisión halló errores: corríjalos antes de hacer los comprobantes.");
    const std::optional<Fortnight> fortnight = FortnightOf(IvaTextsOf(texts));
    if (!fortnight) throw UserError("Elija el mes, el año y la quincena de los comprobantes.");
    const auto numbers = MakeFortnightCertificates(this, Table(), *fortnight, SelectedCompanyContext());
    if (!numbers) return;
    // The log has them now; in the sheet they go to the TXT's column 13.
    ChangeTable([&](WithholdingsTable& table) { FillCertificateNumbers(table, *numbers); });
    ReviewTable(texts);
}
