#include "configurar/Configurar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <vector>

#include "configurar/Forma_Configurar_Empresa.h"
#include "configurar/Forma_Configurar_Generales.h"
#include "configurar/ProgramDir.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsSave.h"
#include "files/AtomicFile.h"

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
    FormPage(QList<QWidget*> fields, QWidget* sheet) : fields_(std::move(fields)), sheet_(sheet) {}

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
        SetTabSheetCaption(sheet_, QString::fromStdString(caption));
    }

  private:
    QLineEdit* Edit(int field) const { return qobject_cast<QLineEdit*>(fields_.at(field)); }

    QList<QWidget*> fields_;
    QWidget* sheet_;
};

TV_Forma_Configurar_Empresa* CompanyFormOf(const QWidget* sheet) {
    return sheet->findChild<TV_Forma_Configurar_Empresa*>(QString(), Qt::FindDirectChildrenOnly);
}

// The window's pages as the settings model sees them: the general-settings page, and one company
// page per tab of Empresas, in tab order.
class WindowPages : public SettingsPages {
  public:
    WindowPages(TV_Forma_Configurar_Generales* general, QTabWidget* tabs, std::function<void()> append)
        : general_(general->Fields(), nullptr), tabs_(tabs), append_(std::move(append)) {}

    SettingsPage& GeneralPage() override { return general_; }
    int CompanyCount() const override { return tabs_->count(); }
    SettingsPage& CompanyPage(int index) override {
        QWidget* sheet = tabs_->widget(index);
        const TV_Forma_Configurar_Empresa* form = CompanyFormOf(sheet);
        companies_.push_back(std::make_unique<FormPage>(form ? form->Fields() : QList<QWidget*>(), sheet));
        return *companies_.back();
    }
    void AppendCompanyPage() override { append_(); }

  private:
    FormPage general_;
    QTabWidget* tabs_;
    std::function<void()> append_;
    std::vector<std::unique_ptr<FormPage>> companies_;
};
}  // namespace

TV_Configurar::TV_Configurar() {
    setupUi(this);
    baseTitle_ = windowTitle();
    Ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    Cancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    OnClick(AgregarEmpresa, this, &TV_Configurar::AgregarEmpresaClick);
    OnClick(EliminarEmpresa, this, &TV_Configurar::EliminarEmpresaClick);
}

void TV_Configurar::FormCreate() {
    GeneralPage = NewForm<TV_Forma_Configurar_Generales>();
    EmbedPageForm(Panel_Generales, GeneralPage);
    LoadConfiguration();
    RefreshCompanyList();
}

void SetCompanySelector(std::function<QComboBox*()> selector) { SelectorSource() = std::move(selector); }

void TV_Configurar::EmbedPageForm(QWidget* container, Form* form) { EmbedForm(container, form); }

void TV_Configurar::LoadConfiguration() {
    WindowPages pages(GeneralPage, Empresas, [this] { AgregarEmpresaClick(); });
    // A file that is missing or cannot be read loads as an empty one, without a word.
    settingsFile_ = LocateSettingsFile(ProgramDir);
    // The title says which file the window shows, since it is not always the one beside the program.
    setWindowTitle(baseTitle_ + QStringLiteral(" — ") + QString::fromStdString(settingsFile_.path));
    LoadConfigurationText(ReadWholeFile(settingsFile_.path).value_or(std::string()), pages);
}

void TV_Configurar::SaveConfiguration() {
    lastSaveFailed_ = true;  // until the file is written
    WindowPages pages(GeneralPage, Empresas, [this] { AgregarEmpresaClick(); });
    SaveSettingsFile(settingsFile_, pages);
    lastSaveFailed_ = false;
    RefreshCompanyList();
}

void TV_Configurar::RefreshCompanyList() {
    QComboBox* selector = CompanySelector();
    if (!selector || !V_Configurar) return;
    QTabWidget* tabs = V_Configurar->Empresas;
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

void TV_Configurar::AgregarEmpresaClick() {
    auto* sheet = new QWidget;
    Empresas->setCurrentIndex(Empresas->addTab(sheet, QString()));
    auto* form = NewForm<TV_Forma_Configurar_Empresa>();
    EmbedPageForm(sheet, form);
    // A page added now would come last in the Tab order; its fields belong right after the tabs.
    QWidget* previous = Empresas->tabBar();
    for (QWidget* field : form->Fields()) {
        QWidget::setTabOrder(previous, field);
        previous = field;
    }
}

void TV_Configurar::EliminarEmpresaClick() {
    const int index = Empresas->currentIndex();
    if (index < 0) return;
    QWidget* sheet = Empresas->widget(index);
    delete CompanyFormOf(sheet);
    delete sheet;  // its tab goes with it
    // The page that followed the removed one shows, or the first one after the last was removed.
    if (Empresas->count() > 0) Empresas->setCurrentIndex(index < Empresas->count() ? index : 0);
}

QWidget* TV_Configurar::FindSelectedCompanyPage() const {
    const QComboBox* selector = CompanySelector();
    if (!selector) return nullptr;
    const QString text = selector->currentText();
    for (int i = 0; i < Empresas->count(); ++i) {
        if (Empresas->tabText(i) == text) return Empresas->widget(i);
    }
    return nullptr;
}

std::string TV_Configurar::GetCompanyField(const std::string& name) const {
    const QWidget* sheet = FindSelectedCompanyPage();
    const TV_Forma_Configurar_Empresa* form = sheet ? CompanyFormOf(sheet) : nullptr;
    if (!form) return {};
    const QString wanted = QString::fromStdString(name);
    for (QWidget* field : form->Fields()) {
        if (field->objectName() != wanted) continue;
        auto* edit = qobject_cast<QLineEdit*>(field);
        return edit ? edit->text().toStdString() : std::string();
    }
    return {};
}
