#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configurar/ProgramDir.h"

namespace {

struct DirCase {
    std::string path;
    char separator;
    std::string dir;
};

TEST(ProgramDirOf, KeepsTextUpToAndWithTheLastSeparator) {
    const std::vector<DirCase> cases = {
        {"D:\\Apps\\Tool\\tool.exe", '\\', "D:\\Apps\\Tool\\"},
        {"E:\\tool.exe", '\\', "E:\\"},
        {"tool.exe", '\\', "tool.exe"},  // no separator: whole path
        {"", '\\', ""},
        {"C:/Apps/tool.exe", '\\', "C:/Apps/tool.exe"},        // a slash does not separate here
        {"C:\\A/B\\c/tool.exe", '\\', "C:\\A/B\\"},            // last backslash, slashes ignored
        {"\\\\server\\share\\", '\\', "\\\\server\\share\\"},  // ends in a separator: unchanged
        {"/usr/local/bin/Morvak_Anexo", '/', "/usr/local/bin/"},
        {"/Morvak_Anexo", '/', "/"},
        {"/opt/a\\b/Morvak_Anexo", '/', "/opt/a\\b/"},          // a backslash does not separate here
        {"/opt/Año 2024/Morvak_Anexo", '/', "/opt/Año 2024/"},  // UTF-8 bytes pass through
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgramDirOf(c.path, c.separator), c.dir) << c.path << " sep " << c.separator;
    }
}

}  // namespace
