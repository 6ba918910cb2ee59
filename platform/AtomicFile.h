#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/ByteSink.h"

// Whole-file reading and writing. A write never leaves a half-written file: the bytes go to a
// temporary file in the target's folder, which is flushed to disk and then renamed over the target.
// On any failure the temporary file is removed, the old file stays as it was, and UserError names
// the full path and the system's reason in Spanish.

// The system calls the writer uses. Tests replace members to inject failures (disk full, a rename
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

// Calls produce with a sink into the temporary file, then puts the file in place. An exception from
// produce (a validation error, say) cancels the write the same way and is passed on unchanged.
void WriteFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce);
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The whole file, or nothing when it cannot be opened or read; *error then receives errno's value.
std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr);
// The same for an open descriptor (standard input, say), read to its end; the descriptor stays open.
std::optional<std::string> ReadWholeDescriptor(int fd, int* error = nullptr);

// The path made absolute against the current folder (not otherwise normalised), as messages show it.
std::string FullPath(const std::string& path);

// A short Spanish description of an errno value, for messages ("no existe la carpeta ...").
std::string SystemErrorText(int error);
