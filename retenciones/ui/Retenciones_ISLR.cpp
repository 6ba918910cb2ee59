#include "retenciones/ui/Retenciones_ISLR.h"

#include "common/UserError.h"
#include "comprobantes/ui/Comprobantes.h"
#include "configurar/ui/Configurar.h"
#include "fiscal/Period.h"
#include "fiscal/Rif.h"
#include "platform/Ask.h"
#include "platform/Look.h"
#include "platform/Today.h"
#include "retenciones/IslrDeclaration.h"

TV_Retenciones_ISLR* V_Retenciones_ISLR = nullptr;

TV_Retenciones_ISLR::TV_Retenciones_ISLR() : DeclarationWindow(IslrDeclaration()) {
    setupUi(this);
    SetUpDeclaration(
        {Mes, Ano, Grid, Estado, EmpresaActual, PageControl1, PegarDatos, GenerarArchivo, AbrirArchivo},
        {.column_width = 100,
         .save_title = "Archivo para exportar al SENIAT",
         .saved = FolderKind::kRelacion,
         .open_title = "Abrir archivo de retenciones",
         .open_filter = "Hojas de cálculo y textos (*.xlsx *.xlsm *.ods *.csv *.tsv *.txt *.xml)",
         .a_real_one = "cualquier relación real"});
    OnClick(Comprobantes, this, &TV_Retenciones_ISLR::ComprobantesClick);
    OnClick(Arcv, this, &TV_Retenciones_ISLR::ArcvClick);
}

void TV_Retenciones_ISLR::FormCreate() {
    // The examples line up under their headers, in the window's font (set once the window is built).
    AlignTabColumns(Memo1);
    AlignTabColumns(Memo2);
    const CalendarDate today = Today();
    const Period period = ProposePeriod(today.year, today.month, today.day);
    Mes->setEditText(QString::fromStdString(period.month));
    Ano->setEditText(QString::fromStdString(period.year));
    ReviewTable();
}

void TV_Retenciones_ISLR::RefuseTarget(const std::string& path) { RefuseProgramFileAsTarget(path); }

void TV_Retenciones_ISLR::ComprobantesClick() {
    if (V_Configurar) V_Configurar->ReloadIfChangedOnDisk();
    if (!rows_company_.ConfirmFor(this)) return;
    DeclarationTexts texts = CurrentTexts();
    if (!ReviewBeforeUse(texts)) return;
    // "Guardar así" may save a relation with errors, but a certificate with them would be handed to a
    // beneficiary: refused before any question, as the command line refuses them.
    if (const std::size_t errors = Review().Errors(); errors > 0)
        throw UserError(
            "La revisión halló " + std::to_string(errors) + (errors == 1 ? " error" : " errores") +
            ": los comprobantes no se hacen mientras la tabla tenga errores. Corríjalos (con "
            "«Aplicar correcciones» en la revisión, o en la tabla) y pulse «Comprobantes…» otra vez.");
    MakeMonthCertificates(this, Table(), RelationTextsOf(texts), SelectedCompanyContext());
}

void TV_Retenciones_ISLR::ArcvClick() {
    if (V_Configurar) V_Configurar->ReloadIfChangedOnDisk();
    if (!rows_company_.ConfirmFor(this)) return;
    MakeYearStatements(this, SelectedCompanyContext());
}

void TV_Retenciones_ISLR::Opened(const OpenedFile& opened) {
    if (!opened.relation) return ReviewTable();

    std::string notice;
    if (const std::optional<YearMonth> period = SplitPeriodo(opened.periodo)) {
        const std::string month = period->month.size() == 1 ? "0" + period->month : period->month;
        Mes->setEditText(QString::fromStdString(month));
        Ano->setEditText(QString::fromStdString(period->year));
        notice = "El período del archivo, " + PeriodInWords(period->year, month) +
                 ", quedó como mes y año de la relación.";
    } else {
        notice = "El período del archivo, \"" + opened.periodo +
                 "\", no tiene la forma AAAAMM; el mes y el año no se cambiaron.";
    }
    const std::string rif = V_Configurar ? V_Configurar->GetCompanyField(CompanyField::kRif) : std::string();
    // Compared in the SENIAT's form: J-30855483-9 in one and J308554839 in the other are one agent.
    auto seniat_form = [](const std::string& text) { return CorrectedRif(text).value_or(text); };
    if (seniat_form(opened.rif_agente) != seniat_form(rif)) {
        notice += "\n\nEl archivo es del agente de retención con RIF \"" + opened.rif_agente +
                  "\", pero la empresa seleccionada tiene el RIF \"" + rif +
                  "\". Al generar el archivo se usará el RIF de la empresa seleccionada.";
    }
    ReviewTable();  // with the file's period
    ShowNotice(this, notice);
}
