#pragma once

#include <string>
#include <string_view>

// The folder of the running program's file, ending in the separator the program's path has there.
// Empty until the main window's creation sets it; the settings file is looked for there.
extern std::string ProgramDir;

// The text of programPath up to and including its last separator; the whole path when it holds
// none. separators lists what the system takes as one: "/" on Linux, where a backslash is an
// ordinary character of a name; "\\/" on Windows, which takes both, so a path written with slashes
// (as Qt reports it) still yields its folder.
std::string ProgramDirOf(std::string_view programPath, std::string_view separators);
