#include "configurar/SettingsSave.h"

#include "configurar/SettingsFile.h"
#include "files/AtomicFile.h"

void SaveSettingsFile(const std::string& path, SettingsPages& pages) {
    // The bytes are complete (and every value checked) before the file is touched.
    WriteFileAtomically(path, SaveConfigurationBytes(pages));
}
