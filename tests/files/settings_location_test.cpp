// Which settings file the programs use, on real folders: beside the program when it can be, in the
// user's configuration folder (created at the first save) when not.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "configurar/SettingsFile.h"
#include "configurar/SettingsSave.h"
#include "tests/ScopedEnvironment.h"
#include "tests/TempFolderTest.h"

namespace {

#ifdef _WIN32
constexpr bool kPermissionBits = false;
#else
constexpr bool kPermissionBits = true;
#endif

// Each test gets two places inside its temporary folder: "programa", which exists, and "config",
// which is only named by the environment variable, so a save there has to create every level.
class SettingsLocationTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        config_.emplace(kConfigVariable, Path("config").c_str());
        std::filesystem::create_directory(Path("programa"));
    }
    void TearDown() override {
        config_.reset();
        // A test can leave "programa" at 0555, and entries of a folder without write permission
        // cannot be deleted. The bits come back before the base class's TearDown, also after a
        // failed or skipped test.
        chmod(Path("programa").c_str(), 0755);
        TempFolderTest::TearDown();
    }
    std::string UserFile() const { return Path("config/Morvak/Anexo/Morvak_Anexo.ini"); }
    static MemorySettingsPages OneCompany() {
        MemorySettingsPages pages;
        pages.AppendCompanyPage();
        pages.CompanyPage(0).SetText(kFieldCodigo, "CE01");
        return pages;
    }
    // Optional so that it can be built in SetUp, after the base class's, and ended in TearDown
    // before the base class's.
    std::optional<ScopedEnvironment> config_;
};

TEST_F(SettingsLocationTest, BesideAWritableProgramFolderOtherwiseInTheUsersFolder) {
    // No settings file exists yet: a writable folder is enough to be chosen. The flag is false
    // beside the program and true for the user's folder.
    EXPECT_EQ(LocateSettingsFile(Path("programa/")),
              (SettingsFileLocation{Path("programa/Morvak_Anexo.ini"), false}));
    EXPECT_EQ(LocateSettingsFile(Path("no-existe/")), (SettingsFileLocation{UserFile(), true}));
    WriteFile(Path("archivo"), "x");  // a file is no folder to write into
    EXPECT_EQ(LocateSettingsFile(Path("archivo/")), (SettingsFileLocation{UserFile(), true}));
}

// Permission bits stop nobody but root's fellow users: run as root, there is nothing to see.
TEST_F(SettingsLocationTest, ReadOnlyProgramFolderUsesTheFileThereOnlyWhenItExists) {
    if (!kPermissionBits) GTEST_SKIP() << "Windows ignores a folder's read-only mark when files are created";
#ifndef _WIN32
    // geteuid is not available on Windows, so the preprocessor has to leave this check out; the
    // constant above would not stop it from being compiled.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
#endif
    chmod(Path("programa").c_str(), 0555);
    EXPECT_EQ(LocateSettingsFile(Path("programa/")), (SettingsFileLocation{UserFile(), true}));
    // Creating a file needs write permission on its folder, so it is opened just for that and
    // closed again. The second lookup then differs from the first only in the file being there.
    chmod(Path("programa").c_str(), 0755);
    WriteFile(Path("programa/Morvak_Anexo.ini"), "generales_General=\r\n");
    chmod(Path("programa").c_str(), 0555);
    EXPECT_EQ(LocateSettingsFile(Path("programa/")),
              (SettingsFileLocation{Path("programa/Morvak_Anexo.ini"), false}));
}

TEST_F(SettingsLocationTest, TheFirstSaveCreatesTheUsersFolderPrivately) {
    MemorySettingsPages pages = OneCompany();
    SaveSettingsFile(SettingsFileLocation{UserFile(), true}, pages);
    EXPECT_EQ(ReadFile(UserFile()), SaveConfigurationBytes(pages));
    struct stat st {};
    ASSERT_EQ(stat(Path("config/Morvak/Anexo").c_str(), &st), 0);
    if (kPermissionBits) {
        // The mask drops the file type bits that st_mode also carries; 0700 leaves access to the
        // owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);  // Windows: the rights of the folder above
    }
    SaveSettingsFile(SettingsFileLocation{UserFile(), true}, pages);  // the folder is there now
    // The exact listing also proves that neither save left a temporary file behind.
    EXPECT_EQ(Names(Path("config/Morvak/Anexo")), std::vector<std::string>{"Morvak_Anexo.ini"});
}

TEST_F(SettingsLocationTest, AFolderThatCannotBeCreatedIsNamedAndNothingIsWritten) {
    // A file where a parent folder should be makes the creation fail even for root, so this test
    // needs no skip.
    WriteFile(Path("config"), "un archivo, no una carpeta");
    MemorySettingsPages pages = OneCompany();
    const std::string message = ErrorOf([&] {
        SaveSettingsFile(SettingsFileLocation{UserFile(), true}, pages);
    });
    EXPECT_NE(
        message.find("No se pudo crear la carpeta de configuración \"" + Path("config/Morvak/Anexo/") + "\""),
        std::string::npos)
        << message;
    EXPECT_EQ(ReadFile(Path("config")), "un archivo, no una carpeta");
}

}  // namespace
