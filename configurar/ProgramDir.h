#pragma once

#include <string>
#include <string_view>

// The folder of the running program's file, ending in the platform's separator. Empty until the
// main window's creation sets it; the settings file is looked for there.
extern std::string ProgramDir;

// The text of programPath up to and including its last separator; the whole path when it holds
// none. Only separator counts: with '\\' a '/' is an ordinary character, and the other way round.
std::string ProgramDirOf(std::string_view programPath, char separator);
