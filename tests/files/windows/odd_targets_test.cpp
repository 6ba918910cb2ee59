// What a plain write would not replace is not replaced by the atomic writer either: Windows' share
// of the odd targets (the read-only attribute, devices, a named temporary file that goes away, a
// file another program has open).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/UserError.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "tests/TempFolderTest.h"
#include "tests/TestFiles.h"

namespace fs = std::filesystem;

namespace {

class OddTargetsTest : public TempFolderTest {};

bool ReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Utf8Path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Windows refuses to write a read-only file, whoever asks; MoveFileExW would replace it all the same.
TEST_F(OddTargetsTest, AReadOnlyFileIsRefusedAsAPlainWriteWouldBe) {
    const std::string target = Path("solo-lectura.xml");
    WriteFile(target, "viejo");
    fs::permissions(Utf8Path(target), fs::perms::owner_write, fs::perm_options::remove);
    ASSERT_TRUE(ReadOnly(target));
    const std::string message = ErrorOf([&] { WriteFileAtomically(target, "nuevo"); });
    EXPECT_NE(message.find("\"" + target + "\": permiso denegado"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(target), "viejo");
    EXPECT_TRUE(ReadOnly(target));
    EXPECT_EQ(Names(), std::vector<std::string>{"solo-lectura.xml"});
    fs::permissions(Utf8Path(target), fs::perms::owner_write, fs::perm_options::add);  // for TearDown
}

// NUL swallows what is written: written in place, never replaced by a file (which would fail).
TEST_F(OddTargetsTest, ADeviceIsWrittenIntoInPlace) {
    const FileFacts nul = FileFactsOf("NUL");
    EXPECT_TRUE(nul.exists);
    EXPECT_FALSE(nul.regular);
    EXPECT_NO_THROW(WriteFileAtomically("NUL", std::string(100000, 'x')));
    EXPECT_TRUE(Names().empty());
}

// Windows has no unnamed files: a named temporary file beside the target, gone once it is in place.
TEST_F(OddTargetsTest, TheNamedTemporaryFileGoesOnceTheFileIsInPlace) {
    errno = 0;
    EXPECT_EQ(CreateUnnamedFile(dir_), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    const std::string target = Path("salida.xml");
    WriteFile(target, "viejo");
    std::vector<std::string> during;
    WriteFileAtomically(target, [&](ByteSink& sink) {
        sink.Write("nuevo");
        during = Names();
    });
    EXPECT_EQ(ReadFile(target), "nuevo");
    EXPECT_EQ(Names(), std::vector<std::string>{"salida.xml"});
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].rfind(".salida.xml.tmp-", 0), 0u) << during[0];
}

TEST_F(OddTargetsTest, ReadingAPlainFileNeverWaitsOnADevice) {
    WriteFile(Path("archivo"), "contenido");
    fs::create_directory(Utf8Path(Path("carpeta")));
    const struct {
        std::string path;
        std::optional<std::string> bytes;
        int error;
    } cases[] = {
        {Path("archivo"), "contenido", 0},
        {"CON", std::nullopt, kNotAPlainFile},  // the console's keyboard: reading it would wait
        {"NUL", std::nullopt, kNotAPlainFile},
        {Path("carpeta"), std::nullopt, EISDIR},
        {Path("no-existe"), std::nullopt, ENOENT},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(ReadPlainFile(c.path, &error), c.bytes) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
}

TEST_F(OddTargetsTest, ReadingStopsOneBytePastTheLimit) {
    WriteFile(Path("diez"), std::string(10, 'd'));
    for (const auto& [limit, bytes] :
         {std::pair<std::size_t, std::optional<std::string>>{10, std::string(10, 'd')}, {9, std::nullopt}}) {
        int error = 0;
        EXPECT_EQ(ReadWholeFile(Path("diez"), &error, limit), bytes) << limit;
        EXPECT_EQ(error, bytes ? 0 : EFBIG) << limit;
    }
    // An endless pipe, as /dev/zero is on Linux: the read stops at the limit.
    int ends[2];
    ASSERT_EQ(_pipe(ends, 1 << 16, _O_BINARY), 0);
    std::thread writer([&] {
        const std::string block(1 << 16, 'z');
        while (_write(ends[1], block.data(), static_cast<unsigned>(block.size())) > 0) {
        }
        _close(ends[1]);
    });
    int error = 0;
    EXPECT_EQ(ReadWholeDescriptor(ends[0], &error, 1 << 20), std::nullopt);
    EXPECT_EQ(error, EFBIG);
    _close(ends[0]);  // the writer's next write fails, and it ends
    writer.join();
}

HANDLE OpenElsewhere(const std::string& path, DWORD access) {
    return CreateFileW(Utf8Path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Windows replaces no file that anyone has open, even only to read it: another run reading the
// numbering log, an antivirus. A moment's hold is waited out; a hold that lasts is the usual error,
// with the old file as it was.
TEST_F(OddTargetsTest, ATargetOpenElsewhereIsReplacedOnceLetGoAndOtherwiseKept) {
    const std::string target = Path("registro.csv");
    WriteFile(target, "viejo");
    const HANDLE moment = OpenElsewhere(target, GENERIC_READ);
    ASSERT_NE(moment, INVALID_HANDLE_VALUE);
    std::thread letting_go([&] {
        Sleep(300);
        CloseHandle(moment);
    });
    EXPECT_NO_THROW(WriteFileAtomically(target, "nuevo"));
    letting_go.join();
    EXPECT_EQ(ReadFile(target), "nuevo");

    const HANDLE held = OpenElsewhere(target, GENERIC_READ);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string message = ErrorOf([&] { WriteFileAtomically(target, "otro"); });
    CloseHandle(held);
    EXPECT_NE(message.find("\"" + target + "\": permiso denegado"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(target), "nuevo");
    EXPECT_EQ(Names(), std::vector<std::string>{"registro.csv"});
}

// A rename holds the file it moves with delete access; a run reading it at that moment reads it.
TEST_F(OddTargetsTest, AFileBeingRenamedIsRead) {
    const std::string path = Path("registro.csv");
    WriteFile(path, "contenido");
    const HANDLE renaming = OpenElsewhere(path, DELETE);
    ASSERT_NE(renaming, INVALID_HANDLE_VALUE);
    int plain_error = 0, whole_error = 0;
    EXPECT_EQ(ReadPlainFile(path, &plain_error), "contenido") << plain_error;
    EXPECT_EQ(ReadWholeFile(path, &whole_error), "contenido") << whole_error;
    CloseHandle(renaming);
}

TEST_F(OddTargetsTest, LinksAndDescriptorNames) {
    GTEST_SKIP() << "Symbolic links need administrator rights on Windows, and it has no names for open "
                    "descriptors (/dev/fd/N): the writer writes to the name it is given.";
}

}  // namespace
