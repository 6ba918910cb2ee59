/*
 * Drives AtomicFileBatch with seven files in groups of three, first with working file calls and
 * then with one failure injected per case. The replacement calls are free functions, so they share
 * globals: opens and writes record what went into each descriptor, and the failing calls compare
 * that, or the target name, with g_failing. Each case resets the folder and the globals before it
 * installs its calls, then checks the message, the count and the files left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/UserError.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "tests/InjectedFaults.h"
#include "tests/TempFolderTest.h"

namespace fs = std::filesystem;

namespace {

// What the batch wrote into each open descriptor, so that a flush can fail for one file's content;
// flushes run on several threads, which only read it.
std::map<int, std::string> g_contents;
// The content whose write or flush fails, or the end of the name whose rename fails.
std::string g_failing;
// Counts the calls of FirstOpenFails; it goes back to 0 before each case.
int g_opens = 0;

int RecordingOpen(const char* path, int flags, mode_t mode) {
    const int fd = RealFileSystemCalls().open(path, flags, mode);
    // Descriptor numbers are reused after a close, so what an earlier file left under this number
    // must go. This also creates the entry, which lets the flushing threads look it up without
    // changing the map.
    if (fd >= 0) g_contents[fd].clear();
    return fd;
}
ssize_t RecordingWrite(int fd, const void* data, size_t size) {
    // Appending keeps the comparison in FlushFailsFor right even if a content arrives in several
    // writes.
    g_contents[fd].append(static_cast<const char*>(data), size);
    return RealFileSystemCalls().write(fd, data, size);
}
ssize_t WriteFailsFor(int fd, const void* data, size_t size) {
    // Compares the bytes of this one write, not what has been gathered so far, so it fires when
    // the whole content comes in a single call.
    if (std::string_view(static_cast<const char*>(data), size) == g_failing) {
        // The expected message holds the system's text for this code, so errno must be set as a
        // real failed call would set it.
        errno = ENOSPC;
        return -1;
    }
    return RecordingWrite(fd, data, size);
}
int FlushFailsFor(int fd) {
    // Uses find, since operator[] could insert an entry while other threads read the map.
    const auto it = g_contents.find(fd);
    if (it != g_contents.end() && it->second == g_failing) {
        errno = EIO;
        return -1;
    }
    return RealFileSystemCalls().fsync(fd);
}
int RenameFailsFor(const char* from, const char* to) {
    // Looks at the target, which carries the final name, and only at its end, because the folder
    // part differs from run to run.
    if (std::string_view(to).ends_with(g_failing)) {
        errno = EXDEV;
        return -1;
    }
    return RealFileSystemCalls().rename(from, to);
}
int FirstOpenFails(const char* path, int flags, mode_t mode) {
    // The counter rises on every call, so only the first open fails and later ones would succeed.
    if (g_opens++ == 0) return OpenNoSpace(path, flags, mode);
    return RecordingOpen(path, flags, mode);
}

class AtomicFileBatchTest : public TempFolderTest {
  protected:
    // With groups of three this makes 0 to 2, 3 to 5, and 6 alone, which is left for Finish.
    static constexpr int kFiles = 7;
    std::string File(int i) const { return Path("f" + std::to_string(i) + ".pdf"); }
    static std::string New(int i) { return "nuevo " + std::to_string(i); }
    static std::string Old(int i) { return "contenido anterior de " + std::to_string(i); }
    // Both full groups mix new and existing files; 6 is new, so the rename in Finish creates
    // rather than replaces.
    static bool Existed(int i) { return i == 1 || i == 4 || i == 5; }
};

// Seven files in groups of three: each group is put in place when it is full, the last by Finish.
TEST_F(AtomicFileBatchTest, PutsEveryFileWholeInItsPlace) {
    // The old text is longer than the new one, so a leftover tail would show in the comparison.
    for (int i = 0; i < kFiles; ++i)
        if (Existed(i)) WriteFile(File(i), Old(i) + " (más largo que el nuevo)");
    AtomicFileBatch batch(3);
    for (int i = 0; i < kFiles; ++i) batch.Add(File(i), New(i));
    // Written counts files already in place, not files added: the seventh is still waiting here.
    EXPECT_EQ(batch.Written(), 6u);
    batch.Finish();
    EXPECT_EQ(batch.Written(), 7u);
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(ReadFile(File(i)), New(i)) << i;
        names.push_back("f" + std::to_string(i) + ".pdf");
    }
    EXPECT_EQ(Names(), names);  // no temporary file left
}

// A failure at any step of one file leaves what writing the files one by one would: every file
// before it new and whole, it and every later one as they were (or absent), no temporary file; the
// message names it and says how many were written.
TEST_F(AtomicFileBatchTest, AFailureLeavesTheFilesBeforeItAndReportsWhichAndHowMany) {
    const auto expected = [&](int k, const std::string& failure, const std::string& outcome) {
        return failure + " el archivo \"" + File(k) + "\": " + outcome;
    };
    const std::string rest = " (los que ya existían quedaron como estaban).";
    // Fits a failure at file 4: files 0 to 3 are in place, although 3 shares its group with 4.
    const std::string written4 =
        "Se escribieron los 4 archivos anteriores; este y los siguientes no se escribieron";
    struct Case {
        const char* what;
        FileSystemCalls calls;
        // A whole content for the write and flush cases, the end of a name for the rename cases,
        // and empty where no installed call looks at it.
        std::string failing;
        // Being an index from 0, it is also the number of files written before the failure.
        int failsAt;  // the file that fails; the producer's error comes there too
        bool producerFails;
        std::string message;
    };
    const FileSystemCalls recording = With([](FileSystemCalls& c) { c.open = RecordingOpen; });
    const Case cases[] = {
        {"the producer's own error", recording, "", 4, true, "La celda no sirve."},
        {"disk full writing a file", With([](FileSystemCalls& c) {
             c.open = RecordingOpen;
             c.write = WriteFailsFor;
         }),
         New(4), 4, false,
         expected(4, "No se pudo escribir", SystemErrorText(ENOSPC) + ". " + written4 + rest)},
        {"flush fails amid the second group", With([](FileSystemCalls& c) {
             c.open = RecordingOpen;
             c.write = RecordingWrite;
             c.fsync = FlushFailsFor;
         }),
         New(4), 4, false, expected(4, "No se pudo escribir", SystemErrorText(EIO) + ". " + written4 + rest)},
        {"flush fails in the first group", With([](FileSystemCalls& c) {
             // Only file 0 comes before the failure, hence the singular wording; file 1 existed
             // and must keep its old content.
             c.open = RecordingOpen;
             c.write = RecordingWrite;
             c.fsync = FlushFailsFor;
         }),
         New(1), 1, false,
         expected(1, "No se pudo escribir",
                  SystemErrorText(EIO) +
                      ". Se escribió el archivo anterior; este y los siguientes no se escribieron" + rest)},
        {"rename over an old file fails", With([](FileSystemCalls& c) {
             // File 4 existed, so the message speaks of replacing; for file 6, which did not, it
             // speaks of creating.
             c.open = RecordingOpen;
             c.rename = RenameFailsFor;
         }),
         "f4.pdf", 4, false,
         expected(4, "No se pudo reemplazar", SystemErrorText(EXDEV) + ". " + written4 + rest)},
        {"the last rename, in Finish, fails for a new file", With([](FileSystemCalls& c) {
             c.open = RecordingOpen;
             c.rename = RenameFailsFor;
         }),
         "f6.pdf", 6, false,
         expected(6, "No se pudo crear",
                  SystemErrorText(EXDEV) +
                      ". Se escribieron los 6 archivos anteriores; este y los siguientes no se escribieron" +
                      rest)},
        {"the first temporary file cannot be made", With([](FileSystemCalls& c) { c.open = FirstOpenFails; }),
         "", 0, false,
         expected(0, "No se pudo crear",
                  SystemErrorText(ENOSPC) + ". No se escribió ninguno de los archivos" + rest)},
    };
    for (const Case& c : cases) {
        // All cases share one folder, and files left by the previous case would upset the check of
        // names.
        for (const auto& e : fs::directory_iterator(Utf8Path(dir_))) fs::remove(e.path());
        for (int i = 0; i < kFiles; ++i)
            if (Existed(i)) WriteFile(File(i), Old(i));
        g_contents.clear();
        g_failing = c.failing;
        g_opens = 0;
        std::string message;
        std::size_t written = 0;
        {
            // The inner block ends the injection before the results are read back.
            ScopedFileSystemCalls injected(c.calls);
            message = ErrorOf([&] {
                AtomicFileBatch batch(3);
                // The count must be read while the batch still exists; the error is then thrown on
                // so that ErrorOf can take its message.
                try {
                    for (int i = 0; i < kFiles; ++i) {
                        // The lambda holds i by reference, so it counts on being run before the
                        // loop moves on.
                        batch.Add(File(i), [&](ByteSink& sink) {
                            sink.Write(New(i));
                            // Thrown after the content was handed over, so the batch has a
                            // half-made file to get rid of.
                            if (c.producerFails && i == c.failsAt) throw UserError("La celda no sirve.");
                        });
                    }
                    batch.Finish();
                } catch (...) {
                    written = batch.Written();
                    throw;
                }
            });
        }
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(written, static_cast<std::size_t>(c.failsAt)) << c.what;
        std::vector<std::string> names;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "f" + std::to_string(i) + ".pdf";
            // With failsAt 4, files 0 to 3 are new, 4 and 5 keep their old content and 6 is
            // absent. Absence is checked through the list of names, which would also show a
            // temporary file left behind.
            if (i < c.failsAt) {
                EXPECT_EQ(ReadFile(File(i)), New(i)) << c.what << ": " << name;
                names.push_back(name);
            } else if (Existed(i)) {
                EXPECT_EQ(ReadFile(File(i)), Old(i)) << c.what << ": " << name;
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(), names) << c.what;
    }
}

}  // namespace
