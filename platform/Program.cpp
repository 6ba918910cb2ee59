#include "platform/Program.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <cstring>
#include <utility>

#include "files/FileSystem.h"

namespace {
std::function<std::string()>& PathProvider() {
    static std::function<std::string()> provider;
    return provider;
}
}  // namespace

std::string ProgramPath() {
    if (PathProvider()) return PathProvider()();
    // The same answer the command-line program gets; empty when the system cannot tell.
    return ProgramFilePath().value_or(std::string());
}

void SetProgramPathProvider(std::function<std::string()> provider) { PathProvider() = std::move(provider); }

QString ApplicationTitleFor(const QString& programPath) {
    // The file name is what follows the last separator of either kind.
    const qsizetype lastSeparator = std::max(programPath.lastIndexOf('/'), programPath.lastIndexOf('\\'));
    QString name = programPath.mid(lastSeparator + 1);
    const qsizetype stop = name.indexOf('.');
    if (stop >= 0) name.truncate(stop);
    if (name.isEmpty()) return name;
    // The first character may be a surrogate pair: keep it whole.
    const qsizetype firstLength = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(firstLength) + name.mid(firstLength).toLower();
}

QString ApplicationTitle() { return ApplicationTitleFor(QString::fromStdString(ProgramPath())); }

QString VenezuelanSpanish(QString text) {
    // Both words are masculine, so the articles and adjectives around them stay right.
    static const std::pair<QString, QString> kWords[] = {
        {QStringLiteral("ficheros"), QStringLiteral("archivos")},
        {QStringLiteral("Ficheros"), QStringLiteral("Archivos")},
        {QStringLiteral("fichero"), QStringLiteral("archivo")},
        {QStringLiteral("Fichero"), QStringLiteral("Archivo")}};
    for (const auto& [spain, venezuela] : kWords) text.replace(spain, venezuela);
    return text;
}

namespace {
// Qt's Spanish texts, in the words a Venezuelan user reads: Qt's translation says "fichero".
class VenezuelanTranslator : public QTranslator {
  public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                      int n = -1) const override {
        QString text = QTranslator::translate(context, source, disambiguation, n);
        if (text.isEmpty()) text = MissingFromQt(context, source);
        return VenezuelanSpanish(text);
    }

  private:
    // What Qt's Spanish file lacks (its translators have not caught up with Qt 6's file type names),
    // so that a folder's type reads "Carpeta" in the file dialogs.
    static QString MissingFromQt(const char* context, const char* source) {
        static const struct {
            const char* context;
            const char* source;
            const char* spanish;
        } kMissing[] = {
            {"QAbstractFileIconProvider", "Folder", "Carpeta"},
            {"QAbstractFileIconProvider", "Drive", "Unidad"},
        };
        if (!context || !source) return {};
        for (const auto& m : kMissing)
            if (std::strcmp(m.context, context) == 0 && std::strcmp(m.source, source) == 0)
                return QString::fromUtf8(m.spanish);
        return {};
    }
};
}  // namespace

bool LoadSpanishTranslations(QApplication& app) {
    auto* translator = new VenezuelanTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/qtbase_es.qm")) &&
        !translator->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    // Texts Qt takes from its own data by the default locale (file types' names) in Spanish too.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Venezuela));
    return true;
}

void RegisterBundledFonts() {
    QDirIterator fonts(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files);
    while (fonts.hasNext()) QFontDatabase::addApplicationFont(fonts.next());
}
