/*
 * Leads the user from withholdings to certificates on disk, one question at a time. The three
 * functions that make them share a path: check the agent, build a first batch only to learn which
 * names are missing, ask for those, ask the remaining questions, then build a second batch with
 * the chosen folder, give it the names, plan and write. A cancelled question returns before Write,
 * while input that cannot be used throws UserError to the caller. The templates in the unnamed
 * namespace are shared by the batch types that have the members they call.
 */
#include "comprobantes/ui/Comprobantes.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/UserError.h"
#include "comprobantes/CertificateBatch.h"
#include "comprobantes/CertificateSettings.h"
#include "configurar/ui/Configurar.h"
#include "files/AtomicFile.h"
#include "fiscal/Period.h"
#include "fiscal/Rif.h"
#include "importar/OpenFile.h"
#include "iva/IvaCertificateBatch.h"
#include "platform/Ask.h"
#include "platform/ErrorBox.h"
#include "platform/FolderDialog.h"
#include "platform/FolderPreferences.h"
#include "platform/ItemEditing.h"
#include "platform/Question.h"
#include "platform/Today.h"

// ---- The missing names ---------------------------------------------------------------------------------

TV_Nombres_Beneficiarios::TV_Nombres_Beneficiarios(QWidget* parent) : Form(parent) {
    setupUi(this);
    Nombres->verticalHeader()->setVisible(false);
    Nombres->horizontalHeader()->setStretchLastSection(true);
    Nombres->setColumnWidth(0, 100);
    Nombres->setColumnWidth(1, 220);
    // Typing over the current cell is enough to start the editor. The RIF column stays out of it
    // because Fill takes ItemIsEditable from its items.
    Nombres->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    LetTabLeave(Nombres);
    // The table first, then the buttons: what the user came to do is type the names.
    setTabOrder(Nombres, Aceptar);
    setTabOrder(Aceptar, Cancelar);
    // Enter that ends a name goes on to the next empty one, once the name is in its cell.
    connect(Nombres->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Qt's delegate gives this hint on Enter; Tab, Escape and loss of focus give
                // others and do not move the row. The zero timer runs NextEmptyName after the
                // handlers of closeEditor are done, the view's own included, so that moving the
                // cell and the focus does not mix with closing the editor. With this as its
                // context, the call is dropped if the dialog is destroyed first.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QTimer::singleShot(0, this, [this] { NextEmptyName(); });
            });
}

void TV_Nombres_Beneficiarios::NextEmptyName() {
    const int rows = Nombres->rowCount();
    // With no current cell currentRow is -1; taking it as row 0 keeps the modulo below from going
    // negative.
    const int from = std::max(Nombres->currentRow(), 0);
    // Steps 1 to rows visit each row once and the current one last: with 3 rows and row 1 current
    // the order is 2, 0, 1. If the current row has the only empty name, the keyboard stays on it.
    // With no rows the modulo by zero is never reached.
    for (int step = 1; step <= rows; ++step) {
        const int row = (from + step) % rows;
        const QTableWidgetItem* name = Nombres->item(row, 1);
        if (!name || name->text().trimmed().isEmpty()) {
            Nombres->setCurrentCell(row, 1);
            Nombres->setFocus();
            return;
        }
    }
    // The click takes the same way as the user's own, so AskMissingNames still checks the names
    // afterwards.
    Aceptar->click();
}

void TV_Nombres_Beneficiarios::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* focused = focusWidget();
    // The cell editor is a child of the table, hence isAncestorOf. Enter is accepted here and does
    // not reach Form::keyPressEvent; on the buttons it still does. With an editor open nothing
    // more is done, because the closeEditor connection already moves on and a second call would
    // skip a row.
    if (enter && focused && (focused == Nombres || Nombres->isAncestorOf(focused))) {
        event->accept();
        // From a cell being written, the editor's own Enter moves on once the text is kept.
        if (focused == Nombres) NextEmptyName();
        return;
    }
    Form::keyPressEvent(event);
}

void TV_Nombres_Beneficiarios::Fill(const std::vector<std::string>& rifs) {
    Nombres->setRowCount(static_cast<int>(rifs.size()));
    for (int row = 0; row < static_cast<int>(rifs.size()); ++row) {
        auto* rif =
            new QTableWidgetItem(QString::fromStdString(PrintedRif(rifs[static_cast<std::size_t>(row)])));
        // GiveNames hands each name to the batch by its RIF, and Typed reads that RIF back from
        // this cell, so it must not be edited.
        rif->setFlags(rif->flags() & ~Qt::ItemIsEditable);
        Nombres->setItem(row, 0, rif);
        Nombres->setItem(row, 1, new QTableWidgetItem());
        Nombres->setItem(row, 2, new QTableWidgetItem());
    }
    // Row 0 is the first empty name, since every name cell has just been made empty. Callers pass
    // at least one RIF: AskNamesFirst does not open the dialog for an empty list.
    Nombres->setCurrentCell(0, 1);
    Nombres->setFocus();
}

std::vector<Beneficiary> TV_Nombres_Beneficiarios::Typed() const {
    std::vector<Beneficiary> out;
    for (int row = 0; row < Nombres->rowCount(); ++row) {
        // A cell without an item reads as empty text. Trimming makes a name of blanks count as
        // empty, the same test NextEmptyName applies.
        auto text = [&](int col) {
            const QTableWidgetItem* item = Nombres->item(row, col);
            return item ? item->text().trimmed().toStdString() : std::string();
        };
        out.push_back({PlainRif(text(0)), text(1), text(2)});
    }
    return out;
}

namespace {

MissingNamesAnswerer& NamesAnswerer() {
    // One function for the whole process, created on first use. It starts empty, which is what
    // makes AskMissingNames show the dialog.
    static MissingNamesAnswerer answerer;
    return answerer;
}

}  // namespace

void SetMissingNamesAnswerer(MissingNamesAnswerer answerer) { NamesAnswerer() = std::move(answerer); }

std::optional<std::vector<Beneficiary>> AskMissingNames(QWidget* parent,
                                                        const std::vector<std::string>& rifs) {
    // The answer is passed on as it comes, without the check for empty names made below.
    if (NamesAnswerer()) return NamesAnswerer()(parent, rifs);
    TV_Nombres_Beneficiarios dialog(parent);
    FinishForm(&dialog);
    dialog.Fill(rifs);
    // The same dialog object is shown again after the error box, so what was typed stays in the
    // table. The loop ends only when the user cancels or each row has a name; an empty address is
    // accepted. Two rows without a name give one message with both RIFs, separated by a comma.
    for (;;) {
        if (dialog.ShowModal() != ModalResult::Ok) return std::nullopt;
        std::vector<Beneficiary> typed = dialog.Typed();
        std::string empty;
        for (const Beneficiary& b : typed)
            if (b.name.empty()) empty += (empty.empty() ? "" : ", ") + PrintedRif(b.rif);
        if (empty.empty()) return typed;
        ShowErrorBox(&dialog, QString::fromStdString("Falta el nombre de " + empty + "."));
    }
}

// ---- Making them -----------------------------------------------------------------------------------------

namespace {

// The separator is kept, so a file name can be appended directly: "C:/datos/a.ini" gives
// "C:/datos/". Either slash counts, and a bare file name gives an empty folder.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

CertificateJob JobFor(const CertificateContext& context) {
    int error = 0;
    const auto bytes = ReadPlainFile(context.settings_path, &error);
    // The UT and the mode come from the file as it is on disk now, while the agent comes from the
    // context. A file that yields no bytes is read as empty text.
    const CertificateSettings settings =
        ReadCertificateSettings(SettingsList::FromFileBytes(bytes.value_or(std::string())));
    // The issue date and the creation stamp are taken once and travel with the job, so the first
    // batch and the one that writes carry the same values. Year, month, folder, grouping and the
    // waiting callback are left for the caller to fill in.
    CertificateJob job;
    job.lists_folder = FolderOf(context.settings_path);
    job.agent = context.agent;
    job.issued = DayMonthYear(Today());
    job.ut = settings.ut;
    job.mode = settings.mode;
    job.created = PdfCreatedNow();
    return job;
}

// The names still missing in a batch made to find them, asked for before any other question: the names
// (none when none is missing), or nothing when the user cancels.
template <class Batch>
std::optional<std::vector<Beneficiary>> AskNamesFirst(QWidget* parent, const Batch& batch) {
    // An empty vector tells the caller to go on with nothing to add, and nullopt tells it to stop.
    // Callers must therefore test the optional, not the number of names.
    if (batch.Missing().empty()) return std::vector<Beneficiary>{};
    return AskMissingNames(parent, batch.Missing());
}

// The names given, in the batch that writes: false when one is still missing.
template <class Batch>
bool GiveNames(Batch& batch, const std::vector<Beneficiary>& names) {
    // The batch that writes is a new object without the answers given for the first one, so they
    // are entered here before Missing is asked again. Callers do this before Plan and stop on
    // false.
    for (const Beneficiary& b : names) batch.Name(b.rif, b.name, b.address);
    return batch.Missing().empty();
}

// One question for the whole batch before files that exist are replaced: false to stop.
template <class Batch>
bool MayReplace(QWidget* parent, const Batch& batch) {
    // Callers ask this after the last Plan and right before Write. One file is named alone; with
    // 3, the question gives the number and the name of the first. Any answer but button 0 stops.
    const std::vector<std::string> existing = batch.Existing();
    if (existing.empty()) return true;
    const std::string name = std::filesystem::path(existing.front()).filename().string();
    const std::string text = existing.size() == 1
                                 ? "Ya existe el archivo " + name + " en la carpeta. ¿Reemplazarlo?"
                                 : "Ya existen " + std::to_string(existing.size()) +
                                       " de estos archivos en la carpeta (" + name +
                                       ", …). ¿Reemplazarlos todos?";
    return AskQuestion(parent, text, {"Reemplazar", "Cancelar"}) == 0;
}

// When the withholdings are on certificates made the other way, one question: annul them and make the
// new ones say so, or keep them and make the period again their way. false to stop.
template <class Batch>
bool SettleEarlier(QWidget* parent, Batch& batch, const std::string& period) {
    if (batch.Earlier().empty()) return true;
    // The first wording is the grouping just chosen, the second its opposite, which is how the
    // earlier certificates were made. If the user chose one per beneficiary, made_as speaks of one
    // per withholding.
    const std::string asked(GroupingWords(batch.GroupedAs()));
    const std::string made_as(GroupingWords(OtherGrouping(batch.GroupedAs())));
    const int answer = AskQuestion(
        parent,
        EarlierText(batch.Earlier(), made_as) +
            ".\n\n«Anular y sustituir» los anula en el registro y hace los nuevos " + asked +
            ", cada uno diciendo a cuál sustituye. «Conservar los anteriores» " + "los conserva y hace " +
            period + " otra vez " + made_as + ", con sus mismos números.",
        {"Anular y sustituir", "Conservar los anteriores", "Cancelar"});
    if (answer != 0 && answer != 1) return false;
    // Button 0 annuls the earlier certificates and button 1 keeps them; the answers that stop have
    // already returned.
    batch.Decide(answer == 0 ? EarlierCertificates::kAnnul : EarlierCertificates::kKeep);
    // The caller's plan was made before this decision, so it is made again before MayReplace and
    // Write rely on it.
    batch.Plan();
    return true;
}

// Shown while a write waits for another run's numbering (a command line, another window) to end,
// so that nobody takes the still window for a hung one; gone when the making ends.
class WaitingNote {
  public:
    explicit WaitingNote(QWidget* parent) : parent_(parent) {}
    ~WaitingNote() {
        // box_ is set only once the callback has run, so a write that never waited leaves the
        // cursor alone. The box itself is destroyed with the members, after this body.
        if (box_) QApplication::restoreOverrideCursor();
    }
    WaitingNote(const WaitingNote&) = delete;
    WaitingNote& operator=(const WaitingNote&) = delete;

    std::function<void()> Callback() {
        // The function keeps a pointer to this note, so the note must outlive the batch that may
        // call it. The callers declare it before the batch that writes, which is then destroyed
        // first.
        return [this] {
            box_ = std::make_unique<QMessageBox>(
                QMessageBox::Information, QStringLiteral("Morvak Anexo"),
                QStringLiteral("Otro programa está numerando comprobantes con esta configuración: se espera "
                               "a que termine…"),
                QMessageBox::NoButton, parent_);
            // The box is shown without a loop of its own, so the callback returns and the writer
            // can go on waiting.
            box_->setWindowModality(Qt::NonModal);
            box_->show();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // This lets the box be painted before the writer goes back to its wait. User input is
            // held back so that a click cannot start another action in the middle of the write.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }

  private:
    QWidget* parent_;
    std::unique_ptr<QMessageBox> box_;
};

// The agent's name and RIF are required; without its address or phone the user is asked: false to stop.
bool AgentReady(QWidget* parent, const CertificateContext& context) {
    const Party& agent = context.agent;
    // Without a name or RIF there is nothing to ask: the error leaves the Make function before any
    // dialog. Other missing data only needs the user's consent, and the question names the company
    // by its RIF when it has no code.
    if (agent.rif.empty() || agent.name.empty())
        throw UserError(
            "Elija en la configuración una empresa con nombre y RIF: los comprobantes llevan sus datos.");
    const std::string missing =
        MissingAgentDataText(agent, context.code.empty() ? PrintedRif(agent.rif) : context.code);
    return missing.empty() || AskQuestion(parent, missing, {"Hacer igual", "Cancelar"}) == 0;
}

}  // namespace

CertificateContext SelectedCompanyContext() {
    CertificateContext context;
    // Without the configuration window the context stays empty, and AgentReady then refuses it for
    // having no name or RIF.
    if (!V_Configurar) return context;
    context.settings_path = V_Configurar->SettingsFilePath();
    context.code = V_Configurar->GetCompanyField(CompanyField::kCodigo);
    // The selected company's fields as the configuration window holds them, as for the export's RIF.
    context.agent.name = V_Configurar->GetCompanyField(CompanyField::kNombre);
    context.agent.rif = PlainRif(V_Configurar->GetCompanyField(CompanyField::kRif));
    context.agent.address = V_Configurar->GetCompanyField(CompanyField::kDireccion);
    context.agent.phone = V_Configurar->GetCompanyField(CompanyField::kTelefono);
    return context;
}

void RefuseProgramFileAsTarget(const std::string& path) {
    // Without the configuration window there is no settings path to compare with, so the target is
    // not checked here.
    if (!V_Configurar) return;
    const std::string settings = V_Configurar->SettingsFilePath();
    RefuseProgramFile(path, FolderOf(settings), settings);
}

void MakeMonthCertificates(QWidget* parent, const WithholdingsTable& table, const RelationTexts& texts,
                           const CertificateContext& context) {
    if (!AgentReady(parent, context)) return;
    CertificateJob job = JobFor(context);
    job.year = texts.year;
    job.month = texts.month;
    // This batch is a temporary whose job still lacks folder and grouping. It serves only to find
    // the missing names, so a user who cancels there has not yet been asked anything else.
    const auto names = AskNamesFirst(parent, CertificateBatch(table, job));
    if (!names) return;
    const int how = AskQuestion(parent,
                                "Comprobantes de retención de " + PeriodInWords(texts.year, texts.month) +
                                    ": ¿uno por beneficiario, con todas sus retenciones del mes, o uno por "
                                    "cada retención?",
                                {"Uno por beneficiario", "Uno por retención", "Cancelar"});
    if (how != 0 && how != 1) return;
    const auto folder =
        ChooseFolder(parent, "Carpeta para los comprobantes", LastFolder(FolderKind::kComprobantes));
    if (!folder) return;
    // Remembered as soon as it is chosen, so the next dialog opens there even if a later question
    // stops this run.
    RememberFolder(FolderKind::kComprobantes, *folder);
    job.folder = *folder;
    job.grouping = how == 0 ? Grouping::kPerBeneficiary : Grouping::kPerWithholding;
    WaitingNote note(parent);
    job.waiting = note.Callback();
    CertificateBatch batch(table, job);
    if (!GiveNames(batch, *names)) return;
    // The order matters: Plan comes once the names are in, SettleEarlier may decide and plan
    // again, and MayReplace looks at the files of the final plan just before Write.
    batch.Plan();
    if (!SettleEarlier(parent, batch, "el mes")) return;
    if (!MayReplace(parent, batch)) return;
    batch.Write();
    std::string notice = batch.Summary() + ".";
    // A RIF with two names in the table does not stop the run; it is told in the notice after the
    // certificates are written.
    for (const std::string& rif : batch.Conflicting())
        notice += "\n\nLa tabla da dos nombres al RIF " + PrintedRif(rif) + "; se usó el de la última fila.";
    ShowNotice(parent, notice, *folder);
}

void MakeYearStatements(QWidget* parent, const CertificateContext& context) {
    if (!AgentReady(parent, context)) return;
    const std::vector<std::string> paths =
        ChooseFiles(parent, "Relaciones del año para los AR-CV",
                    "Relaciones y hojas de cálculo (*.xml *.xlsx *.xlsm *.ods *.csv *.tsv *.txt)",
                    LastFolder(FolderKind::kRelacion));
    if (paths.empty()) return;
    // The tables live here while the batch reads them.
    std::vector<WithholdingsTable> tables;
    tables.reserve(paths.size());
    std::vector<RelationMonth> months;
    for (const std::string& path : paths) {
        int error = 0;
        std::optional<std::string> bytes = ReadWholeFile(path, &error);
        const std::string name = "\"" + std::filesystem::path(path).filename().string() + "\"";
        if (!bytes)
            throw UserError("No se pudo leer el archivo " + name + ": " + SystemErrorText(error) + ".");
        // A path that gives no format is read as text. The bytes are moved in because they are not
        // needed again.
        OpenedFile opened =
            ReadWithholdings(std::move(*bytes), FormatOfPath(path).value_or(FileFormat::Text), "", name);
        RelationMonth month;
        month.source = name;
        if (opened.relation) {
            // A relation carries its own period and agent's RIF, so both are taken from the file
            // and not from the selected company.
            const auto period = SplitPeriodo(opened.periodo);
            if (!period)
                throw UserError("El período de " + name + ", \"" + opened.periodo +
                                "\", no tiene la forma AAAAMM.");
            month.rif = opened.rif_agente;
            month.year = period->year;
            // The month is brought to two digits: "3" becomes "03", and "11" stays as it is.
            month.month = period->month.size() == 1 ? "0" + period->month : period->month;
        } else {
            const auto period = PeriodOfRows(opened.table);
            if (!period)
                throw UserError("El archivo " + name +
                                " no es una relación y sus fechas no son todas de un mismo mes: no se sabe "
                                "de qué mes es.");
            // A plain sheet names no agent, so it is taken as the selected company's and the RIF
            // comparison further down cannot fail on it.
            month.rif = context.agent.rif;
            month.year = period->first;
            month.month = period->second;
        }
        tables.push_back(std::move(opened.table));
        months.push_back(std::move(month));
    }
    // The pointers are taken only when the vector is complete. Adding or removing tables after
    // this could leave them dangling, and both annual batches are built from these months.
    for (std::size_t i = 0; i < months.size(); ++i) months[i].table = &tables[i];
    if (PlainRif(months.front().rif) != PlainRif(context.agent.rif))
        throw UserError("Las relaciones son del RIF " + PrintedRif(months.front().rif) +
                        ", pero la empresa seleccionada tiene el RIF " + PrintedRif(context.agent.rif) + ".");
    // As on the command line, relations the review finds errors in make nothing, before any question.
    std::string wrong;
    // All the files are reviewed before throwing, so one message lists each file with errors and
    // its count, as in "a.xml" (2 errores), "b.xml" (1 error).
    for (std::size_t i = 0; i < months.size(); ++i) {
        const std::size_t errors =
            ReviewRelation(tables[i], months[i].rif, months[i].year, months[i].month).Errors();
        if (errors > 0)
            wrong += (wrong.empty() ? "" : ", ") + months[i].source + " (" + std::to_string(errors) +
                     (errors == 1 ? " error)" : " errores)");
    }
    if (!wrong.empty())
        throw UserError("La revisión halló errores en " + wrong +
                        ": los AR-CV no se hacen mientras las relaciones tengan errores. Ábralas con «Abrir "
                        "archivo…», corríjalas y guárdelas otra vez.");
    CertificateJob job = JobFor(context);
    // Built without a folder, this batch answers two questions before anything is planned: which
    // names are missing and which months.
    AnnualBatch check(months, job);
    const auto names = AskNamesFirst(parent, check);
    if (!names) return;
    if (!check.MissingMonths().empty() &&
        AskQuestion(parent,
                    MissingMonthsText(check.MissingMonths()) + " ¿Hacer los AR-CV con los meses que hay?",
                    {"Continuar", "Cancelar"}) != 0)
        return;
    const auto folder = ChooseFolder(parent, "Carpeta para los AR-CV", LastFolder(FolderKind::kArcv));
    if (!folder) return;
    RememberFolder(FolderKind::kArcv, *folder);
    job.folder = *folder;
    WaitingNote note(parent);
    job.waiting = note.Callback();
    // A new batch is built because the folder and the waiting callback were put in the job after
    // the first one. There is no grouping to choose here, so no SettleEarlier step either.
    AnnualBatch batch(months, job);
    if (!GiveNames(batch, *names)) return;
    batch.Plan();
    if (!MayReplace(parent, batch)) return;
    batch.Write();
    ShowNotice(parent, batch.Summary() + ".", *folder);
}

std::optional<std::vector<std::string>> MakeFortnightCertificates(QWidget* parent,
                                                                  const WithholdingsTable& table,
                                                                  const Fortnight& fortnight,
                                                                  const CertificateContext& context) {
    if (!AgentReady(parent, context)) return std::nullopt;
    // The IVA job is another type and is filled in here instead of by JobFor; it takes no UT or
    // mode, so the settings file is not read for it.
    IvaCertificateJob job;
    job.lists_folder = FolderOf(context.settings_path);
    job.agent = context.agent;
    job.fortnight = fortnight;
    job.issued = DayMonthYear(Today());
    job.created = PdfCreatedNow();
    const auto names = AskNamesFirst(parent, IvaCertificateBatch(table, job));
    if (!names) return std::nullopt;
    // Only the wording depends on this: half 1 reads "1.ª" and any other value "2.ª". The month in
    // the question is what follows the first four characters of Periodo(), so "202503" gives "03".
    const std::string which = fortnight.half == 1 ? "1.ª" : "2.ª";
    const int how =
        AskQuestion(parent,
                    "Comprobantes de retención de IVA de la " + which + " quincena de " +
                        PeriodInWords(std::to_string(fortnight.year), fortnight.Periodo().substr(4)) +
                        ": ¿uno por proveedor, con todos sus documentos de la quincena, o uno por "
                        "cada documento?",
                    {"Uno por proveedor", "Uno por documento", "Cancelar"});
    if (how != 0 && how != 1) return std::nullopt;
    const auto folder = ChooseFolder(parent, "Carpeta para los comprobantes de IVA",
                                     LastFolder(FolderKind::kComprobantesIva));
    if (!folder) return std::nullopt;
    RememberFolder(FolderKind::kComprobantesIva, *folder);
    job.folder = *folder;
    job.grouping = how == 0 ? CertificateGrouping::kPerSupplier : CertificateGrouping::kPerDocument;
    WaitingNote note(parent);
    job.waiting = note.Callback();
    IvaCertificateBatch batch(table, job);
    if (!GiveNames(batch, *names)) return std::nullopt;
    batch.Plan();
    if (!SettleEarlier(parent, batch, "la quincena")) return std::nullopt;
    if (!MayReplace(parent, batch)) return std::nullopt;
    batch.Write();
    std::string notice = batch.Summary() + ".";
    for (const std::string& rif : batch.Conflicting())
        notice += "\n\nLa tabla da dos nombres al RIF " + PrintedRif(rif) + "; se usó el de la última fila.";
    ShowNotice(parent, notice, *folder);
    // The numbers are handed over only after Write has returned. Each earlier stop gives nullopt,
    // so a caller with a value knows the certificates were made.
    return batch.NumbersByRow();
}
