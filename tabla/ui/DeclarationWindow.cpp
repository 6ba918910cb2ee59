#include "tabla/ui/DeclarationWindow.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <cerrno>
#include <map>

#include "common/ByteSink.h"
#include "common/UserError.h"
#include "configurar/ui/Configurar.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "platform/Ask.h"
#include "platform/Clipboard.h"
#include "tabla/ui/CompanyLine.h"
#include "tabla/ui/FolderOf.h"
#include "tabla/ui/TV_Revision.h"
#include "tabla/ui/WithholdingsModel.h"

namespace {

// The figures' settings the configuration window holds: the UT table and how the sustraendo is taken.
DeclarationSettings FiguresSettings() {
    DeclarationSettings settings;
    if (V_Configurar) {
        const GeneralSettings& general = V_Configurar->CompanyList().Settings();
        try {
            if (general.ut) settings.ut = CheckedUtTable(*general.ut);
            if (general.SustraendoPerMonth()) settings.mode = SustraendoMode::kPerMonth;
        } catch (const UserError&) {  // a UT row that cannot be read: the certificates report it
        }
    }
    return settings;
}

}  // namespace

DeclarationWindow::DeclarationWindow(const Declaration& declaration) : declaration_(declaration) {}

void DeclarationWindow::SetUpDeclaration(const Controls& controls, const Words& words) {
    controls_ = controls;
    words_ = words;
    // The company being declared sits on the tab row, right of the tabs, above the table: the row
    // of buttons leaves it too little room for a long name and the RIF.
    controls_.EmpresaActual->setContentsMargins(0, 0, 6, 0);
    controls_.PageControl1->setCornerWidget(controls_.EmpresaActual, Qt::TopRightCorner);
    controls_.PageControl1->setUsesScrollButtons(false);  // the tabs always fit
    model_ = new WithholdingsModel(controls_.Grid);
    // Ctrl+V in the grid does what "Pegar datos tabulados (Excel)" does, for whoever works by keyboard.
    ShowInGrid(controls_.Grid, model_, words_.column_width, this, [this] { PegarDatosClick(); });
    OnClick(controls_.PegarDatos, this, &DeclarationWindow::PegarDatosClick);
    OnClick(controls_.GenerarArchivo, this, &DeclarationWindow::GenerarArchivoClick);
    OnClick(controls_.AbrirArchivo, this, &DeclarationWindow::AbrirArchivoClick);
    period_typed_.setSingleShot(true);
    period_typed_.setInterval(300);
    connect(&period_typed_, &QTimer::timeout, this, &DeclarationWindow::RefreshReview);
    for (QComboBox* box : {controls_.Mes, controls_.Ano})
        connect(box, &QComboBox::editTextChanged, &period_typed_, qOverload<>(&QTimer::start));
}

const WithholdingsTable& DeclarationWindow::Table() const { return model_->Table(); }

const Findings* DeclarationWindow::LastReview() const {
    return review_ && model_->LastFindings() == review_.get() ? review_.get() : nullptr;
}

void DeclarationWindow::ClearGrid() {
    model_->Change([](WithholdingsTable& table) { table.ClearGrid(); });
    rows_company_.Forget();
}

void DeclarationWindow::ChangeTable(const std::function<void(WithholdingsTable&)>& change) {
    model_->Change(change);
}

void DeclarationWindow::PasteTable() {
    // Cleared first, as the paste always starts from an empty table: the old content's memory is
    // given back before the new text arrives, and a clipboard that cannot be read leaves it empty.
    ClearGrid();
    // The status line follows the table whatever happens to the paste.
    struct ReviewAtEnd {
        DeclarationWindow* window;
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

DeclarationTexts DeclarationWindow::CurrentTexts() const {
    return {V_Configurar ? V_Configurar->GetCompanyField(CompanyField::kRif) : std::string(),
            controls_.Ano->currentText().toStdString(), controls_.Mes->currentText().toStdString(), 0};
}

void DeclarationWindow::ReviewTable() { ReviewTable(CurrentTexts()); }

bool DeclarationWindow::ReviewFits(const DeclarationTexts& texts) const {
    return LastReview() && reviewed_texts_ == texts;
}

void DeclarationWindow::ShowCompany() { controls_.EmpresaActual->setText(SelectedCompanyLine()); }

void DeclarationWindow::ReviewTable(const DeclarationTexts& texts) {
    ShowCompany();
    std::unique_ptr<Findings> review = declaration_.Review(Table(), texts);
    // The figures as the certificates, the command line and the payment give them: with the UT table
    // and the setting the configuration window holds.
    declaration_.UseTotals(*review, Table(), FiguresSettings());
    review_ = std::move(review);
    reviewed_texts_ = texts;
    model_->SetFindings(review_);
    controls_.Estado->setText(QString::fromStdString(review_->StatusLine()));
}

void DeclarationWindow::RefreshReview() {
    period_typed_.stop();
    if (const DeclarationTexts texts = CurrentTexts(); !ReviewFits(texts)) ReviewTable(texts);
}

void DeclarationWindow::showEvent(QShowEvent* event) {
    Form::showEvent(event);
    ShowCompany();
    RefreshReview();
}

void DeclarationWindow::PegarDatosClick() { PasteTable(); }

bool DeclarationWindow::ReviewBeforeUse(DeclarationTexts& texts) {
    for (;;) {
        // The last review serves while the table, the company and the period are as it saw them.
        if (!ReviewFits(texts)) ReviewTable(texts);
        if (review_->Count() == 0) return true;
        std::map<std::size_t, std::string> typed;
        const ReviewChoice choice = ShowReview(
            this, *review_, Table(),
            [this](int row, int col) { return ShowGridCell(controls_.Grid, row, col); }, &typed);
        if (choice == ReviewChoice::kCancel) return false;
        if (choice == ReviewChoice::kSaveAsIs) return true;
        // Applied, then reviewed again: with nothing left the caller goes on, otherwise the dialog
        // shows what remains.
        const std::shared_ptr<const Findings> review = review_;
        try {
            model_->Change(
                [&](WithholdingsTable& table) { declaration_.Correct(*review, table, texts, typed); });
        } catch (...) {
            ReviewTable(texts);  // the table is as it was: its tints and status line come back
            throw;
        }
        controls_.Mes->setEditText(QString::fromStdString(texts.month));
        controls_.Ano->setEditText(QString::fromStdString(texts.year));
    }
}

void DeclarationWindow::GenerarArchivoClick() {
    // Another copy of the program may have stored a new RIF since this one loaded the file.
    if (V_Configurar) V_Configurar->ReloadIfChangedOnDisk();
    if (!rows_company_.ConfirmFor(this)) return;
    DeclarationTexts texts = CurrentTexts();
    // What would make the file malformed is refused before anything is asked.
    declaration_.Validate(Table(), texts);
    if (!ReviewBeforeUse(texts)) return;
    if (!ReadyToSave(texts)) return;
    // A file that would be refused is reported before the user picks a place for it.
    declaration_.Validate(Table(), texts);
    const DeclarationFile file = declaration_.File(texts);
    SaveDialog1.settings = SaveDialogSettings{
        .title = words_.save_title,
        .filter = std::string(file.filter),
        .defaultExtension = std::string(file.extension),
        .fileName = file.name,
        .folder = LastFolder(words_.saved),
    };
    const std::optional<std::string> path = SaveDialog1.Execute(this);
    if (!path) return;
    RefuseTarget(*path);
    WriteFileAtomically(*path, [&](ByteSink& sink) { declaration_.Write(Table(), texts, sink); });
    RememberFolder(words_.saved, FolderOf(*path));
    // Said where the user looks, so that a save is never a silent guess; the figures stay.
    controls_.Estado->setText(QString::fromStdString(review_->StatusLine()) +
                              QStringLiteral(" · Guardado en ") + QString::fromStdString(*path));
}

void DeclarationWindow::AbrirArchivoClick() {
    OpenDialog1.settings = OpenDialogSettings{
        .title = words_.open_title,
        .filter = words_.open_filter,
        .folder = LastFolder(FolderKind::kHojas),
    };
    const std::optional<std::string> path = OpenDialog1.Execute(this);
    if (!path) return;
    RememberFolder(FolderKind::kHojas, FolderOf(*path));
    // A name typed without a known extension is read as the paste reads text.
    const FileFormat format = FormatOfPath(*path).value_or(FileFormat::Text);
    const std::string name = "\"" + QFileInfo(QString::fromStdString(*path)).fileName().toStdString() + "\"";
    RefuseToOpen(format, name);
    int error = 0;
    std::optional<std::string> bytes = ReadWholeFile(*path, &error, kMaxInputBytes);
    if (!bytes) {
        const std::string reason = error == EFBIG ? "tiene más de " + std::to_string(kMaxInputBytes >> 20) +
                                                        " MB, mucho más que " + words_.a_real_one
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
    WithholdingsTable table = std::move(opened.table);
    model_->Change([&table](WithholdingsTable& grid) { grid = std::move(table); });
    rows_company_.Arrived(RowsCompany::Arrival::kOpened);
    Opened(opened);
}
