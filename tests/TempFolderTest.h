#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/UserError.h"

// A test that works in a folder of its own, removed afterwards, with the small file helpers that
// tests of file writing keep needing.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
            const auto folder =
                std::filesystem::temp_directory_path() / ("morvak-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(folder, error)) dir_ = Utf8(folder);
        }
        ASSERT_FALSE(dir_.empty()) << "no temporary folder";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(FsPath(dir_), ignored);
    }

    // Paths in tests are UTF-8, as in the program; std::filesystem takes the narrow form in the ANSI
    // code page on Windows, so every path crosses through char8_t.
    static std::filesystem::path FsPath(const std::string& utf8) {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    }
    static std::string Utf8(const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // The names in folder (the test's own by default), sorted.
    std::vector<std::string> Names(const std::string& folder = {}) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(FsPath(folder.empty() ? dir_ : folder)))
            names.push_back(Utf8(e.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(FsPath(path), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(FsPath(path), std::ios::binary) << bytes;
    }

    // The message of the UserError that f throws; a test failure when it throws none.
    static std::string ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const UserError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no UserError";
        return {};
    }

    std::string dir_;
};
