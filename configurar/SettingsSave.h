#pragma once

#include <string>

#include "configurar/SettingsPages.h"

// Writes the settings file for the pages, atomically: a value the file cannot hold, a missing folder,
// a full disk or a failed rename throws UserError (naming the company and field, or the path) and
// leaves the old file whole, with no temporary file beside it. Gives the bytes written.
std::string SaveSettingsFile(const std::string& path, SettingsPages& pages);
