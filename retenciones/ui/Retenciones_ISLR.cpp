#include "retenciones/ui/Retenciones_ISLR.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <map>

#include "common/ByteSink.h"
#include "common/UserError.h"
#include "comprobantes/CertificateBatch.h"
#include "comprobantes/CertificateSettings.h"
#include "comprobantes/Certificates.h"
#include "comprobantes/ui/Comprobantes.h"
#include "configurar/ui/Configurar.h"
#include "files/AtomicFile.h"
#include "fiscal/Period.h"
#include "fiscal/Rif.h"
#include "importar/OpenFile.h"
#include "platform/Ask.h"
#include "platform/Clipboard.h"
#include "platform/FolderPreferences.h"
#include "platform/Guard.h"
#include "platform/Look.h"
#include "platform/Today.h"
#include "retenciones/IslrTotals.h"
#include "retenciones/RelationFile.h"
#include "retenciones/Review.h"
#include "tabla/ui/CompanyLine.h"
#include "tabla/ui/FolderOf.h"
#include "tabla/ui/TV_Revision.h"
#include "tabla/ui/WithholdingsModel.h"

TV_Retenciones_ISLR* V_Retenciones_ISLR = nullptr;

TV_Retenciones_ISLR::TV_Retenciones_ISLR() {
    setupUi(this);
    // The company being declared sits on the tab row, right of the tabs, above the table: the row
    // of buttons leaves it too little room for a long name and the RIF.
    EmpresaActual->setContentsMargins(0, 0, 6, 0);
    PageControl1->setCornerWidget(EmpresaActual, Qt::TopRightCorner);
    PageControl1->setUsesScrollButtons(false);  // three tabs always fit
    model_ = new WithholdingsModel(Grid);
    // Ctrl+V in the grid does what "Pegar datos tabulados (Excel)" does, for whoever works by keyboard.
    ShowInGrid(Grid, model_, 100, this, [this] { PegarDatosClick(); });
    OnClick(PegarDatos, this, &TV_Retenciones_ISLR::PegarDatosClick);
    OnClick(GenerarArchivo, this, &TV_Retenciones_ISLR::GenerarArchivoClick);
    OnClick(AbrirArchivo, this, &TV_Retenciones_ISLR::AbrirArchivoClick);
    OnClick(Comprobantes, this, &TV_Retenciones_ISLR::ComprobantesClick);
    OnClick(Arcv, this, &TV_Retenciones_ISLR::ArcvClick);
    period_typed_.setSingleShot(true);
    period_typed_.setInterval(300);
    connect(&period_typed_, &QTimer::timeout, this, &TV_Retenciones_ISLR::RefreshReview);
    for (QComboBox* box : {Mes, Ano})
        connect(box, &QComboBox::editTextChanged, &period_typed_, qOverload<>(&QTimer::start));
}

const WithholdingsTable& TV_Retenciones_ISLR::Table() const { return model_->Table(); }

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

void TV_Retenciones_ISLR::ClearGrid() {
    model_->Change([](WithholdingsTable& table) { table.ClearGrid(); });
    rows_company_.Forget();
}

void TV_Retenciones_ISLR::PasteTable() {
    // Cleared first, as the paste always starts from an empty table: the old content's memory is
    // given back before the new text arrives, and a clipboard that cannot be read leaves it empty.
    ClearGrid();
    // The status line follows the table whatever happens to the paste.
    struct ReviewAtEnd {
        TV_Retenciones_ISLR* window;
        ~ReviewAtEnd() {
            try {
                window->ReviewTable();
            } catch (...) {  // out of memory: the paste's own outcome is the one to report
            }
        }
    } review_at_end{this};
    std::string text = ClipboardText();
    model_->Change([&text](WithholdingsTable& table) { table.PasteText(std::move(text)); });
    rows_company_.Arrived(RowsCompany::Arrival::kPasted);
}

RelationTexts TV_Retenciones_ISLR::CurrentTexts() const {
    return {V_Configurar ? V_Configurar->GetCompanyField(CompanyField::kRif) : std::string(),
            Ano->currentText().toStdString(), Mes->currentText().toStdString()};
}

void TV_Retenciones_ISLR::ReviewTable() { ReviewTable(CurrentTexts()); }

bool TV_Retenciones_ISLR::ReviewFits(const RelationTexts& texts) const {
    return review_ && model_->LastFindings() == review_.get() && reviewed_texts_ == texts;
}

void TV_Retenciones_ISLR::ShowCompany() { EmpresaActual->setText(SelectedCompanyLine()); }

void TV_Retenciones_ISLR::ReviewTable(const RelationTexts& texts) {
    ShowCompany();
    Review review = ReviewRelation(Table(), texts.rif, texts.year, texts.month);
    // "Retención" as the certificates and the payment give it: the sustraendos taken, with the UT table
    // and the setting the configuration window holds.
    CertificateSettings settings;
    if (V_Configurar) {
        const GeneralSettings& general = V_Configurar->CompanyList().Settings();
        try {
            if (general.ut) settings.ut = CheckedUtTable(*general.ut);
            if (general.SustraendoPerMonth()) settings.mode = SustraendoMode::kPerMonth;
        } catch (const UserError&) {  // a UT row that cannot be read: the certificates report it
        }
    }
    review.UseTotals(IslrDeclarationTotals(Table(), settings.ut, settings.mode));
    review_ = std::make_shared<const Review>(std::move(review));
    reviewed_texts_ = texts;
    model_->SetFindings(review_);
    Estado->setText(QString::fromStdString(review_->StatusLine()));
}

void TV_Retenciones_ISLR::RefreshReview() {
    period_typed_.stop();
    if (const RelationTexts texts = CurrentTexts(); !ReviewFits(texts)) ReviewTable(texts);
}

void TV_Retenciones_ISLR::showEvent(QShowEvent* event) {
    Form::showEvent(event);
    ShowCompany();
    RefreshReview();
}

void TV_Retenciones_ISLR::PegarDatosClick() { PasteTable(); }

void TV_Retenciones_ISLR::GenerarArchivoClick() {
    // Another copy of the program may have stored a new RIF since this one loaded the file.
    if (V_Configurar) V_Configurar->ReloadIfChangedOnDisk();
    if (!rows_company_.ConfirmFor(this)) return;
    RelationTexts texts = CurrentTexts();
    // What would make the file malformed is refused first, as it always was.
    ValidateRelation(Table(), texts.rif, texts.year, texts.month);
    if (!ReviewBeforeUse(texts)) return;
    const std::optional<std::string> saved = ExportRelation(this, SaveDialog1, Table(), texts.rif, texts.year,
                                                            texts.month, LastFolder(FolderKind::kRelacion));
    if (!saved) return;
    RememberFolder(FolderKind::kRelacion, FolderOf(*saved));
    // Said where the user looks, so that a save is never a silent guess; the figures stay.
    Estado->setText(QString::fromStdString(review_->StatusLine()) + QStringLiteral(" · Guardado en ") +
                    QString::fromStdString(*saved));
}

bool TV_Retenciones_ISLR::ReviewBeforeUse(RelationTexts& texts) {
    for (;;) {
        // The paste's review serves while the table, the company and the period are as it saw them.
        if (!ReviewFits(texts)) ReviewTable(texts);
        if (review_->Count() == 0) break;
        std::map<std::size_t, std::string> typed;
        const ReviewChoice choice = ShowReview(
            this, *review_, Table(), [this](int row, int col) { return ShowGridCell(Grid, row, col); },
            &typed);
        if (choice == ReviewChoice::kCancel) return false;
        if (choice == ReviewChoice::kSaveAsIs) break;
        // Applied, then reviewed again: with nothing left the save dialog follows, otherwise the
        // dialog shows what remains.
        const std::shared_ptr<const Review> review = review_;
        model_->Change([&](WithholdingsTable& table) { ApplyCorrections(*review, table, texts, typed); });
        Mes->setEditText(QString::fromStdString(texts.month));
        Ano->setEditText(QString::fromStdString(texts.year));
    }
    return true;
}

void TV_Retenciones_ISLR::ComprobantesClick() {
    if (V_Configurar) V_Configurar->ReloadIfChangedOnDisk();
    if (!rows_company_.ConfirmFor(this)) return;
    RelationTexts texts = CurrentTexts();
    if (!ReviewBeforeUse(texts)) return;
    // "Guardar así" may save a relation with errors, but a certificate with them would be handed to a
    // beneficiary: refused before any question, as the command line refuses them.
    if (const std::size_t errors = review_->Errors(); errors > 0)
        throw UserError(
            "La revisión halló " + std::to_string(errors) + (errors == 1 ? " error" : " errores") +
            ": los comprobantes no se hacen mientras la tabla tenga errores. Corríjalos (con "
            "«Aplicar correcciones» en la revisión, o en la tabla) y pulse «Comprobantes…» otra vez.");
    MakeMonthCertificates(this, Table(), texts, SelectedCompanyContext());
}

void TV_Retenciones_ISLR::ArcvClick() {
    if (V_Configurar) V_Configurar->ReloadIfChangedOnDisk();
    if (!rows_company_.ConfirmFor(this)) return;
    MakeYearStatements(this, SelectedCompanyContext());
}

std::optional<std::string> ExportRelation(QWidget* parent, SaveDialog& dialog, const WithholdingsTable& table,
                                          std::string_view rif, std::string_view year, std::string_view month,
                                          const std::string& folder) {
    // A file that would be refused is reported before the user picks a place for it.
    ValidateRelation(table, rif, year, month);
    dialog.settings = SaveDialogSettings{
        .title = "Archivo para exportar al SENIAT",
        .filter = "Texto (*.XML)",
        .defaultExtension = "*.XML",
        .fileName = "RETENCIONES_SENIAT.XML",
        .folder = folder,
    };
    const std::optional<std::string> path = dialog.Execute(parent);
    if (!path) return path;
    RefuseProgramFileAsTarget(*path);
    WriteFileAtomically(*path, [&](ByteSink& sink) { WriteRelation(table, rif, year, month, sink); });
    return path;
}

void TV_Retenciones_ISLR::AbrirArchivoClick() {
    OpenDialog1.settings = OpenDialogSettings{
        .title = "Abrir archivo de retenciones",
        .filter = "Hojas de cálculo y textos (*.xlsx *.xlsm *.ods *.csv *.tsv *.txt *.xml)",
        .folder = LastFolder(FolderKind::kHojas),
    };
    const std::optional<std::string> path = OpenDialog1.Execute(this);
    if (!path) return;
    RememberFolder(FolderKind::kHojas, FolderOf(*path));

    int error = 0;
    std::optional<std::string> bytes = ReadWholeFile(*path, &error, kMaxInputBytes);
    if (!bytes) {
        const std::string reason = error == EFBIG ? "tiene más de " + std::to_string(kMaxInputBytes >> 20) +
                                                        " MB, mucho más que cualquier relación real"
                                                  : SystemErrorText(error);
        throw UserError("No se pudo leer el archivo \"" + *path + "\": " + reason + ".");
    }
    // A name typed without a known extension is read as the paste reads text.
    const FileFormat format = FormatOfPath(*path).value_or(FileFormat::Text);
    const std::string name = "\"" + QFileInfo(QString::fromStdString(*path)).fileName().toStdString() + "\"";
    // A workbook's bytes are kept, to read another of its sheets if the user picks one.
    const bool workbook = format == FileFormat::Xlsx || format == FileFormat::Ods;
    OpenedFile opened =
        ReadWithholdings(workbook ? std::string(*bytes) : std::move(*bytes), format, "", name);
    if (opened.sheets.size() > 1) {
        const std::optional<std::string> sheet = PickFromList(
            this, "Elegir hoja", "El libro " + name + " tiene varias hojas. ¿Cuál se abre?", opened.sheets);
        if (!sheet) return;
        if (*sheet != opened.sheet) opened = ReadWithholdings(std::move(*bytes), format, *sheet, name);
    }
    // Only now, with the whole file read, is the grid replaced.
    model_->Change([&opened](WithholdingsTable& table) { table = std::move(opened.table); });
    rows_company_.Arrived(RowsCompany::Arrival::kOpened);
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
