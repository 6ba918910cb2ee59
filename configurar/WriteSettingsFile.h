#pragma once

#include <string>

// Replaces the file at path (UTF-8) with bytes, atomically: the bytes go to a temporary file in
// the same folder, reach the disk, and the temporary file is then renamed over path. On failure
// the old file is left whole, no temporary file remains, and UserError names the path and the
// system's reason.
void WriteSettingsFile(const std::string& path, const std::string& bytes);
