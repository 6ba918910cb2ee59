/*
 * Holds the program's folder and cuts a path down to its folder, keeping the last separator so
 * that a file name can be appended directly.
 */
#include "configurar/ProgramDir.h"

std::string ProgramDir;

std::string ProgramDirOf(std::string_view programPath, std::string_view separators) {
    const std::size_t last = programPath.find_last_of(separators);
    if (last == std::string_view::npos) return std::string(programPath);
    return std::string(programPath.substr(0, last + 1));
}
