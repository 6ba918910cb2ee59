#pragma once

#include <string>
#include <string_view>

#include "configurar/SettingsLocation.h"
#include "configurar/SettingsPages.h"

// Writes the settings file for the pages, atomically: a value the file cannot hold, a missing folder,
// a full disk or a failed rename throws UserError (naming the company and field, or the path) and
// leaves the old file whole, with no temporary file beside it. Gives the bytes written.
std::string SaveSettingsFile(const std::string& path, SettingsPages& pages);

// The settings file of a program in programDir (which ends in its separator), as the folders and
// the environment (XDG_CONFIG_HOME, HOME) are now: see SettingsLocation.h.
SettingsFileLocation LocateSettingsFile(std::string_view programDir);

// SaveSettingsFile into location, first creating the user's configuration folder when the file
// goes there and the folder is missing; a folder that cannot be created throws UserError naming it.
std::string SaveSettingsFile(const SettingsFileLocation& location, SettingsPages& pages);
