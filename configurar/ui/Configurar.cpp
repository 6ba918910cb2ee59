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

// A page of the settings model over a page form's fields. The fields are the form's edits, read
// and written directly: the window holds the settings between a load and a save.
class FormPage : public SettingsPage {
  public:
    FormPage(QList<QWidget*> fields, PageControl* tabs, int index)
        : fields_(std::move(fields)), tabs_(tabs), index_(index) {}

    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    std::string FieldName(int field) const override { return fields_.at(field)->objectName().toStdString(); }
    bool FieldIsEdit(int field) const override { return Edit(field) != nullptr; }
    std::string FieldText(int field) const override {
        QLineEdit* edit = Edit(field);
        return edit ? edit->text().toStdString() : std::string();
    }
    void SetFieldText(int field, const std::string& text) override {
        if (QLineEdit* edit = Edit(field)) edit->setText(QString::fromStdString(text));
    }
    void SetCaption(const std::string& caption) override {
        if (tabs_) tabs_->setTabText(index_, QString::fromStdString(caption));
    }

  private:
    QLineEdit* Edit(int field) const { return qobject_cast<QLineEdit*>(fields_.at(field)); }

    QList<QWidget*> fields_;
    PageControl* tabs_;
    int index_;
};

// A company page not built yet: the texts its edits will take wait in its tab's data, in the
// order of the form's fields. Ten thousand companies load without building ten thousand forms.
class StoredPage : public SettingsPage {
  public:
    StoredPage(PageControl* tabs, int index, const std::vector<CompanyField>& shape)
        : tabs_(tabs), index_(index), shape_(shape) {}

    int FieldCount() const override { return static_cast<int>(shape_.size()); }
    std::string FieldName(int field) const override { return shape_.at(field).name; }
    bool FieldIsEdit(int field) const override { return shape_.at(field).edit; }
    std::string FieldText(int field) const override {
        const QStringList texts = tabs_->tabData(index_).toStringList();
        return FieldIsEdit(field) && field < texts.size() ? texts[field].toStdString() : std::string();
    }
    void SetFieldText(int field, const std::string& text) override {
        if (!FieldIsEdit(field)) return;
        QStringList texts = tabs_->tabData(index_).toStringList();
        while (texts.size() < FieldCount()) texts.append(QString());
        texts[field] = QString::fromStdString(text);
        tabs_->setTabData(index_, texts);
    }
    void SetCaption(const std::string& caption) override {
        tabs_->setTabText(index_, QString::fromStdString(caption));
    }

  private:
    PageControl* tabs_;
    int index_;
    const std::vector<CompanyField>& shape_;
};

TV_Forma_Configurar_Empresa* CompanyFormOf(const QWidget* sheet) {
    return sheet->findChild<TV_Forma_Configurar_Empresa*>(QString(), Qt::FindDirectChildrenOnly);
}

// Company page index of the model: over its form once built, over its stored texts before.
std::unique_ptr<SettingsPage> CompanyPageAt(PageControl* tabs, int index,
                                            const std::vector<CompanyField>& shape) {
    if (const QWidget* sheet = tabs->MadeWidget(index)) {
        const TV_Forma_Configurar_Empresa* form = CompanyFormOf(sheet);
        return std::make_unique<FormPage>(form ? form->Fields() : QList<QWidget*>(), tabs, index);
    }
    return std::make_unique<StoredPage>(tabs, index, shape);
}

// The window's pages as the settings model sees them: the general-settings page, and one company
// page per tab of Empresas, in tab order.
class WindowPages : public SettingsPages {
  public:
    WindowPages(TV_Forma_Configurar_Generales* general, PageControl* tabs,
                const std::vector<CompanyField>& shape, std::function<void()> append)
        : general_(general->Fields(), nullptr, -1), tabs_(tabs), shape_(shape), append_(std::move(append)) {}

    SettingsPage& GeneralPage() override { return general_; }
    int CompanyCount() const override { return tabs_->count(); }
    SettingsPage& CompanyPage(int index) override {
        companies_.push_back(CompanyPageAt(tabs_, index, shape_));
        return *companies_.back();
    }
    void AppendCompanyPage() override { append_(); }

  private:
    FormPage general_;
    PageControl* tabs_;
    const std::vector<CompanyField>& shape_;
    std::function<void()> append_;
    std::vector<std::unique_ptr<SettingsPage>> companies_;
};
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
    {
        // The fields of a company page as its form makes them, for the pages not built yet.
        const std::unique_ptr<TV_Forma_Configurar_Empresa> form(NewForm<TV_Forma_Configurar_Empresa>());
        for (QWidget* field : form->Fields())
            companyFields_.push_back(
                {field->objectName().toStdString(), qobject_cast<QLineEdit*>(field) != nullptr});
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
    int loaded = 0;
    {
        WindowPages pages(GeneralPage, Empresas, companyFields_, [this] { AppendCompanySheet(); });
        loaded = LoadConfigurationText(file.bytes, pages);
    }
    // Pages that held stored companies the file no longer holds (another copy of the program removed
    // them) leave the window: kept, the next OK would bring them back without a word. Pages added
    // in this window beyond what was stored stay, as they always did.
    for (int i = std::min(Empresas->count(), loadedCompanies_) - 1; i >= loaded; --i) {
        if (QWidget* sheet = Empresas->MadeWidget(i)) delete CompanyFormOf(sheet);
        Empresas->removeTab(i);
    }
    loadedCompanies_ = loaded;
    // The last page created is the active one.
    if (Empresas->count() > before) Empresas->setCurrentIndex(Empresas->count() - 1);
    return loaded;
}

void TV_Configurar::SaveConfiguration() {
    lastSaveFailed_ = true;  // until the file is written
    WindowPages pages(GeneralPage, Empresas, companyFields_, [this] { AppendCompanySheet(); });
    FileOnDisk saved;
    saved.exists = true;
    saved.bytes = SaveSettingsFile(settingsFile_, pages);
    loaded_ = std::move(saved);
    loadedCompanies_ = Empresas->count();
    lastSaveFailed_ = false;
    RefreshCompanyList();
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
    const int index = Empresas->addTab(QString());
    Empresas->setTabData(index, QStringList());
    return index;
}

void TV_Configurar::BuildCompanyPage(int index, QWidget* sheet) {
    auto* form = NewForm<TV_Forma_Configurar_Empresa>();
    EmbedPageForm(sheet, form);
    const QStringList texts = Empresas->tabData(index).toStringList();
    const QList<QWidget*> fields = form->Fields();
    for (int i = 0; i < fields.size() && i < texts.size(); ++i) {
        if (auto* edit = qobject_cast<QLineEdit*>(fields[i])) edit->setText(texts[i]);
    }
    Empresas->setTabData(index, QVariant());  // the edits hold the texts from now on
    // The page's fields come right after the tabs in the Tab order, before the buttons: the code
    // first, as the page shows it on top, then the name and the RIF.
    QWidget* previous = Empresas->tabBar();
    for (QWidget* field : {static_cast<QWidget*>(form->codigo), static_cast<QWidget*>(form->nombre),
                           static_cast<QWidget*>(form->rif)}) {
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
    const int index = SelectedCompanyIndex();
    if (index < 0) return {};
    const std::unique_ptr<SettingsPage> page = CompanyPageAt(Empresas, index, companyFields_);
    const auto field = FindField(*page, name);
    return field && page->FieldIsEdit(*field) ? page->FieldText(*field) : std::string();
}
