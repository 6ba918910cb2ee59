/*
 * Picks the settings file's place and replaces the file there. LocateSettingsFile gives a
 * location, and the overload taking it prepares the folder before handing its path to the overload
 * that writes.
 */
#include "configurar/SettingsSave.h"

#include "common/UserError.h"
#include "configurar/SettingsFile.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"

std::string SaveSettingsFile(const std::string& path, SettingsPages& pages) {
    // The bytes are complete (and every value checked) before the file is touched.
    std::string bytes = SaveConfigurationBytes(pages);
    WriteFileAtomically(path, bytes);
    // TV_Configurar keeps these bytes and compares them with later reads to notice outside
    // changes.
    return bytes;
}

SettingsFileLocation LocateSettingsFile(std::string_view programDir) {
    const std::string beside = SettingsFilePath(programDir);
    const ConfigurationEnvironment environment = UserConfigurationEnvironment();
    // An existing file beside the program wins even when its folder takes no new files.
    return ChooseSettingsFile(programDir, FileFactsOf(beside).exists,
                              CanCreateFilesIn(std::string(programDir)),
                              UserSettingsFolder(environment.base, environment.home));
}

std::string SaveSettingsFile(const SettingsFileLocation& location, SettingsPages& pages) {
    if (location.inUserFolder) {
        // Keeps the final slash: "/a/b/x.ini" gives "/a/b/".
        const std::string folder = location.path.substr(0, location.path.rfind('/') + 1);
        int error = 0;
        if (!CreateFolders(folder, &error)) {
            throw UserError("No se pudo crear la carpeta de configuración \"" + FullPath(folder) +
                            "\": " + SystemErrorText(error) + ".");
        }
    }
    return SaveSettingsFile(location.path, pages);
}
