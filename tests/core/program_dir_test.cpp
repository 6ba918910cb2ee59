#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configurar/ProgramDir.h"

namespace {

struct DirCase {
    std::string path;
    std::string separators;
    std::string dir;
};

constexpr const char* kWindows = "\\/";
constexpr const char* kLinux = "/";

TEST(ProgramDirOf, KeepsTextUpToAndWithTheLastSeparator) {
    const std::vector<DirCase> cases = {
        {"D:\\Apps\\Tool\\tool.exe", kWindows, "D:\\Apps\\Tool\\"},
        {"D:/Apps/Tool/tool.exe", kWindows, "D:/Apps/Tool/"},  // as Qt reports it
        {"E:\\tool.exe", kWindows, "E:\\"},                    // root of a drive
        {"E:/tool.exe", kWindows, "E:/"},
        {"tool.exe", kWindows, "tool.exe"},  // no separator: whole path
        {"C:tool.exe", kWindows, "C:tool.exe"},
        {"", kWindows, ""},
        {"C:\\A/B\\c/tool.exe", kWindows, "C:\\A/B\\c/"},  // mixed: the last of either
        {"C:/A/B\\tool.exe", kWindows, "C:/A/B\\"},
        {"\\\\server\\share\\tool.exe", kWindows, "\\\\server\\share\\"},
        {"//server/share/tool.exe", kWindows, "//server/share/"},
        {"\\\\server\\share\\", kWindows, "\\\\server\\share\\"},  // ends in a separator: unchanged
        {"C:\\Año 2026\\Morvak_Anexo.exe", kWindows, "C:\\Año 2026\\"},
        {"/usr/local/bin/Morvak_Anexo", kLinux, "/usr/local/bin/"},
        {"/Morvak_Anexo", kLinux, "/"},
        {"Morvak_Anexo", kLinux, "Morvak_Anexo"},
        {"/opt/a\\b/Morvak_Anexo", kLinux, "/opt/a\\b/"},  // a backslash is part of a name here
        {"/opt/x/a\\b", kLinux, "/opt/x/"},
        {"/opt/Año 2024/Morvak_Anexo", kLinux, "/opt/Año 2024/"},  // UTF-8 bytes pass through
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgramDirOf(c.path, c.separators), c.dir) << c.path << " separators " << c.separators;
    }
}

}  // namespace
