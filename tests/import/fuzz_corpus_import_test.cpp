// The readers' fuzz checks over every kept input: the seed corpus and each input that once found a
// fault (fuzz/regressions/). Runs in every build, without clang or sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/ImportChecks.h"
#include "tests/TestFiles.h"

namespace fs = std::filesystem;

namespace {

void RunOver(const std::string& target, std::string (*check)(const std::uint8_t*, std::size_t)) {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(MORVAK_FUZZ_DIR) / kind / target;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no kept inputs for " << target;
    for (const auto& file : files) {
        const std::string bytes = ReadFile(file);
        EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << file.string();
    }
}

TEST(ImportFuzzCorpus, EveryKeptInputOpensOrIsRefusedInWords) {
    RunOver("xlsx", CheckOpenXlsx);
    RunOver("xlsx_sheet", CheckOpenSheetXml);
    RunOver("ods", CheckOpenOds);
    RunOver("csv", CheckOpenCsv);
    RunOver("relation_file", CheckOpenRelation);
}

}  // namespace
