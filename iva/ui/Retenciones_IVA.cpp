#include "iva/ui/Retenciones_IVA.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <map>

#include "common/ByteSink.h"
#include "common/UserError.h"
#include "comprobantes/ui/Comprobantes.h"
#include "configurar/ui/Configurar.h"
#include "files/AtomicFile.h"
#include "fiscal/Fortnight.h"
#include "importar/OpenFile.h"
#include "iva/CertificateNumbers.h"
#include "iva/IvaCertificates.h"
#include "platform/Ask.h"
#include "platform/Clipboard.h"
#include "platform/FolderPreferences.h"
#include "platform/Guard.h"
#include "platform/Look.h"
#include "platform/Question.h"
#include "platform/Today.h"
#include "tabla/ui/CompanyLine.h"
#include "tabla/ui/FolderOf.h"
#include "tabla/ui/TV_Revision.h"
#include "tabla/ui/WithholdingsModel.h"

TV_Retenciones_IVA* V_Retenciones_IVA = nullptr;

TV_Retenciones_IVA::TV_Retenciones_IVA() {
    setupUi(this);
    // The company being declared on the tab row, as in the ISLR window.
    EmpresaActual->setContentsMargins(0, 0, 6, 0);
    PageControl1->setCornerWidget(EmpresaActual, Qt::TopRightCorner);
    PageControl1->setUsesScrollButtons(false);  // two tabs always fit
    model_ = new WithholdingsModel(Grid);
    // Ctrl+V in the grid does what "Pegar datos tabulados (Excel)" does, as in the ISLR window.
    ShowInGrid(Grid, model_, 110, this, [this] { PegarDatosClick(); });
    OnClick(PegarDatos, this, &TV_Retenciones_IVA::PegarDatosClick);
    OnClick(AbrirArchivo, this, &TV_Retenciones_IVA::AbrirArchivoClick);
    OnClick(GenerarArchivo, this, &TV_Retenciones_IVA::GenerarArchivoClick);
    OnClick(Comprobantes, this, &TV_Retenciones_IVA::ComprobantesClick);
    period_typed_.setSingleShot(true);
    period_typed_.setInterval(300);
    connect(&period_typed_, &QTimer::timeout, this, &TV_Retenciones_IVA::RefreshReview);
    for (QComboBox* box : {Mes, Ano})
        connect(box, &QComboBox::editTextChanged, &period_typed_, qOverload<>(&QTimer::start));
    connect(Quincena, &QComboBox::currentIndexChanged, this, [this] { RefreshReview(); });
}

const WithholdingsTable& TV_Retenciones_IVA::Table() const { return model_->Table(); }

void TV_Retenciones_IVA::FormCreate() {
    // The examples line up under their headers, in the window's font (set once the window is built).
    AlignTabColumns(Memo2);
    const Fortnight proposed = ProposeFortnight(Today());
    Mes->setEditText(QString::fromStdString(proposed.Periodo().substr(4)));
    Ano->setEditText(QString::number(proposed.year));
    Quincena->setCurrentIndex(proposed.half - 1);
    ReviewTable();
}

IvaTexts TV_Retenciones_IVA::CurrentTexts() const {
    return {V_Configurar ? V_Configurar->GetCompanyField(CompanyField::kRif) : std::string(),
            Ano->currentText().toStdString(), Mes->currentText().toStdString(),
            Quincena->currentIndex() == 1 ? 2 : 1};
}

void TV_Retenciones_IVA::ReviewTable() { ReviewTable(CurrentTexts()); }

void TV_Retenciones_IVA::ReviewTable(const IvaTexts& texts) {
    EmpresaActual->setText(SelectedCompanyLine());
    auto review = std::make_shared<const IvaReview>(ReviewIva(Table(), texts));
    model_->SetFindings(review);
    review_ = std::move(review);
    reviewed_texts_ = texts;
    Estado->setText(QString::fromStdString(review_->StatusLine()));
}

void TV_Retenciones_IVA::RefreshReview() {
    period_typed_.stop();
    if (const IvaTexts texts = CurrentTexts(); !review_ || reviewed_texts_ != texts) ReviewTable(texts);
}

void TV_Retenciones_IVA::showEvent(QShowEvent* event) {
    Form::showEvent(event);
    EmpresaActual->setText(SelectedCompanyLine());
    RefreshReview();
}

void TV_Retenciones_IVA::PegarDatosClick() { PasteTable(); }

void TV_Retenciones_IVA::PasteTable() {
    // Cleared first, as the paste always starts from an empty table; the status line follows the
    // table whatever happens to the paste.
    review_.reset();
    model_->Change([](WithholdingsTable& table) { table.ClearGrid(); });
    struct ReviewAtEnd {
        TV_Retenciones_IVA* window;
        ~ReviewAtEnd() {
            try {
                window->ReviewTable();
            } catch (...) {  // out of memory: the paste's own outcome is the one to report
            }
        }
    } review_at_end{this};
    rows_company_.Forget();
    std::string text = ClipboardText();
    model_->Change([&text](WithholdingsTable& table) { table.PasteText(std::move(text)); });
    rows_company_.Arrived(RowsCompany::Arrival::kPasted);
}

void TV_Retenciones_IVA::AbrirArchivoClick() {
    OpenDialog1.settings = OpenDialogSettings{
        .title = "Abrir archivo de retenciones de IVA",
        .filter = "Hojas de cálculo y textos (*.xlsx *.xlsm *.ods *.csv *.tsv *.txt)",
        .folder = LastFolder(FolderKind::kHojas),
    };
    const std::optional<std::string> path = OpenDialog1.Execute(this);
    if (!path) return;
    RememberFolder(FolderKind::kHojas, FolderOf(*path));
    const FileFormat format = FormatOfPath(*path).value_or(FileFormat::Text);
    const std::string name = "\"" + QFileInfo(QString::fromStdString(*path)).fileName().toStdString() + "\"";
    if (format == FileFormat::Relation)
        throw UserError(
            "El archivo " + name +
            " es una relación XML de ISLR; las retenciones de IVA se abren de una hoja de cálculo, "
            "un CSV o texto tabulado.");
    int error = 0;
    std::optional<std::string> bytes = ReadWholeFile(*path, &error, kMaxInputBytes);
    if (!bytes) {
        const std::string reason = error == EFBIG ? "tiene más de " + std::to_string(kMaxInputBytes >> 20) +
                                                        " MB, mucho más que cualquier quincena real"
                                                  : SystemErrorText(error);
        throw UserError("No se pudo leer el archivo \"" + *path + "\": " + reason + ".");
    }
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
    review_.reset();
    model_->Change([&opened](WithholdingsTable& table) { table = std::move(opened.table); });
    rows_company_.Arrived(RowsCompany::Arrival::kOpened);
    ReviewTable();
}

void TV_Retenciones_IVA::ComprobantesClick() {
    if (V_Configurar) V_Configurar->ReloadIfChangedOnDisk();
    if (!rows_company_.ConfirmFor(this)) return;
    IvaTexts texts = CurrentTexts();
    ValidateIvaTable(Table());
    if (Table().RowCount() < 2)
        throw UserError("La quincena no tiene retenciones: no hay comprobantes que hacer.");
    if (!ReviewBeforeUse(texts)) return;
    // The certificates carry what the TXT will: a value the portal refuses is not handed to a supplier.
    if (review_->Errors() > 0)
        throw UserError("La revisión halló errores: corríjalos antes de hacer los comprobantes.");
    const std::optional<Fortnight> fortnight = FortnightOf(texts);
    if (!fortnight) throw UserError("Elija el mes, el año y la quincena de los comprobantes.");
    const auto numbers = MakeFortnightCertificates(this, Table(), *fortnight, SelectedCompanyContext());
    if (!numbers) return;
    // The log has them now; in the sheet they go to the TXT's column 13.
    review_.reset();
    model_->Change([&](WithholdingsTable& table) { FillCertificateNumbers(table, *numbers); });
    ReviewTable(texts);
}

void TV_Retenciones_IVA::GenerarArchivoClick() {
    // Another copy of the program may have stored a new RIF since this one loaded the file.
    if (V_Configurar) V_Configurar->ReloadIfChangedOnDisk();
    if (!rows_company_.ConfirmFor(this)) return;
    IvaTexts texts = CurrentTexts();
    // A sheet without the columns the file needs is refused before anything is asked.
    ValidateIvaTable(Table());
    if (!ReviewBeforeUse(texts)) return;
    const int lines = std::max(0, Table().RowCount() - 1);
    if (lines == 0 &&
        AskQuestion(
            this,
            "La quincena no tiene retenciones. ¿Genera el archivo «sin retenciones» (una línea con el "
            "RIF, el período y catorce 0)?",
            {"Generar", "Cancelar"}) != 0)
        return;
    RequireCertificateNumbers(Table(), "con «Comprobantes…» en esta ventana");
    SaveDialog1.settings = SaveDialogSettings{
        .title = "Archivo de retenciones de IVA para el SENIAT",
        .filter = "Texto (*.TXT)",
        .defaultExtension = "TXT",
        .fileName = IvaFileName(texts),
        .folder = LastFolder(FolderKind::kTxtIva),
    };
    const std::optional<std::string> path = SaveDialog1.Execute(this);
    if (!path) return;
    RefuseProgramFileAsTarget(*path);
    WriteFileAtomically(*path, [&](ByteSink& sink) { WriteIvaFile(Table(), texts, sink); });
    RememberFolder(FolderKind::kTxtIva, FolderOf(*path));
    // Said where the user looks, so that a save is never a silent guess; the figures stay.
    Estado->setText(QString::fromStdString(review_->StatusLine()) + QStringLiteral(" · Guardado en ") +
                    QString::fromStdString(*path));
}

bool TV_Retenciones_IVA::ReviewBeforeUse(IvaTexts& texts) {
    for (;;) {
        // The last review serves while the table, the company and the fortnight are as it saw them.
        if (!review_ || reviewed_texts_ != texts) ReviewTable(texts);
        if (review_->Count() == 0) return true;
        std::map<std::size_t, std::string> typed;
        const ReviewChoice choice = ShowReview(
            this, *review_, Table(), [this](int row, int col) { return ShowGridCell(Grid, row, col); },
            &typed);
        if (choice == ReviewChoice::kCancel) return false;
        if (choice == ReviewChoice::kSaveAsIs) return true;
        // Applied, then reviewed again: with nothing left the caller goes on, otherwise the dialog
        // shows what remains.
        const std::shared_ptr<const IvaReview> review = review_;
        review_.reset();
        try {
            model_->Change(
                [&](WithholdingsTable& table) { ApplyIvaCorrections(*review, table, texts, typed); });
        } catch (...) {
            ReviewTable(texts);  // the table is as it was: its tints and status line come back
            throw;
        }
        Mes->setEditText(QString::fromStdString(texts.month));
        Ano->setEditText(QString::fromStdString(texts.year));
    }
}
