#include "configurar/ProgramDir.h"

std::string ProgramDir;

std::string ProgramDirOf(std::string_view programPath, char separator) {
    const std::size_t last = programPath.rfind(separator);
    if (last == std::string_view::npos) return std::string(programPath);
    return std::string(programPath.substr(0, last + 1));
}
