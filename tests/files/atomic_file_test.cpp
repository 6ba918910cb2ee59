/*
 * Checks that a whole-file write puts the complete new bytes at the target or, when it fails,
 * leaves the folder as it was, with no temporary file behind. The usual course of a test is to
 * prepare a target, call WriteFileAtomically with bytes or with a producer that fills a ByteSink,
 * then compare the bytes read back, the folder's names and the error text. Faults are caused by
 * swapping the table of system calls inside a block, whose end brings the real calls back before
 * the results are checked. The injected writes share the counter g_injectedWrites, which has to be
 * set to zero before a run that uses them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "tests/InjectedFaults.h"
#include "tests/TempFolderTest.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public TempFolderTest {};

TEST_F(AtomicFileTest, WritesAndReplacesWholeFiles) {
    const std::string target = Path("salida.xml");
    // The length is given because a plain C string would end at the NUL: 5 + 5 + 1 + 3 = 14 bytes.
    // The CR LF pairs and the NUL must come back as they went in, so no text translation may take
    // place.
    WriteFileAtomically(target, std::string("uno\r\ndos\r\n\0fin", 14));
    EXPECT_EQ(ReadFile(target), std::string("uno\r\ndos\r\n\0fin", 14));
    WriteFileAtomically(target, "corto");
    EXPECT_EQ(ReadFile(target), "corto");  // nothing of the longer old content is left
    EXPECT_EQ(Names(), std::vector<std::string>{"salida.xml"});

    // The pieces are joined in the order written, and an empty one neither adds a byte nor ends
    // the file: "a", "" and "bc" give "abc".
    WriteFileAtomically(target, [](ByteSink& sink) {
        sink.Write("a");
        sink.Write("");
        sink.Write("bc");
    });
    EXPECT_EQ(ReadFile(target), "abc");
}

TEST_F(AtomicFileTest, ReplacingKeepsTheFilesPermissions) {
    if (kPathSeparator == '\\')
        GTEST_SKIP() << "Windows has no permission bits; a new file takes the folder's rights";
    const std::string target = Path("f.xml");
    WriteFile(target, "old");
    // 0640 is neither 0600 nor the 0644 a new file gets under the common umask 022, so permissions
    // that were not carried over show up. chmod is used because the umask does not alter what it
    // sets.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    WriteFileAtomically(target, "new");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also holds and keeps the permission, set-id
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The temporary file's name adds to the target's; a target name near the system's limit of 255
// bytes must still be writable.
TEST_F(AtomicFileTest, NameNearTheLengthLimitIsWritten) {
    // 250 + 4 = 254 bytes, one below the limit, so a temporary name made of the whole target name
    // plus two or more bytes would be refused.
    const std::string name = std::string(250, 'R') + ".xml";
    WriteFileAtomically(Path(name), "contenido");
    EXPECT_EQ(ReadFile(Path(name)), "contenido");
    EXPECT_EQ(Names(), std::vector<std::string>{name});
}

TEST_F(AtomicFileTest, RelativePathIsNamedInFullInMessages) {
    // The current folder belongs to the whole process, so it is put back before the checks, where
    // a failure could otherwise leave later tests in a folder about to be removed.
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    const std::string message = ErrorOf([] { WriteFileAtomically("no-existe/x.xml", "x"); });
    fs::current_path(before);
    // Written with the system's separator (Windows' full path turns the relative part's '/' into '\\').
    const std::string expected = Utf8Of(fs::canonical(Utf8Path(dir_)) / "no-existe" / "x.xml");
    // The expected name takes canonical of the folder alone, since canonical fails on a path that
    // does not exist. It is needed because the system reports the current folder with its links
    // resolved, while dir_ may be spelled through one.
    EXPECT_NE(message.find("\"" + expected + "\""), std::string::npos) << message;
}

// Which paths FullPath leaves alone: those that name one place whatever the current folder is.
TEST(IsAbsolutePath, KnowsTheSystemsRoots) {
    const bool windows = kPathSeparator == '\\';
    struct Case {
        const char* path;
        bool onWindows, onLinux;
    };
    // A row holds the answers for both systems, and the loop checks the column of the one it runs
    // on. A leading '/' is enough on Linux, so "//servidor/..." is absolute there too; on Windows
    // a single leading separator still depends on the current drive, so "/home/u/r.xml" is not.
    const std::vector<Case> cases = {
        {"C:\\Año 2026\\r.xml", true, false},
        {"c:/datos/r.xml", true, false},
        {"\\\\servidor\\compartido\\r.xml", true, false},
        {"//servidor/compartido/r.xml", true, true},
        {"C:r.xml", false, false},  // drive C's current folder
        {"\\r.xml", false, false},  // the current drive's root
        {"/home/u/r.xml", false, true},
        {"r.xml", false, false},
        {"", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAbsolutePath(c.path), windows ? c.onWindows : c.onLinux) << c.path;
}

TEST_F(AtomicFileTest, FailuresLeaveTheOldFileAndNoTemporary) {
    const std::string target = Path("datos.xml");
    struct Case {
        const char* what;
        std::string path;
        std::string fragments[2];
    };
    const std::vector<Case> cases = {
        {"missing folder", Path("falta/datos.xml"), {"No se pudo crear el archivo", "no existe"}},
        {"target is a folder", Path("carpeta"), {"\"" + Path("carpeta") + "\"", "es una carpeta"}},
    };
    fs::create_directory(Path("carpeta"));
    // Neither case writes to this file. It stands beside the failed targets so that the list of
    // names at the end covers a folder that was already in use.
    WriteFile(target, "contenido anterior");
    for (const auto& c : cases) {
        const std::string message = ErrorOf([&] { WriteFileAtomically(c.path, "nuevo"); });
        EXPECT_NE(message.find(c.path), std::string::npos) << c.what << ": " << message;
        for (const auto& f : c.fragments)
            EXPECT_NE(message.find(f), std::string::npos) << c.what << ": " << message;
    }
    EXPECT_TRUE(fs::is_directory(Path("carpeta")));
    // The folder given as target is looked into as well, since a temporary file could have been
    // left inside it rather than next to it.
    EXPECT_TRUE(fs::is_empty(Path("carpeta")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"carpeta", "datos.xml"}));
}

TEST_F(AtomicFileTest, InjectedFaultsLeaveTheOldFileWholeAndReportThePath) {
    struct Case {
        const char* what;
        FileSystemCalls calls;
        std::string fragment;
    };
    // Each table changes a single call, so the cases fail at different steps of the write: filling
    // the temporary file, flushing it, renaming it and, in the last, creating it.
    const FileSystemCalls disk_full = With([](FileSystemCalls& c) { c.write = HalfThenDiskFull; });
    const FileSystemCalls bad_fsync = With([](FileSystemCalls& c) { c.fsync = FsyncFails; });
    const FileSystemCalls bad_rename = With([](FileSystemCalls& c) { c.rename = RenameFails; });
    const FileSystemCalls no_temp = With([](FileSystemCalls& c) { c.open = OpenDenied; });
    const std::vector<Case> cases = {
        {"disk full mid-write", disk_full, "No se pudo escribir el archivo"},
        {"flush fails", bad_fsync, "No se pudo escribir el archivo"},
        {"rename fails", bad_rename, "No se pudo reemplazar el archivo"},
        {"temporary file cannot be created", no_temp, "No se pudo crear el archivo"},
    };
    const std::string target = Path("RETENCIONES_SENIAT.XML");
    // The old and new contents differ in both letter and length, so a file partly overwritten, cut
    // short or replaced cannot pass for the old one.
    const std::string old_content(100000, 'o');
    const std::string new_content(300000, 'n');
    for (const auto& c : cases) {
        WriteFile(target, old_content);
        // The counter is global; without this a count left by one case would carry over into the
        // next.
        g_injectedWrites = 0;
        std::string message;
        {
            ScopedFileSystemCalls injected(c.calls);
            message = ErrorOf([&] { WriteFileAtomically(target, new_content); });
        }
        EXPECT_NE(message.find(c.fragment), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find("\"" + target + "\""), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(ReadFile(target), old_content) << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"RETENCIONES_SENIAT.XML"}) << c.what;
    }
    // A failure when no file existed leaves none behind.
    fs::remove(target);
    {
        ScopedFileSystemCalls injected(disk_full);
        g_injectedWrites = 0;
        const std::string message = ErrorOf([&] { WriteFileAtomically(target, new_content); });
        // With no earlier file the message has to end differently: it says that no file was
        // created, not that the old one stayed as it was.
        EXPECT_NE(message.find("no queda espacio en el disco"), std::string::npos) << message;
        EXPECT_NE(message.find("No se creó ningún archivo"), std::string::npos) << message;
    }
    EXPECT_TRUE(Names().empty());
    // And the real calls are back.
    WriteFileAtomically(target, "ok");
    EXPECT_EQ(ReadFile(target), "ok");
}

TEST_F(AtomicFileTest, ProducerErrorCancelsTheWriteUnchanged) {
    const std::string target = Path("x.xml");
    WriteFile(target, "viejo");
    // The producer fails after handing over some bytes. Its message must come out exactly as
    // thrown, with no path or prefix added, because the fault lies in the data and not in the
    // file.
    const std::string message = ErrorOf([&] {
        WriteFileAtomically(target, [](ByteSink& sink) {
            sink.Write("medio archivo");
            throw UserError("La celda no sirve.");
        });
    });
    EXPECT_EQ(message, "La celda no sirve.");
    EXPECT_EQ(ReadFile(target), "viejo");
    EXPECT_EQ(Names(), std::vector<std::string>{"x.xml"});
}

// Files of many megabytes are written by a second thread while the producer goes on: the bytes
// must arrive whole and in order, whatever the sizes of the producer's pieces, and a failure met by
// that thread, or the producer's own error, must end the write as it would without the thread.
TEST_F(AtomicFileTest, LargeFilesArriveInOrderAndFailuresOnTheWritingThreadReachTheCaller) {
    // 20 MB in pieces from one byte to 9 MB; every byte tells its position apart from its neighbours'.
    std::string content(20'000'003, '\0');
    // Neighbours differ by 7 modulo 251, and by 8 where i / 4099 goes up: byte 4098 is 72 and byte
    // 4099 is 80. The extra step keeps the pattern from repeating evenly, so blocks swapped or
    // written at the wrong place are noticed.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + i / 4099) % 251);
    const std::vector<std::size_t> pieces = {1, 65535, 9'000'000, 3, 4'194'304, 100'000};
    auto produce = [&](ByteSink& sink) {
        // The position is local, so the same producer gives the full content again on each of the
        // writes below.
        std::size_t at = 0;
        for (std::size_t k = 0; at < content.size(); ++k) {
            // One round of the six sizes adds up to 13,359,843 bytes. In the second round the
            // 9,000,000 piece starts at 13,425,379 and is cut to the 6,574,624 bytes that remain.
            const std::size_t n = std::min(pieces[k % pieces.size()], content.size() - at);
            sink.Write(std::string_view(content).substr(at, n));
            at += n;
        }
    };
    const std::string target = Path("grande.xml");
    WriteFileAtomically(target, produce);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 20 MB strings on failure.
    EXPECT_TRUE(ReadFile(target) == content) << "the bytes read back differ";
    EXPECT_EQ(Names(), std::vector<std::string>{"grande.xml"});
    // A file system that takes the direct-write flag but refuses the writes themselves (EINVAL, as
    // some network and FUSE file systems do): the rest goes through the cache, every byte in place.
    {
        ScopedFileSystemCalls injected(With([](FileSystemCalls& c) {
            c.write = [](int fd, const void* data, size_t size) -> ssize_t {
                // Writes of 1 MiB (1,048,576 bytes) or more are refused for as long as the table
                // is in place, so the file can be completed only with smaller writes.
                if (size >= (std::size_t{1} << 20)) {
                    errno = EINVAL;
                    return -1;
                }
                return ::write(fd, data, size);
            };
        }));
        WriteFileAtomically(target, produce);
    }
    EXPECT_TRUE(ReadFile(target) == content) << "the bytes read back differ after direct writes were refused";

    WriteFile(target, "viejo");
    const struct {
        const char* what;
        FileSystemCalls calls;
        std::function<void(ByteSink&)> produce;
        std::string fragment;
    } cases[] = {
        {"disk full", With([](FileSystemCalls& c) { c.write = HalfThenDiskFull; }), produce,
         "No se pudo escribir el archivo \"" + target +
             "\": no queda espacio en el disco. El archivo anterior "
             "quedó como estaba."},
        {"producer error after 12 MB", RealFileSystemCalls(),
         [&](ByteSink& sink) {
             // 12 pieces of 1 MiB, 12,582,912 bytes, are handed over before the throw, so the
             // error comes in the middle of a large write.
             for (int i = 0; i < 12; ++i) sink.Write(std::string_view(content).substr(0, 1 << 20));
             throw UserError("La celda no sirve.");
         },
         "La celda no sirve."},
    };
    for (const auto& c : cases) {
        g_injectedWrites = 0;
        std::string message;
        {
            ScopedFileSystemCalls injected(c.calls);
            message = ErrorOf([&] { WriteFileAtomically(target, c.produce); });
        }
        // The whole message is compared here, although the field is called a fragment.
        EXPECT_EQ(message, c.fragment) << c.what;
        EXPECT_EQ(ReadFile(target), "viejo") << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"grande.xml"}) << c.what;
    }
}

TEST_F(AtomicFileTest, ReadWholeFile) {
    const std::string bytes(200001, '\xF1');
    WriteFile(Path("a"), bytes);
    EXPECT_EQ(ReadWholeFile(Path("a")), bytes);
    WriteFile(Path("vacio"), "");
    // An optional equals "" only when it holds a value, so an empty file counts as read, unlike
    // the missing one below.
    EXPECT_EQ(ReadWholeFile(Path("vacio")), "");
    int error = 0;
    EXPECT_FALSE(ReadWholeFile(Path("no-existe"), &error).has_value());
    EXPECT_EQ(error, ENOENT);
    // On Linux a folder can be opened for reading and it is read that fails, so a successful open
    // does not yet mean there are bytes to be had.
    EXPECT_FALSE(ReadWholeFile(dir_, &error).has_value());
    EXPECT_EQ(error, EISDIR);
}

}  // namespace
