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

// The calls a write goes through. Tests replace members to inject failures (disk full, a rename
// that fails ...) and must restore them; ScopedFileSystemCalls does that.
struct FileSystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};
FileSystemCalls& FileSystemSeam();
FileSystemCalls RealFileSystemCalls();

// Restores the real calls when it goes out of scope.
class ScopedFileSystemCalls {
  public:
    explicit ScopedFileSystemCalls(const FileSystemCalls& calls) { FileSystemSeam() = calls; }
    ~ScopedFileSystemCalls() { FileSystemSeam() = RealFileSystemCalls(); }
    ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;
};

// The separator the system writes between a path's folders, and every character it takes as one.
extern const char kPathSeparator;
extern const std::string_view kPathSeparators;
// The errno values of an exceeded disk quota and of a network file gone stale, 0 where the system
// has none; SystemErrorText names them too.
extern const int kQuotaExceeded;
extern const int kStaleNetworkFile;

// Whether path starts at a root rather than at the current folder.
bool IsAbsolutePath(std::string_view path);
// A relative path made absolute against the current folder, or nothing when the system cannot tell.
std::optional<std::string> AbsolutePathOf(const std::string& relative);
// The full path of the running program's file; nothing, with *error set, when the system cannot tell.
std::optional<std::string> ProgramFilePath(int* error = nullptr);
// A number no other running process has, for names of temporary files.
std::uint64_t ProcessNumber();
// Today in the local time zone.
CalendarDate LocalDate();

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

// What a write needs to know of its target before it starts.
struct FileFacts {
    bool exists = false;
    bool folder = false;
    unsigned permissions = 0;
};
FileFacts FileFactsOf(const std::string& path);
// Whether this user may create a file in folder; false when folder does not exist.
bool CanCreateFilesIn(const std::string& folder);
// Creates folder and the missing folders above it, readable by this user only (as XDG asks for
// configuration). True when folder exists afterwards; otherwise false with *error set.
bool CreateFolders(const std::string& folder, int* error);
// The file a symbolic link leads to, or path itself when it is no link or leads nowhere.
std::string FollowLink(const std::string& path);

// Creates path for writing, failing when it exists (through the seam's open); -1 and errno on failure.
int CreateNewFile(const std::string& path);
// Gives an open file the permissions of the file it will replace. Only a wish: failure is harmless.
void SetPermissions(int fd, unsigned permissions);
// Asks the system to start writing bytes [from, from + size) of an open file to disk. Only a hint.
void StartWritingToDisk(int fd, std::int64_t from, std::int64_t size);
// Makes a rename inside folder durable where the file system allows it. Failure is harmless.
void SyncFolder(const std::string& folder);
