#include "configurar/SettingsSave.h"

#include "configurar/SettingsFile.h"
#include "files/AtomicFile.h"

std::string SaveSettingsFile(const std::string& path, SettingsPages& pages) {
    // The bytes are complete (and every value checked) before the file is touched.
    std::string bytes = SaveConfigurationBytes(pages);
    WriteFileAtomically(path, bytes);
    return bytes;
}
