// What a plain write would not replace is not replaced by the atomic writer either, and the
// temporary file has no name while it is written, so nothing is left behind whatever ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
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

// A test body is a class derived from this one, and C++ lets it reach protected members only
// through its own type. The functions in the table below take an OddTargetsTest&, so the two
// helpers they call are made public here.
class OddTargetsTest : public TempFolderTest {
  public:
    using TempFolderTest::Names;
    using TempFolderTest::Path;
};

// One kind of target. Both functions work on the test's folder, which is emptied before make runs,
// so check sees just what make and the write left there.
struct Target {
    const char* what;
    std::function<std::string(OddTargetsTest&)> make;  // gives the path to write to
    std::function<void(OddTargetsTest&)> check;        // after "nuevo" was written there
};

TEST_F(OddTargetsTest, LinksLeadToTheirFilesAndAreKept) {
    const std::vector<Target> targets = {
        // As cp does: the link stays a link and its file gets the bytes.
        {"link to a file",
         [](OddTargetsTest& t) {
             WriteFile(t.Path("destino.xml"), "viejo");
             // A relative link is read from the folder the link is in, not from the current
             // folder, so the writer has to join the two before it opens the file.
             fs::create_symlink("destino.xml", t.Path("enlace.xml"));
             return t.Path("enlace.xml");
         },
         [](OddTargetsTest& t) {
             EXPECT_TRUE(fs::is_symlink(t.Path("enlace.xml")));
             EXPECT_EQ(ReadFile(t.Path("destino.xml")), "nuevo");
         }},
        // A link to a file not made yet: the file is made where it points.
        {"dangling link",
         [](OddTargetsTest& t) {
             fs::create_directory(t.Path("sub"));
             fs::create_symlink("sub/nuevo.xml", t.Path("enlace.xml"));
             return t.Path("enlace.xml");
         },
         [](OddTargetsTest& t) {
             EXPECT_TRUE(fs::is_symlink(t.Path("enlace.xml")));
             EXPECT_EQ(ReadFile(t.Path("sub/nuevo.xml")), "nuevo");
             // The names in sub are checked because the file is made there, and that is where a
             // leftover would be.
             EXPECT_EQ(t.Names(t.Path("sub")), std::vector<std::string>{"nuevo.xml"});
         }},
        {"link to a link to nothing",
         [](OddTargetsTest& t) {
             // The first link is relative and the second holds a full path, so one chain goes
             // through both kinds: a.xml, b.xml, then c.xml, which does not exist yet.
             fs::create_symlink("b.xml", t.Path("a.xml"));
             fs::create_symlink(t.Path("c.xml"), t.Path("b.xml"));
             return t.Path("a.xml");
         },
         [](OddTargetsTest& t) {
             EXPECT_TRUE(fs::is_symlink(t.Path("a.xml")));
             EXPECT_TRUE(fs::is_symlink(t.Path("b.xml")));
             EXPECT_EQ(ReadFile(t.Path("c.xml")), "nuevo");
         }},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.what);
        // Two of the targets use the name enlace.xml, and create_symlink fails when the name is
        // taken, so the folder starts empty each time.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const std::string path = target.make(*this);
        WriteFileAtomically(path, "nuevo");
        target.check(*this);
    }
}

TEST_F(OddTargetsTest, AFifoIsWrittenIntoAndStaysAFifo) {
    const std::string fifo = Path("tubo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // The reader needs its own thread: opening a FIFO for writing waits for a reader, and a write
    // larger than the pipe's buffer waits until somebody empties it.
    std::thread reader([&] { received = ReadFile(fifo); });
    const std::string bytes(300000, 'x');  // more than the pipe holds at once
    WriteFileAtomically(fifo, bytes);
    // The join must come before received is looked at, since the other thread fills it.
    reader.join();
    EXPECT_EQ(received, bytes);
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Names(), std::vector<std::string>{"tubo"});
}

TEST_F(OddTargetsTest, ANameForAnOpenDescriptorIsWrittenThroughIt) {
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        WriteFileAtomically(prefix + std::to_string(ends[1]), "por el descriptor");
        // The write end is closed before reading, so that if nothing had been written read would
        // return 0 instead of waiting forever.
        close(ends[1]);
        char buffer[64] = {};
        // "por el descriptor" is 17 bytes; the zeros in the rest of the buffer end the string for
        // the next check.
        EXPECT_EQ(read(ends[0], buffer, sizeof buffer), 17) << prefix;
        EXPECT_EQ(std::string(buffer), "por el descriptor") << prefix;
        close(ends[0]);
    }
    EXPECT_TRUE(Names().empty());
}

// Root may write a read-only file, so a plain write would; anyone else gets what a plain write gets.
TEST_F(OddTargetsTest, AReadOnlyFileIsReplacedOnlyWhenAPlainWriteCould) {
    const std::string target = Path("solo-lectura.xml");
    WriteFile(target, "viejo");
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    if (geteuid() == 0) {
        WriteFileAtomically(target, "nuevo");
        EXPECT_EQ(ReadFile(target), "nuevo");
    } else {
        // Renaming over a file needs rights on its folder, not on the file, so a rename alone
        // would succeed here. The refusal has to come from asking about the target itself.
        const std::string message = ErrorOf([&] { WriteFileAtomically(target, "nuevo"); });
        EXPECT_NE(message.find("\"" + target + "\": permiso denegado"), std::string::npos) << message;
        EXPECT_EQ(ReadFile(target), "viejo");
    }
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(Names(), std::vector<std::string>{"solo-lectura.xml"});
}

int g_opens_with_unnamed = 0;
int RefuseUnnamed(const char* path, int flags, mode_t mode) {
    // O_TMPFILE contains the bits of O_DIRECTORY, so the full value is compared; testing for a
    // nonzero result would also catch a plain opening of a folder.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        ++g_opens_with_unnamed;
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(path, flags, mode);
}

// While the bytes are produced, the folder shows no temporary file where the system offers unnamed
// ones; where it refuses them, a named one is used and goes away all the same.
TEST_F(OddTargetsTest, TheTemporaryFileHasNoNameUntilItIsComplete) {
    FileSystemCalls refusing = RealFileSystemCalls();
    refusing.open = RefuseUnnamed;
    for (const bool unnamed : {true, false}) {
        const std::string target = Path("salida.xml");
        WriteFile(target, "viejo");
        std::vector<std::string> during;
        {
            ScopedFileSystemCalls calls(unnamed ? RealFileSystemCalls() : refusing);
            WriteFileAtomically(target, [&](ByteSink& sink) {
                sink.Write("nuevo");
                // Taken from inside the producer, after a first piece, when the write has begun
                // and the target is not yet replaced.
                during = Names();
            });
        }
        EXPECT_EQ(ReadFile(target), "nuevo") << unnamed;
        EXPECT_EQ(Names(), std::vector<std::string>{"salida.xml"}) << unnamed;
        if (unnamed) {
            EXPECT_EQ(during, std::vector<std::string>{"salida.xml"});
        } else {
            ASSERT_EQ(during.size(), 2u);
            // The dot sorts before the 's' of "salida.xml", so the temporary name comes first.
            // rfind with position 0 matches only at the start of the name.
            EXPECT_EQ(during[0].rfind(".salida.xml.tmp-", 0), 0u) << during[0];
            // The unnamed file was asked for once and, after the refusal, not asked for again.
            EXPECT_EQ(g_opens_with_unnamed, 1);
        }
    }
}

TEST_F(OddTargetsTest, ReadingAPlainFileNeverWaitsOnAFifo) {
    WriteFile(Path("archivo"), "contenido");
    // Nobody opens this FIFO for writing, so a reader that opened it in the ordinary way would
    // hang the test.
    ASSERT_EQ(mkfifo(Path("tubo").c_str(), 0600), 0);
    fs::create_directory(Path("carpeta"));
    const struct {
        const char* name;
        std::optional<std::string> bytes;
        int error;
    } cases[] = {
        {"archivo", "contenido", 0},
        {"tubo", std::nullopt, kNotAPlainFile},
        {"carpeta", std::nullopt, EISDIR},
        {"no-existe", std::nullopt, ENOENT},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(ReadPlainFile(Path(c.name), &error), c.bytes) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_EQ(SystemErrorText(kNotAPlainFile), "no es un archivo común, sino una tubería o un dispositivo");
}

TEST_F(OddTargetsTest, ReadingStopsOneBytePastTheLimit) {
    WriteFile(Path("diez"), std::string(10, 'd'));
    // The limit itself is allowed: ten bytes with limit 10 come back whole, while limit 9 gives no
    // value and EFBIG rather than the first nine bytes.
    const struct {
        std::string path;
        std::size_t limit;
        std::optional<std::string> bytes;
    } cases[] = {
        {Path("diez"), 10, std::string(10, 'd')},
        {Path("diez"), 9, std::nullopt},
        {"/dev/zero", 1 << 20, std::nullopt},  // endless: stops at the limit
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(ReadWholeFile(c.path, &error, c.limit), c.bytes) << c.path << " " << c.limit;
        EXPECT_EQ(error, c.bytes ? 0 : EFBIG) << c.path << " " << c.limit;
    }
}

TEST_F(OddTargetsTest, ALockFileThatIsAFifoOrADeviceIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(Path("fifo.lock").c_str(), 0600), 0);
    // A FIFO could make the opening wait, while /dev/null opens at once, so the second shows that
    // the kind of file is looked at and not just whether it opens.
    for (const std::string& path : {Path("fifo.lock"), std::string("/dev/null")}) {
        int error = 0;
        EXPECT_EQ(TryLockFile(path, &error), -1) << path;
        EXPECT_EQ(error, kNotAPlainFile) << path;
    }
}

}  // namespace
