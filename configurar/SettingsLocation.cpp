#include "configurar/SettingsLocation.h"

#include <filesystem>

#include "configurar/SettingsFile.h"

namespace {

// Qt cleans the home folder (QDir::cleanPath): no doubled separators, no "." or "..", no trailing
// separator except for the root itself.
std::string CleanPath(std::string_view path) {
    // Through char8_t: a narrow path is read in the ANSI code page on Windows, which mangles "Año".
    const std::u8string normal =
        std::filesystem::path(std::u8string(path.begin(), path.end())).lexically_normal().generic_u8string();
    std::string clean(normal.begin(), normal.end());
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

}  // namespace

std::string UserSettingsFolder(std::optional<std::string_view> xdgConfigHome,
                               std::optional<std::string_view> home) {
    std::string folder;
    if (xdgConfigHome && !xdgConfigHome->empty()) {
        folder = std::string(*xdgConfigHome);
    } else {
        std::string cleanHome = home ? CleanPath(*home) : std::string();
        if (cleanHome.empty()) cleanHome = "/";
        folder = cleanHome + "/.config";
    }
    folder += '/';
    folder += kOrganizationName;
    folder += '/';
    folder += kApplicationName;
    folder += '/';
    return folder;
}

SettingsFileLocation ChooseSettingsFile(std::string_view programDir, bool fileBesideProgram,
                                        bool programDirWritable, std::string_view userFolder) {
    if (fileBesideProgram || programDirWritable) return {SettingsFilePath(programDir), false};
    return {SettingsFilePath(userFolder), true};
}
