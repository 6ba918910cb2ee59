#include "configurar/ui/Configurar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include "common/UserError.h"
#include "configurar/ProgramDir.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsSave.h"
#include "configurar/ui/Forma_Configurar_Empresa.h"
#include "configurar/ui/Forma_Configurar_Generales.h"
#include "files/AtomicFile.h"
#include "platform/PageControl.h"
#include "platform/Question.h"

TV_Configurar* V_Configurar = nullptr;

namespace {
std::function<QComboBox*()>& SelectorSource() {
    static std::function<QComboBox*()> source;
    return source;
}

QComboBox* CompanySelector() { return SelectorSource() ? SelectorSource()() : nullptr; }

TV_Forma_Configurar_Empresa* CompanyFormOf(const QWidget* sheet) {
    return sheet->findChild<TV_Forma_Configurar_Empresa*>(QString(), Qt::FindDirectChildrenOnly);
}
}  // namespace

TV_Configurar::TV_Configurar() {
    setupUi(this);
    baseTitle_ = windowTitle();
    Ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    Cancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    OnClick(AgregarEmpresa, this, &TV_Configurar::AgregarEmpresaClick);
    OnClick(EliminarEmpresa, this, &TV_Configurar::EliminarEmpresaClick);
    Empresas->SetPageMaker([this](int index, QWidget* sheet) { BuildCompanyPage(index, sheet); });
}

void TV_Configurar::FormCreate() {
    GeneralPage = NewForm<TV_Forma_Configurar_Generales>();
    EmbedPageForm(Panel_Generales, GeneralPage);
    // The hidden general value edits the model's, as a company page's edits do its record.
    connect(GeneralPage->General, &QLineEdit::textChanged, this,
            [this](const QString& text) { companies_.SetGeneral(text.toStdString()); });
    // The UT table and the sustraendo edit the model's general settings. A table the user touched
    // is the user's: saved from then on, even when it still holds the program's first value.
    GeneralPage->onTableEdited = [this] { companies_.Settings().ut = GeneralPage->Rows(); };
    GeneralPage->onSustraendoChosen = [this] {
        companies_.Settings().sustraendo = GeneralPage->SustraendoChoice();
    };
    // After the buttons, Tab goes down the general page and then back to the company tabs.
    QWidget* previous = EliminarEmpresa;
    for (QWidget* control :
         {static_cast<QWidget*>(GeneralPage->TablaUT), static_cast<QWidget*>(GeneralPage->AgregarUT),
          static_cast<QWidget*>(GeneralPage->QuitarUT), static_cast<QWidget*>(GeneralPage->Sustraendo)}) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
    LoadConfiguration();
    RefreshCompanyList();
}

void SetCompanySelector(std::function<QComboBox*()> selector) { SelectorSource() = std::move(selector); }

void TV_Configurar::EmbedPageForm(QWidget* container, Form* form) { EmbedForm(container, form); }

TV_Configurar::FileOnDisk TV_Configurar::ReadFileOnDisk() const {
    FileOnDisk file;
    int error = 0;
    // Only a plain file: a FIFO or a device named like it must not hang the program.
    if (auto bytes = ReadPlainFile(settingsFile_.path, &error)) {
        file.exists = true;
        file.bytes = std::move(*bytes);
    } else if (error != ENOENT) {  // only a missing file means "no companies"
        file.exists = true;
        file.readable = false;
        file.error = error;
    }
    return file;
}

void TV_Configurar::LoadConfiguration() { LoadPages(); }

int TV_Configurar::LoadPages() {
    settingsFile_ = LocateSettingsFile(ProgramDir);
    // The title says which file the window shows, since it is not always the one beside the program.
    setWindowTitle(baseTitle_ + QStringLiteral(" — ") + QString::fromStdString(settingsFile_.path));
    const FileOnDisk file = ReadFileOnDisk();
    // Even a file that could not be read counts as loaded: its content is then what the window has
    // not seen, so OK asks before replacing it once it can be read.
    loaded_ = file;
    if (!file.readable) {
        throw UserError("No se pudo leer el archivo de configuración \"" + settingsFile_.path +
                        "\": " + SystemErrorText(file.error) +
                        ". No se muestran sus empresas, y la configuración no se guardará sobre ese archivo "
                        "mientras no se pueda leer.");
    }
    const int before = Empresas->count();
    const int loaded = companies_.Load(file.bytes);
    // The window shows what the model now holds: a tab for each record the load added, and the
    // loaded records' codes and texts; the pages after them keep theirs.
    while (Empresas->count() < companies_.Count()) Empresas->addTab(QString());
    if (GeneralPage) {
        GeneralPage->General->setText(QString::fromStdString(companies_.General()));
        GeneralPage->ShowSettings(companies_.Settings());
    }
    for (int i = 0; i < loaded; ++i) {
        Empresas->setTabText(i, QString::fromStdString(companies_.At(i).Get(CompanyField::kCodigo)));
        if (QWidget* sheet = Empresas->MadeWidget(i)) ShowRecord(i, sheet);
    }
    // Pages that held stored companies the file no longer holds (another copy of the program removed
    // them) leave the window: kept, the next OK would bring them back without a word. Pages added
    // in this window beyond what was stored stay, as they always did.
    for (int i = std::min(Empresas->count(), loadedCompanies_) - 1; i >= loaded; --i) {
        if (QWidget* sheet = Empresas->MadeWidget(i)) delete CompanyFormOf(sheet);
        Empresas->removeTab(i);
        companies_.Remove(i);
    }
    loadedCompanies_ = loaded;
    // The last page created is the active one.
    if (Empresas->count() > before) Empresas->setCurrentIndex(Empresas->count() - 1);
    return loaded;
}

void TV_Configurar::SaveConfiguration() {
    lastSaveFailed_ = true;  // until the file is written
    FileOnDisk saved;
    saved.exists = true;
    saved.bytes = SaveSettingsFile(settingsFile_, companies_);
    loaded_ = std::move(saved);
    loadedCompanies_ = Empresas->count();
    lastSaveFailed_ = false;
    RefreshCompanyList();
}

void TV_Configurar::CheckGeneralSettings() {
    auto& rows = companies_.Settings().ut;
    // The table the certificates use goes to the file at the first save, the program's own too, so
    // that the file says which UT they were made with.
    if (!rows) rows = companies_.Settings().ShownUtRows();
    rows = OrderedUtRows(*rows);
    if (GeneralPage) GeneralPage->ShowSettings(companies_.Settings());
}

bool TV_Configurar::MaySaveCompanies() {
    // Asked again after the RIFs are mended: what mending cannot reach (a code twice, an empty RIF)
    // is asked about in its own turn, not saved unseen.
    for (;;) {
        const std::vector<CompanyProblem> problems = FindCompanyProblems(companies_);
        if (problems.empty()) return true;
        const bool correctable = std::any_of(problems.begin(), problems.end(), [](const CompanyProblem& p) {
            return !p.rifInSeniatForm.empty();
        });
        std::string text = "Con estas empresas un archivo para el SENIAT podría salir mal:\n\n" +
                           CompanyProblemLines(companies_, problems) + "\n";
        std::vector<std::string> buttons;
        if (correctable) {
            text += "Corregir RIF y guardar: los RIF se escriben como se indica y se guarda.\n";
            buttons.push_back("Corregir RIF y guardar");
        }
        text +=
            "Guardar igual: se guarda tal como está escrito.\nVolver: la ventana sigue abierta, sin guardar.";
        buttons.push_back("Guardar igual");
        buttons.push_back("Volver");
        const int choice = AskQuestion(MainForm(), text, buttons);
        const int keep = correctable ? 1 : 0;
        if (choice == keep) return true;
        if (choice != 0) return false;  // "Volver", Escape, the close box
        WriteRifsInSeniatForm(companies_, problems);
        // Built pages show the RIFs as written now; the others show them when first built.
        for (int i = 0; i < Empresas->count(); ++i)
            if (QWidget* sheet = Empresas->MadeWidget(i)) ShowRecord(i, sheet);
    }
}

bool TV_Configurar::MayReplaceFile() {
    const std::string& path = settingsFile_.path;
    const FileOnDisk now = ReadFileOnDisk();
    if (!now.readable) {
        lastSaveFailed_ = true;  // the next opening shows what the user typed, not an empty window
        throw UserError("No se guardó la configuración: no se pudo leer el archivo \"" + path + "\" (" +
                        SystemErrorText(now.error) +
                        "), y reemplazarlo borraría lo que contiene. Lo escrito en la ventana se conserva.");
    }
    if (now == loaded_) return true;
    const std::string what = now.exists ? "cambió en el disco" : "se borró del disco";
    const int choice = AskQuestion(
        MainForm(),
        "El archivo de configuración \"" + path + "\" " + what +
            " desde que esta ventana lo leyó; quizás otra copia del programa lo guardó.\n\n"
            "Recargar el archivo: la ventana muestra lo que hay ahora en el archivo; se pierden los cambios "
            "hechos en ella.\n"
            "Guardar esta ventana: el archivo se reemplaza con lo que muestra la ventana; se pierde lo que "
            "se guardó desde fuera.\n"
            "Volver a la ventana: no se guarda nada todavía.",
        {"Recargar el archivo", "Guardar esta ventana", "Volver a la ventana"});
    if (choice == 1) return true;
    if (choice == 0) {
        // The window becomes the file: pages the file does not hold go too.
        const int stored = LoadPages();
        if (Empresas->count() > stored) {
            // From the last one back, so that no page is built only to be removed; the first shows,
            // as after removing the last page with "Eliminar Empresa".
            while (Empresas->count() > stored) {
                const int last = Empresas->count() - 1;
                if (QWidget* sheet = Empresas->MadeWidget(last)) delete CompanyFormOf(sheet);
                Empresas->removeTab(last);
            }
            companies_.Truncate(stored);
            Empresas->setCurrentIndex(0);
        }
        lastSaveFailed_ = false;
    }
    return false;
}

void TV_Configurar::ReloadIfChangedOnDisk() {
    if (lastSaveFailed_) return;
    const FileOnDisk now = ReadFileOnDisk();
    if (now == loaded_) return;
    if (!now.readable) {
        throw UserError("No se pudo leer el archivo de configuración \"" + settingsFile_.path +
                        "\" para tomar el RIF de la empresa: " + SystemErrorText(now.error) + ".");
    }
    LoadPages();
}

void TV_Configurar::RefreshCompanyList() {
    QComboBox* selector = CompanySelector();
    if (!selector || !V_Configurar) return;
    const PageControl* tabs = V_Configurar->Empresas;
    const QString text = selector->currentText();
    QStringList codes;
    for (int i = 0; i < tabs->count(); ++i) codes.append(tabs->tabText(i));
    selector->clear();
    selector->addItems(codes);
    if (selector->count() > 0) {
        selector->setCurrentIndex(0);
    } else {
        selector->setEditText(text);  // with no company the typed text stays as it was
    }
}

int TV_Configurar::AppendCompanySheet() {
    companies_.Append();
    return Empresas->addTab(QString());
}

void TV_Configurar::ShowRecord(int index, QWidget* sheet) {
    const TV_Forma_Configurar_Empresa* form = CompanyFormOf(sheet);
    if (!form) return;
    for (const CompanyField field : kCompanyFields) {
        if (QLineEdit* edit = form->Edit(field))
            edit->setText(QString::fromStdString(companies_.At(index).Get(field)));
    }
}

void TV_Configurar::BuildCompanyPage(int index, QWidget* sheet) {
    auto* form = NewForm<TV_Forma_Configurar_Empresa>();
    EmbedPageForm(sheet, form);
    ShowRecord(index, sheet);
    // Each edit edits its field of the record shown: the record of the sheet's tab, wherever
    // removing earlier tabs has moved it.
    for (const CompanyField field : kCompanyFields) {
        if (QLineEdit* edit = form->Edit(field)) {
            connect(edit, &QLineEdit::textChanged, this, [this, sheet, field](const QString& text) {
                const int at = Empresas->indexOf(sheet);
                if (at >= 0 && at < companies_.Count()) companies_.At(at).Set(field, text.toStdString());
            });
        }
    }
    // The page's fields come right after the tabs in the Tab order, before the buttons: the code
    // first, as the page shows it on top, then the others as they stand below it.
    QWidget* previous = Empresas->tabBar();
    for (QWidget* field : {static_cast<QWidget*>(form->codigo), static_cast<QWidget*>(form->nombre),
                           static_cast<QWidget*>(form->rif), static_cast<QWidget*>(form->direccion),
                           static_cast<QWidget*>(form->telefono)}) {
        QWidget::setTabOrder(previous, field);
        previous = field;
    }
}

void TV_Configurar::AgregarEmpresaClick() {
    const int index = AppendCompanySheet();
    Empresas->setCurrentIndex(index);
    // The new page is built at once, shown or not, and the user types its code first.
    if (QWidget* sheet = Empresas->widget(index)) {
        if (TV_Forma_Configurar_Empresa* form = CompanyFormOf(sheet)) form->codigo->setFocus();
    }
}

void TV_Configurar::EliminarEmpresaClick() {
    const int index = Empresas->currentIndex();
    if (index < 0) return;
    if (QWidget* sheet = Empresas->MadeWidget(index)) delete CompanyFormOf(sheet);
    // Its tab goes too; the page that followed shows, or the first one after the last was removed.
    Empresas->removeTab(index);
    companies_.Remove(index);
}

int TV_Configurar::SelectedCompanyIndex() const {
    const QComboBox* selector = CompanySelector();
    if (!selector) return -1;
    const QString text = selector->currentText();
    for (int i = 0; i < Empresas->count(); ++i) {
        if (Empresas->tabText(i) == text) return i;
    }
    return -1;
}

std::string TV_Configurar::SelectorText() const {
    const QComboBox* selector = CompanySelector();
    return selector ? selector->currentText().toStdString() : std::string();
}

QWidget* TV_Configurar::FindSelectedCompanyPage() const { return Empresas->widget(SelectedCompanyIndex()); }

std::string TV_Configurar::GetCompanyField(const std::string& name) const {
    const auto field = CompanyFieldNamed(name);
    return field ? GetCompanyField(*field) : std::string();
}

std::string TV_Configurar::GetCompanyField(CompanyField field) const {
    const int index = SelectedCompanyIndex();
    return index >= 0 ? companies_.At(index).Get(field) : std::string();
}
