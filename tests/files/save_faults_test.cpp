// Both files the program writes, the relation file and the settings file, under every write fault we
// can cause: the old file must stay whole, no temporary file may stay behind, and the message must
// name the path. The faults are those of InjectedFaults.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsSave.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "retenciones/RelationFile.h"
#include "tabla/WithholdingsTable.h"
#include "tests/InjectedFaults.h"
#include "tests/TempFolderTest.h"
#include "tests/XmlJudge.h"

namespace fs = std::filesystem;

namespace {

// ---- The two files ----------------------------------------------------------------------------------

struct SavedFile {
    const char* what;
    std::string name;
    std::string old_content;
    // Takes the full path because the tests also aim the save at folders and at places that do not
    // exist.
    std::function<void(const std::string& path)> save;
    std::function<void(const std::string& bytes)> check_new;  // a successful save's bytes
};

WithholdingsTable RelationTable() {
    // Large enough for several write calls of the streamed export.
    std::string text = "RifRetenido\tNumeroFactura\tMontoOperacion\r\n";
    // A row has at most 21 bytes, as in "V19999", "A19999" and "10.50" with two tabs and CR LF.
    for (int i = 0; i < 20000; ++i)
        text += "V" + std::to_string(i) + "\tA" + std::to_string(i) + "\t10.50\r\n";
    WithholdingsTable table;
    table.PasteText(text);
    return table;
}

MemorySettingsPages SettingsPagesWithCompanies() {
    MemorySettingsPages pages;
    for (int i = 0; i < 3; ++i) {
        // The page is added first because the calls below reach it by its index. The values follow
        // that index, so the last page holds "Compañía 2" and code "C2", which the checks further
        // down rely on.
        pages.AppendCompanyPage();
        pages.CompanyPage(i).SetText(kFieldNombre, "Compañía " + std::to_string(i));
        pages.CompanyPage(i).SetText(kFieldRif, "J00" + std::to_string(i));
        pages.CompanyPage(i).SetText(kFieldCodigo, "C" + std::to_string(i));
    }
    return pages;
}

std::vector<SavedFile> Files() {
    // Static so that the functions returned below can use the table and the pages after this
    // function has ended, without capturing them. It also means the 20,000 rows are built once,
    // though several tests call Files.
    static const WithholdingsTable table = RelationTable();
    static MemorySettingsPages pages = SettingsPagesWithCompanies();
    // The old relation is written from an empty table with other header values, so it is a real
    // file of its kind that still differs from the one saved over it.
    StringSink old_relation;
    WriteRelation(WithholdingsTable(), "J1", "2009", "12", old_relation);
    return {
        {"relation file", "RETENCIONES_SENIAT.XML", old_relation.text,
         [](const std::string& path) {
             WriteFileAtomically(path,
                                 [](ByteSink& sink) { WriteRelation(table, "J123", "2024", "01", sink); });
         },
         [](const std::string& bytes) { ExpectWellFormedRelation(bytes, 20000); }},
        {"settings file", std::string(kSettingsFileName), "generales_General=viejo\r\n",
         [](const std::string& path) { SaveSettingsFile(path, pages); },
         [](const std::string& bytes) {
             MemorySettingsPages loaded;
             LoadConfigurationText(bytes, loaded);
             // ASSERT leaves this function at once, because the next line would ask for a page
             // that is not there.
             ASSERT_EQ(loaded.CompanyCount(), 3);
             EXPECT_EQ(loaded.CompanyPage(2).Text(kFieldNombre), "Compañía 2");
             EXPECT_EQ(bytes, SaveConfigurationBytes(pages));
         }},
    };
}

class SaveFaultsTest : public TempFolderTest {};

TEST_F(SaveFaultsTest, InjectedFaultsKeepTheOldFileAndLeaveNoTemporary) {
    struct Fault {
        const char* what;
        FileSystemCalls calls;
        std::string fragment;
    };
    // Together the faults cover the steps of a save: opening, writing, flushing, closing and
    // renaming. Closing has its own row because a system may report a failed write only then.
    const std::vector<Fault> faults = {
        {"temporary file cannot be created", With([](FileSystemCalls& c) { c.open = OpenDenied; }),
         "No se pudo crear el archivo"},
        {"no room for the temporary file", With([](FileSystemCalls& c) { c.open = OpenNoSpace; }),
         "no queda espacio en el disco"},
        {"disk full mid-write", With([](FileSystemCalls& c) { c.write = HalfThenDiskFull; }),
         "No se pudo escribir el archivo"},
        {"flush fails", With([](FileSystemCalls& c) { c.fsync = FsyncFails; }), "error de entrada o salida"},
        {"close fails", With([](FileSystemCalls& c) { c.close = CloseFails; }),
         "No se pudo escribir el archivo"},
        {"rename fails", With([](FileSystemCalls& c) { c.rename = RenameFails; }),
         "están en discos distintos"},
    };
    for (const SavedFile& file : Files()) {
        const std::string target = Path(file.name);
        for (const Fault& fault : faults) {
            // Two files, six faults and both starting states make 24 failed saves.
            for (const bool existed : {true, false}) {
                // Removing a missing file is not an error for fs::remove, so this gives a known
                // start whatever the previous round left.
                fs::remove(target);
                if (existed) WriteFile(target, file.old_content);
                g_injectedWrites = 0;
                std::string message;
                {
                    ScopedFileSystemCalls injected(fault.calls);
                    message = ErrorOf([&] { file.save(target); });
                }
                const std::string where = std::string(file.what) + ", " + fault.what;
                // The path is searched for with its quotes, so a longer path that merely contains
                // it, such as a temporary name, does not count.
                EXPECT_NE(message.find("\"" + target + "\""), std::string::npos) << where << ": " << message;
                EXPECT_NE(message.find(fault.fragment), std::string::npos) << where << ": " << message;
                if (existed) {
                    EXPECT_EQ(ReadFile(target), file.old_content) << where;
                    EXPECT_EQ(Names(dir_), std::vector<std::string>{file.name}) << where;
                } else {
                    EXPECT_TRUE(Names(dir_).empty()) << where;
                }
            }
        }
        // The real calls are back: the same save now succeeds.
        file.save(target);
        // The last round ran without an old file, so this save creates the target, and check_new
        // then looks at the content itself and not just at the absence of an error.
        file.check_new(ReadFile(target));
        EXPECT_EQ(Names(dir_), std::vector<std::string>{file.name});
        // The next file has another name, and its checks expect to find that name alone in the
        // folder.
        fs::remove(target);
    }
}

TEST_F(SaveFaultsTest, BadPathsAreReportedAndTouchNothing) {
    fs::create_directory(Path("carpeta"));
    // A plain file used as if it were a folder: "archivo/destino" fails with a different system
    // error than a folder that is missing, and the message must tell the two apart.
    WriteFile(Path("archivo"), "no es carpeta");
    struct Case {
        const char* what;
        std::string path;
        std::string fragment;
    };
    const std::vector<Case> cases = {
        {"folder does not exist", Path("falta/destino"), "no existe la carpeta"},
        {"target is a folder", Path("carpeta"), "es una carpeta"},
        {"a file stands where a folder should", Path("archivo/destino"), "no es una carpeta"},
    };
    for (const SavedFile& file : Files()) {
        for (const Case& c : cases) {
            const std::string message = ErrorOf([&] { file.save(c.path); });
            // The message must quote the path that was asked for, even where the trouble lies with
            // the folder above it.
            EXPECT_NE(message.find("\"" + c.path + "\""), std::string::npos)
                << file.what << ", " << c.what << ": " << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos)
                << file.what << ", " << c.what << ": " << message;
        }
        // Looked at after each of the two files, so something left behind is put down to the save
        // that left it.
        EXPECT_TRUE(fs::is_empty(Path("carpeta"))) << file.what;
        EXPECT_EQ(ReadFile(Path("archivo")), "no es carpeta") << file.what;
        EXPECT_EQ(Names(dir_), (std::vector<std::string>{"archivo", "carpeta"})) << file.what;
    }
}

// A real write failure from the kernel: a file-size limit below the new content.
TEST_F(SaveFaultsTest, KernelFileSizeLimitFailsTheWriteCleanly) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file-size limit per process; the injected faults stand in for it";
#else
    for (const SavedFile& file : Files()) {
        const std::string target = Path(file.name);
        // Written before the limit is in force, since the limit holds for the whole process and
        // would stop this write too.
        WriteFile(target, file.old_content);
        std::string message;
        {
            // The kernel answers a write past the limit with SIGXFSZ, which ends a process by
            // default, and with EFBIG when the signal is ignored or handled. The text "demasiado
            // grande" below shows that the save came back with the error. The limit is lifted at
            // the end of the block, before the checks.
            ScopedFileSizeLimit limit(64);  // below the size of either new file
            message = ErrorOf([&] { file.save(target); });
        }
        EXPECT_NE(message.find("\"" + target + "\""), std::string::npos) << file.what << ": " << message;
        EXPECT_NE(message.find("demasiado grande"), std::string::npos) << file.what << ": " << message;
        EXPECT_EQ(ReadFile(target), file.old_content) << file.what;
        EXPECT_EQ(Names(dir_), std::vector<std::string>{file.name}) << file.what;
        fs::remove(target);
    }
#endif
}

TEST_F(SaveFaultsTest, SettingsValueTheFileCannotHoldWritesNothing) {
    const std::string target = Path(std::string(kSettingsFileName));
    WriteFile(target, "generales_General=viejo\r\n");
    MemorySettingsPages pages = SettingsPagesWithCompanies();
    // The value is fine as UTF-8 and fails only when turned into the file's own encoding, so this
    // save is stopped by its content and not by the disk.
    pages.CompanyPage(1).SetText(kFieldNombre, "Empresa \xE2\x98\x83");  // a snowman: not in code page 1252
    const std::string message = ErrorOf([&] { SaveSettingsFile(target, pages); });
    EXPECT_NE(message.find("«Nombre»"), std::string::npos) << message;
    // Page 1 got the code "C1" from SettingsPagesWithCompanies. The message has to give both the
    // field and the company, since the three pages have a field of the same name.
    EXPECT_NE(message.find("«C1»"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(target), "generales_General=viejo\r\n");
    // The list of names shows that the refused save did not leave a temporary file either.
    EXPECT_EQ(Names(dir_), std::vector<std::string>{std::string(kSettingsFileName)});
}

}  // namespace
