#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "configurar/ProgramDir.h"
#include "platform/Form.h"
#include "platform/Program.h"
#include "tests/TempFolderTest.h"
#include "tests/gui/ErrorRecorder.h"
#include "tests/gui/FolderStoreDouble.h"

// A window test whose program runs from a folder of its own, named with a non-ASCII letter as many
// users' folders are; the settings file goes there. Error boxes are recorded, the dialogs' folders are
// remembered in memory (folders), and every form is destroyed afterwards.
class ProgramFolderTest : public TempFolderTest {
  public:
    void SetUp() override {
        TempFolderTest::SetUp();
        folder_ = Path("Año 2024");
        std::filesystem::create_directory(Utf8Path(folder_));
        SetProgramPathProvider([this] { return InFolder("Morvak_Anexo"); });
        ProgramDir.clear();
        SetFolderStore(folders);
    }
    void TearDown() override {
        DestroyForms();
        SetProgramPathProvider(nullptr);
        SetFolderStore(nullptr);
        TempFolderTest::TearDown();
    }

    // The program's folder, a name in it, the settings file in it, and the names it holds (sorted).
    const std::string& Folder() const { return folder_; }
    std::string InFolder(const std::string& name) const { return folder_ + "/" + name; }
    std::filesystem::path SettingsPath() const { return Utf8Path(InFolder("Morvak_Anexo.ini")); }
    std::vector<std::string> FolderNames() const { return Names(folder_); }

    ErrorRecorder errors;
    std::shared_ptr<MemoryFolderStore> folders = std::make_shared<MemoryFolderStore>();

  private:
    std::string folder_;
};
