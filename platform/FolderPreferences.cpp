/*
 * Remembers the last folder used for each kind of file, and one folder shared by all kinds as a
 * fallback. LastFolder and RememberFolder reach the storage through CurrentStore, which creates
 * the QSettings store when none is installed.
 */
#include "platform/FolderPreferences.h"

#include <QSettings>

#include "configurar/SettingsLocation.h"
#include "platform/Text.h"

namespace {

// The platform's preferences of the program, by the names the program gives Qt.
class PreferencesStore : public FolderStore {
  public:
    std::string Read(std::string_view key) const override {
        // A key not yet written gives an empty string, which LastFolder takes as no folder.
        return Preferences().value(Q(key)).toString().toStdString();
    }
    void Write(std::string_view key, const std::string& folder) override {
        QSettings preferences = Preferences();
        preferences.setValue(Q(key), Q(folder));
    }

  private:
    static QSettings Preferences() {
        // QSettings can be neither copied nor moved, so it must be returned directly as a
        // temporary; a named local would not compile.
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, Q(kOrganizationName),
                         Q(kApplicationName));
    }
};

std::shared_ptr<FolderStore>& Store() {
    static std::shared_ptr<FolderStore> store;
    return store;
}

FolderStore& CurrentStore() {
    // Also runs after SetFolderStore(nullptr), which is how the platform's preferences come back.
    if (!Store()) Store() = std::make_shared<PreferencesStore>();
    return *Store();
}

// The keys are the preferences' own names, read back by nothing but this file.
std::string_view KeyOf(FolderKind kind) {
    switch (kind) {
        case FolderKind::kRelacion:
            return "carpetas/relacion";
        case FolderKind::kTxtIva:
            return "carpetas/txt_iva";
        case FolderKind::kComprobantes:
            return "carpetas/comprobantes";
        case FolderKind::kComprobantesIva:
            return "carpetas/comprobantes_iva";
        case FolderKind::kArcv:
            return "carpetas/arcv";
        case FolderKind::kHojas:
            return "carpetas/hojas";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "carpetas/otra";
}
constexpr std::string_view kLastOfAll = "carpetas/ultima";

}  // namespace

std::string LastFolder(FolderKind kind) {
    FolderStore& store = CurrentStore();
    const std::string folder = store.Read(KeyOf(kind));
    // If only kArcv has been remembered, asking for kHojas gives the folder of kArcv.
    return folder.empty() ? store.Read(kLastOfAll) : folder;
}

void RememberFolder(FolderKind kind, const std::string& folder) {
    // An empty folder would read back as none and wipe the shared fallback too.
    if (folder.empty()) return;
    FolderStore& store = CurrentStore();
    store.Write(KeyOf(kind), folder);
    store.Write(kLastOfAll, folder);
}

void SetFolderStore(std::shared_ptr<FolderStore> store) { Store() = std::move(store); }
