#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/TestFiles.h"
#include "tests/UserErrors.h"

// A test that works in a folder of its own, removed afterwards. ReadFile, WriteFile and ErrorOf come
// with it.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
            const auto folder =
                std::filesystem::temp_directory_path() / ("morvak-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(folder, error)) dir_ = Utf8Of(folder);
        }
        ASSERT_FALSE(dir_.empty()) << "no temporary folder";
    }
    void TearDown() override { RemoveTree(Utf8Path(dir_)); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // The names in folder (the test's own by default), sorted.
    std::vector<std::string> Names(const std::string& folder = {}) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Utf8Path(folder.empty() ? dir_ : folder)))
            names.push_back(Utf8Of(e.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;

  private:
    // Not remove_all: MinGW's spins for ever on an entry that is gone by the time it removes it (a
    // file deleted while a program still held it, which goes when the program ends). Here such an
    // entry counts as removed, and what cannot be removed stays.
    static void RemoveTree(const std::filesystem::path& folder) {
        std::error_code listing;
        for (std::filesystem::directory_iterator it(folder, listing), end; !listing && it != end;
             it.increment(listing)) {
            std::error_code ignored;
            if (it->symlink_status(ignored).type() == std::filesystem::file_type::directory)
                RemoveTree(it->path());
            std::filesystem::remove(it->path(), ignored);
        }
        std::error_code ignored;
        std::filesystem::remove(folder, ignored);
    }
};
