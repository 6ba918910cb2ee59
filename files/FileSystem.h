#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/CalendarDate.h"

// The operating system's side of the file layer: every call in it that differs between systems, and
// nothing else. FileSystemPosix.cpp implements it for Linux, FileSystemWindows.cpp for Windows; CMake
// picks the source for the system being built, so there are no conditionals anywhere else. Paths
// are UTF-8 on both (Windows gets UTF-16 at each system call); failures are errno values, which
// SystemErrorText turns into Spanish. The same sources also hold the readers of AtomicFile.h.
// The calls come in groups by concern, and both sources define them in this order, under the same
// headings.

// ---- The calls a write goes through -------------------------------------------------------------

// Tests replace members to inject failures (disk full, a rename that fails ...) and must restore
// them; ScopedFileSystemCalls does that.
struct FileSystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};
FileSystemCalls RealFileSystemCalls();
FileSystemCalls& FileSystemSeam();

// Restores the real calls when it goes out of scope.
class ScopedFileSystemCalls {
  public:
    explicit ScopedFileSystemCalls(const FileSystemCalls& calls) { FileSystemSeam() = calls; }
    ~ScopedFileSystemCalls() { FileSystemSeam() = RealFileSystemCalls(); }
    ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;
};

// ---- Paths --------------------------------------------------------------------------------------

// The separator the system writes between a path's folders, and every character it takes as one.
extern const char kPathSeparator;
extern const std::string_view kPathSeparators;
// Whether path starts at a root rather than at the current folder.
bool IsAbsolutePath(std::string_view path);
// A relative path made absolute against the current folder, or nothing when the system cannot tell.
std::optional<std::string> AbsolutePathOf(const std::string& relative);
// The file a symbolic link leads to, or path itself when it is no link. A link to a name that does
// not exist yet gives that name, so that the file is created there, as cp does.
std::string FollowLink(const std::string& path);
// The open descriptor a path names (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), or -1.
int DescriptorNamedBy(const std::string& path);

// ---- The running program and its standard streams -----------------------------------------------

// The full path of the running program's file; nothing, with *error set, when the system cannot tell.
std::optional<std::string> ProgramFilePath(int* error = nullptr);
// A number no other running process has, for names of temporary files.
std::uint64_t ProcessNumber();
// Today in the local time zone.
CalendarDate LocalDate();
// Where the environment says a user's configuration goes, for UserSettingsFolder: `base` the folder
// itself when set, else `home`, under which it is ".config". On Linux XDG_CONFIG_HOME and HOME, as the
// XDG rules say; on Windows LOCALAPPDATA and USERPROFILE (HOME is seldom set there, and the root of a drive
// is no place for a user's files). Unset variables give nothing.
struct ConfigurationEnvironment {
    std::optional<std::string> base;
    std::optional<std::string> home;
};
ConfigurationEnvironment UserConfigurationEnvironment();

// The command-line program's standard streams.
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;
// Makes the standard streams carry bytes unchanged (no line-end translation) and a closed pipe an
// error that the program reports rather than its silent end. Called once, first thing in main.
void PrepareStandardStreams();
// The program's arguments as UTF-8, without its own name.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Writes UTF-8 text to a standard stream: a console shows it as text, anything else gets the bytes.
// 0, or the errno value of the failure.
int WriteStandardStream(int stream, std::string_view text);

// ---- Files and folders, before a write ----------------------------------------------------------

// What a write needs to know of its target before it starts.
struct FileFacts {
    bool exists = false;
    bool folder = false;
    bool regular = false;   // a plain file: not a FIFO, a device or a socket
    bool writable = false;  // a plain write may open it (the system's own check: root passes)
    unsigned permissions = 0;
};
FileFacts FileFactsOf(const std::string& path);
// Whether a and b are one existing file, whatever names or links lead to it; false when either is
// missing.
bool SameExistingFile(const std::string& a, const std::string& b);
// Whether this user may create a file in folder; false when folder does not exist.
bool CanCreateFilesIn(const std::string& folder);
// Creates folder and the missing folders above it, readable by this user only (as XDG asks for
// configuration). True when folder exists afterwards; otherwise false with *error set.
bool CreateFolders(const std::string& folder, int* error);
// Opens an existing file that is not a plain file (a FIFO, a device) to write into it in place.
int OpenInPlace(const std::string& path);

// ---- Writing a file -----------------------------------------------------------------------------

// Creates path for writing, failing when it exists (through the seam's open); -1 and errno on failure.
int CreateNewFile(const std::string& path);
// Creates a file without a name in folder (through the seam's open), so that nothing is left behind
// whatever ends the process before it is named. -1 and errno on failure; errno is EOPNOTSUPP when the
// system or the file system cannot, and a named file must do.
int CreateUnnamedFile(const std::string& folder);
// Gives a file made by CreateUnnamedFile the name path, which must not exist; -1 and errno on failure.
int NameUnnamedFile(int fd, const std::string& path);
// Gives an open file the permissions of the file it will replace. Only a wish: failure is harmless.
void SetPermissions(int fd, unsigned permissions);
// Asks the system to start writing bytes [from, from + size) of an open file to disk. Only a hint.
void StartWritingToDisk(int fd, std::int64_t from, std::int64_t size);
// Direct writes: bytes go from the writer's buffer to the disk with no copy in the system's cache,
// which a large file would only fill, and then wait for at the final flush. While they are on, each
// write must come from a buffer aligned to kDirectWriteAlignment, be a multiple of it long, and
// start at such a multiple in the file. StartDirectWrites says whether the file now takes them:
// false leaves it as it was (the system or the file system cannot; always so on Windows).
// StopDirectWrites returns the file to ordinary writes, for a last piece of odd length.
inline constexpr std::size_t kDirectWriteAlignment = 4096;
bool StartDirectWrites(int fd);
void StopDirectWrites(int fd);
// A writer's buffer of size bytes, aligned for direct writes, with large pages asked for; nullptr
// when there is no memory. Released with FreeWriteBuffer.
void* AllocateWriteBuffer(std::size_t size);
void FreeWriteBuffer(void* data);
// Makes a rename inside folder durable where the file system allows it. Failure is harmless.
void SyncFolder(const std::string& folder);

// ---- Signals during a write ---------------------------------------------------------------------

// After InterruptWritesOnSignals, SIGINT, SIGTERM and SIGHUP that arrive while a write is under way
// end it as a failure (the temporary file goes, the old file stays, the writer throws UserError
// saying so); outside a write, and when sent twice, they act as they always did, and a named
// temporary file still goes first. SIGXFSZ is ignored, so that a file-size limit is a failed write
// (EFBIG) reported like any other instead of a silent death. Signals ignored at start stay so.
// Windows has no such signals: there the console's Ctrl+C (SIGINT), Ctrl+Break (SIGBREAK) and its
// closing (SIGTERM) take their place, and no file-size limit exists.
void InterruptWritesOnSignals();
// Only the part of it the window program wants: a file-size limit makes a save fail with its message
// (EFBIG) instead of ending the program unseen. Nothing on Windows, which has no such limit.
void IgnoreFileSizeLimitSignal();
// The writer marks its writes: namedTemporary is the temporary file's name while it has one ("" when
// it has none yet). WriteInterruption gives the signal that asked to stop, or 0.
void BeginWrite(const std::string& namedTemporary);
void EndWrite();
int WriteInterruption();
// What stopped a write, in Spanish, for the writer's message: "se interrumpió con Ctrl+C (SIGINT)".
std::string InterruptionText(int signal);

// ---- Locks --------------------------------------------------------------------------------------

// Opens path, creating it, and takes an exclusive lock on it without waiting (flock on POSIX,
// LockFileEx on Windows): the lock's descriptor, or -1 with *error set, EWOULDBLOCK when another
// holder has it and kNotAPlainFile when path is a FIFO or a device. Locks of one process conflict too.
// The system lets go when the descriptor is closed or the process ends, however it ends.
int TryLockFile(const std::string& path, int* error);
// Lets go of a lock TryLockFile took and closes its descriptor.
void UnlockFile(int lock);

// ---- Memory -------------------------------------------------------------------------------------

// Tells the system that a block of many megabytes just allocated will be filled soon, so that it may
// back it with large pages (thousands fewer page faults). Only a hint, for the program's allocator.
void AdviseLargeBlock(void* data, std::size_t size);

// ---- Error numbers ------------------------------------------------------------------------------

// The errno values of an exceeded disk quota and of a network file gone stale, 0 where the system
// has none; SystemErrorText names them too. (kNotAPlainFile, the third, is in AtomicFile.h.)
extern const int kQuotaExceeded;
extern const int kStaleNetworkFile;

// ---- Reading whole files ------------------------------------------------------------------------

// ReadWholeDescriptor, ReadWholeFile and ReadPlainFile are declared in AtomicFile.h, for the layer's
// users; both sources define them last.
