#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the settings file lives. Beside the program, as always, when a file is already there (a
// portable copy carries its companies with it) or when the program's folder can take a new file;
// otherwise, as for a program installed in /usr/bin, in the user's configuration folder.

// The names the desktop program gives Qt (organisation, application); the user's folder ends in them.
inline constexpr std::string_view kOrganizationName = "Morvak";
inline constexpr std::string_view kApplicationName = "Anexo";

// The user's configuration folder for the program, ending in '/'. The folder Qt's
// QStandardPaths::AppConfigLocation names on Linux, computed without Qt so that the command-line
// program finds the same file: XDG_CONFIG_HOME as given when it is set and not empty, otherwise
// HOME (cleaned of "//", "." and "..", "/" when empty or unset) followed by "/.config"; then the
// organisation and the application.
std::string UserSettingsFolder(std::optional<std::string_view> xdgConfigHome,
                               std::optional<std::string_view> home);

struct SettingsFileLocation {
    std::string path;           // the file's full path
    bool inUserFolder = false;  // the folder may still have to be created before a save
    bool operator==(const SettingsFileLocation&) const = default;
};

// Where the settings file is. programDir ends in its separator; userFolder in '/'.
SettingsFileLocation ChooseSettingsFile(std::string_view programDir, bool fileBesideProgram,
                                        bool programDirWritable, std::string_view userFolder);
