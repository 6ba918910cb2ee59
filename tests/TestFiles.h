#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// Whole files for tests, read and written with the standard library only, so that every test
// binary can use them, the core's included, and so that a fault in the file layer cannot hide
// behind the very code a test checks.

// A UTF-8 path (the program's own form) as std::filesystem takes it: a narrow string would be read in
// the ANSI code page on Windows, turning "Año" into another name.
inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Whether two paths name the same folder, however their separators are written: on Windows the
// window holds Qt's form of a folder ("C:/a/b"), the tests the system's ("C:\a\b").
inline ::testing::AssertionResult SameFolder(const std::string& shown, const std::string& expected) {
    if (Utf8Path(shown).lexically_normal() == Utf8Path(expected).lexically_normal())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << shown << "\" is not \"" << expected << "\"";
}

// The file's bytes; a test failure, and an empty string, when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or replaces the file with exactly bytes; a test failure when that fails.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

// The same for a path held as UTF-8 text, as the program holds it (on Windows the implicit
// conversion would read it in the ANSI code page).
inline std::string ReadFile(const std::string& utf8) { return ReadFile(Utf8Path(utf8)); }
inline std::string ReadFile(const char* utf8) { return ReadFile(Utf8Path(utf8)); }
inline void WriteFile(const std::string& utf8, std::string_view bytes) { WriteFile(Utf8Path(utf8), bytes); }
inline void WriteFile(const char* utf8, std::string_view bytes) { WriteFile(Utf8Path(utf8), bytes); }

// The path of a file in tests/fixtures/, and its bytes.
inline std::filesystem::path FixturePath(std::string_view name) {
    return std::filesystem::path(MORVAK_FIXTURES_DIR) / name;
}
inline std::string ReadFixture(std::string_view name) { return ReadFile(FixturePath(name)); }
