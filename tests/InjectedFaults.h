#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cerrno>
#include <csignal>

#include "files/FileSystem.h"

// Faults for the file layer's writes, one set for every test. The tests run as root in CI, where
// permission bits stop nothing, so faults come from the seam of FileSystem.h (installed for a
// scope with ScopedFileSystemCalls) or from limits the kernel enforces for root too.

// The real calls, with the ones change replaces.
inline FileSystemCalls With(void (*change)(FileSystemCalls&)) {
    FileSystemCalls calls = RealFileSystemCalls();
    change(calls);
    return calls;
}

// Lets the first write through halfway, so the temporary file really holds part of the new content,
// then fails as a full disk does. Set g_injectedWrites to 0 before each use.
inline int g_injectedWrites = 0;
inline ssize_t HalfThenDiskFull(int fd, const void* data, size_t size) {
    if (g_injectedWrites++ == 0) return ::write(fd, data, size / 2 + 1);
    errno = ENOSPC;
    return -1;
}
inline int OpenDenied(const char*, int, mode_t) {
    errno = EACCES;
    return -1;
}
inline int OpenNoSpace(const char*, int, mode_t) {
    errno = ENOSPC;
    return -1;
}
inline int FsyncFails(int) {
    errno = EIO;
    return -1;
}
inline int CloseFails(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}
inline int RenameFails(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

#ifndef _WIN32
// A real write failure from the kernel, which root cannot override: while it lives, files this
// process writes cannot grow past bytes, and a write past that fails with EFBIG (SIGXFSZ is ignored
// meanwhile, so that it is an error, not death).
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        EXPECT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction_), 0);
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit_), 0);
        rlimit small = previousLimit_;
        small.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previousLimit_);
        sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  private:
    rlimit previousLimit_{};
    struct sigaction previousAction_ {};
};
#endif  // Windows has no file-size limit per process
